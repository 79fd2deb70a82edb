// Event search: the search field, the results panel split into upcoming and
// past against the fake Google, choosing a result, and the row texts.

#include "app/CalendarSearchField.h"
#include "app/SearchResultsPanel.h"
#include "app/Toolbar.h"
#include "app/ToolbarWindow.h"
#include "design/IconButton.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Takes local times and stores them as UTC, so a row text built from the event has to convert back
// to show 9:05 again. The id serves as title too, which lets a test name its events by number.
// Whether it is all-day is left unset here; whenText() sets that itself.
CalendarEvent makeEvent(const QString& id, const QDateTime& start, const QDateTime& end)
{
    CalendarEvent e;
    e.id = u"cal/"_s + id;
    e.calendarID = u"cal"_s;
    e.title = id;
    e.start = start.toUTC();
    e.end = end.toUTC();
    e.calendarName = u"仕事"_s;
    return e;
}

// Rows come back in one list across both groups, top to bottom, so a single comparison of titles
// checks the split and the order within each group.
QStringList titlesOf(const QList<SearchResultRow*>& rows)
{
    QStringList out;
    for (const SearchResultRow* r : rows)
        out.append(r->event().title);
    return out;
}


} // namespace

class EventSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchResultsSplitIntoUpcomingAndPast();
    void choosingAResultShowsItsWeekAndSelectsIt();
    void emptyResultsShowOnlyTheHeader();
    void pastKeepsTheNewestHundred();
    // Qt Test doesn't run this as a test of its own: it calls it to fill the table, then runs
    // whenText() once per row.
    void whenText_data();
    void whenText();
};

// Goes the whole way from typed text to panel, then feeds the same results in again at other clock
// times. The events sit around 9:00 so that each side of the split has a near and a far one, plus
// one running and one ending on the minute.
void EventSearchTest::searchResultsSplitIntoUpcomingAndPast()
{
    ModelTestBed bed;
    // Now is Wednesday 2026-12-09 09:00.
    bed.addTimed(ModelTestBed::Primary, u"定例 先月"_s, at(QDate(2026, 11, 4), 10), at(QDate(2026, 11, 4), 11));
    bed.addTimed(ModelTestBed::Team, u"定例 昨日"_s, at(wednesday.addDays(-1), 10), at(wednesday.addDays(-1), 11));
    bed.addTimed(ModelTestBed::Primary, u"定例 いま"_s, at(wednesday, 8, 30), at(wednesday, 9, 30));
    bed.addTimed(ModelTestBed::Primary, u"定例 ちょうど終わる"_s, at(wednesday, 8), at(wednesday, 9));
    bed.addTimed(ModelTestBed::Team, u"定例 来月"_s, at(QDate(2027, 1, 13), 10), at(QDate(2027, 1, 13), 11));
    bed.addAllDay(ModelTestBed::Primary, u"定例 明日"_s, wednesday.addDays(1), wednesday.addDays(2));
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);

    QVERIFY(!w.bar->resultsPanel());
    w.bar->searchField()->lineEdit()->insert(u"定例"_s);
    QVERIFY(model.searching());
    // While the search runs there is no panel yet, not even an empty one; it comes with the
    // results.
    QVERIFY(!w.bar->resultsPanel());
    // The bed's clock only moves when told to, so the pause after typing has to be stepped over by
    // hand before the search can finish.
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));

    SearchResultsPanel* panel = w.bar->resultsPanel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->headerText(), u"6件（前後1年・表示しているカレンダー）"_s);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(panel->groupTitles(), (QStringList{u"これから"_s, u"過ぎた予定"_s}));
    // The search's pause moved the clock on: back to 9:00 sharp.
    bed.clock.setNow(at(wednesday, 9));
    // Setting the same results again splits them anew by the clock. At 9:00 and 350 ms the event
    // ending at 9:00 would already be in the past group.
    panel->setResults(*model.searchResults());
    // Upcoming in the model's order (all-day first, then by start; an event
    // ending exactly now has not ended), past newest first.
    QCOMPARE(titlesOf(panel->rows()), (QStringList{u"定例 明日"_s, u"定例 ちょうど終わる"_s, u"定例 いま"_s,
                                                   u"定例 来月"_s, u"定例 昨日"_s, u"定例 先月"_s}));
    QCOMPARE(panel->rows()[0]->when(), u"12月10日(木) 終日・自分"_s);
    // Index 3 is the last upcoming row. Its year is written out because 2027 isn't the year of
    // now, while the row for 12月10日 goes without.
    QCOMPARE(panel->rows()[3]->when(), u"2027年1月13日(水) 10:00・チーム"_s);

    // The panel hangs below the field, its trailing edge on the field's.
    CalendarSearchField* field = w.bar->searchField();
    const QPoint fieldTopRight = field->mapTo(&w.window, QPoint(field->width(), 0));
    // The content rectangle is in the panel's own coordinates; adding the panel's position makes
    // it comparable with the field's corner, mapped to the window above.
    const QRect content = panel->contentRect().translated(panel->pos());
    QCOMPARE(content.top(), fieldTopRight.y() + 36);
    // QRect::right() is left + width - 1: a rectangle 380 wide from 0 gives 379. The 1 added makes
    // it the outer edge, as the field's width is.
    QCOMPARE(content.right() + 1, fieldTopRight.x());
    QCOMPARE(content.width(), 380);

    // A minute later the event that ran at 9:00 has ended.
    bed.clock.setNow(at(wednesday, 9, 31));
    panel->setResults(*model.searchResults());
    QCOMPARE(panel->groupTitles(), (QStringList{u"これから"_s, u"過ぎた予定"_s}));
    // "定例 いま" ended at 9:30 and moves from the upcoming group to the top of the past one: it began
    // at 8:30, after the 8:00 start of "ちょうど終わる".
    QCOMPARE(titlesOf(panel->rows()), (QStringList{u"定例 明日"_s, u"定例 来月"_s, u"定例 いま"_s,
                                                   u"定例 ちょうど終わる"_s, u"定例 昨日"_s, u"定例 先月"_s}));

    // Emptying the text hides the panel at once, and the close button does
    // so too.
    field->lineEdit()->clear();
    // Checked without moving the clock: clearing doesn't wait for the pause that typing does.
    QVERIFY(!w.bar->resultsPanel());
    QVERIFY(!model.searchResults());
    field->setText(u"定例"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return w.bar->resultsPanel() != nullptr; }));
    QTest::mouseClick(w.bar->resultsPanel()->closeButton(), Qt::LeftButton);
    QCOMPARE(w.bar->searchText(), QString());
    QVERIFY(!w.bar->resultsPanel());

    // Esc in the field empties it.
    field->setText(u"定例"_s);
    // The clock hasn't moved since the text was set, so Esc comes here before the typing pause is
    // over.
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    QCOMPARE(w.bar->searchText(), QString());
    bed.settle();
}

// Row 0 is next month's event and row 1 yesterday's, since upcoming rows come before past ones.
// The mark must follow the model's selection both when it is set directly and when a row is
// clicked.
void EventSearchTest::choosingAResultShowsItsWeekAndSelectsIt()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Team, u"定例 来月"_s, at(QDate(2027, 1, 13), 10), at(QDate(2027, 1, 13), 11));
    bed.addTimed(ModelTestBed::Team, u"定例 昨日"_s, at(wednesday.addDays(-1), 10), at(wednesday.addDays(-1), 11));
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    w.bar->setSearchText(u"定例"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return w.bar->resultsPanel() != nullptr; }));
    SearchResultsPanel* panel = w.bar->resultsPanel();
    // The selected event is marked before it is chosen from the list.
    model.setSelected(Selected(panel->rows()[1]->event()));
    QVERIFY(panel->rows()[1]->highlighted());
    QVERIFY(!panel->rows()[0]->highlighted());

    QTest::mouseClick(panel->rows()[0], Qt::LeftButton);
    QCOMPARE(model.selected()->event()->title, u"定例 来月"_s);
    QCOMPARE(model.anchor(), at(QDate(2027, 1, 13)));
    // 2027-01-13 is a Wednesday, so its week, beginning on Sunday, runs from the 10th to the 16th.
    QCOMPARE(w.bar->title(), u"2027年1月10日〜16日"_s);
    // The panel stays open, its row marked.
    QCOMPARE(w.bar->resultsPanel(), panel);
    QVERIFY(panel->rows()[0]->highlighted());
    QVERIFY(!panel->rows()[1]->highlighted());
    bed.settle();
}

void EventSearchTest::emptyResultsShowOnlyTheHeader()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    w.bar->setSearchText(u"見つからない"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    SearchResultsPanel* panel = w.bar->resultsPanel();
    QVERIFY(panel);
    QCOMPARE(panel->headerText(), u"見つかりませんでした"_s);
    QVERIFY(panel->groupTitles().isEmpty());
    QVERIFY(panel->rows().isEmpty());
    // Still 380 wide, hanging below the field with its trailing edge on the
    // field's, not off to the left over the week.
    CalendarSearchField* field = w.bar->searchField();
    const QPoint fieldTopRight = field->mapTo(&w.window, QPoint(field->width(), 0));
    const QRect content = panel->contentRect().translated(panel->pos());
    QCOMPARE(content.width(), 380);
    QCOMPARE(content.right() + 1, fieldTopRight.x());
    QCOMPARE(content.top(), fieldTopRight.y() + 36);

    // Blank text: the model drops the results, the panel goes, the clear
    // button stays for the text itself.
    w.bar->setSearchText(u"   "_s);
    QVERIFY(!w.bar->resultsPanel());
    QVERIFY(w.bar->searchField()->clearButton()->isVisible());
    bed.settle();
}

// Calls the panel's static functions with a fixed now, so it needs no window, model or clock.
void EventSearchTest::pastKeepsTheNewestHundred()
{
    const QDateTime now(QDate(2026, 12, 9), QTime(9, 0));
    QList<CalendarEvent> results;
    for (int i = 0; i < 150; ++i) {
        // Starts run from 200 days ago (i = 0) to 51 days ago (i = 149), oldest first. The hundred
        // newest are therefore 149 down to 50, in the reverse of the order given.
        const QDateTime start = now.addDays(-200 + i);
        results.append(makeEvent(u"past %1"_s.arg(i), start, start.addSecs(3600)));
    }
    results.append(makeEvent(u"next"_s, now.addDays(1), now.addDays(1).addSecs(60)));
    const auto past = SearchResultsPanel::past(results, now);
    QCOMPARE(past.size(), 100);
    QCOMPARE(past.first().title, u"past 149"_s);
    QCOMPARE(past.last().title, u"past 50"_s);
    QCOMPARE(SearchResultsPanel::upcoming(results, now).size(), 1);
    // The count is of all results, 150 past and 1 upcoming, not of the 101 left after the cut.
    QCOMPARE(SearchResultsPanel::countText(results.size()), u"151件（前後1年・表示しているカレンダー）"_s);
}

void EventSearchTest::whenText_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("text");
    // The hour has no leading zero but the minutes do: 9:05. The calendar name at the end comes
    // from makeEvent().
    QTest::newRow("this year") << QDateTime(QDate(2026, 1, 5), QTime(9, 5)) << false << u"1月5日(月) 9:05・仕事"_s;
    QTest::newRow("afternoon") << QDateTime(QDate(2026, 12, 9), QTime(14, 30)) << false
                               << u"12月9日(水) 14:30・仕事"_s;
    // With a valid date and an empty QTime, QDateTime takes midnight, the start of the all-day
    // event.
    QTest::newRow("last year, all day") << QDateTime(QDate(2025, 1, 5), QTime()) << true
                                        << u"2025年1月5日(日) 終日・仕事"_s;
    QTest::newRow("next year") << QDateTime(QDate(2027, 1, 4), QTime(10, 0)) << false
                               << u"2027年1月4日(月) 10:00・仕事"_s;
}

// The names and types fetched must match the columns added in whenText_data().
void EventSearchTest::whenText()
{
    QFETCH(QDateTime, start);
    QFETCH(bool, allDay);
    QFETCH(QString, text);
    CalendarEvent e = makeEvent(u"e"_s, start, start.addSecs(allDay ? 86400 : 3600));
    e.isAllDay = allDay;
    // Now is fixed in 2026, so the rows' years don't depend on the day the test is run.
    QCOMPARE(SearchResultsPanel::whenText(e, QDateTime(QDate(2026, 12, 9), QTime(9, 0))), text);
}

// The .moc file has to be included below because the Q_OBJECT class is defined in this source
// file, not in a header.
TESSALY_TEST_MAIN(EventSearchTest)
#include "EventSearchTest.moc"
