// The toolbar: the week's title, the tabs and what each tab shows, the
// "今日" button, and event search with its results panel against the fake
// Google.

#include "app/BusyIndicator.h"
#include "app/CalendarSearchField.h"
#include "app/MainTab.h"
#include "app/SearchResultsPanel.h"
#include "app/TabButton.h"
#include "app/Toolbar.h"
#include "app/WeekTitle.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "panels/IconButton.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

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

QStringList titlesOf(const QList<SearchResultRow*>& rows)
{
    QStringList out;
    for (const SearchResultRow* r : rows)
        out.append(r->event().title);
    return out;
}

// A window as the main window will hold the bar: the bar on top, room below
// for the results panel.
struct Window {
    QWidget window;
    Toolbar* bar;

    Window(CalendarModel& model, GitHubModel& github, const Clock& clock)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new Toolbar(model, github, nullptr, clock);
        column->addWidget(bar);
        column->addStretch(1);
        window.resize(1180, 700);
        window.show();
        window.activateWindow();
    }
};

} // namespace

class ToolbarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void weekTitle_data();
    void weekTitle();
    void titleFollowsTheShownWeekAndItsFirstDay();
    void tabsSwitchWhatTheBarShows();
    void calendarShortcutsActOnlyOnTheCalendarTab();
    void todayIsDisabledInTheCurrentWeek();
    void reloadRefetchesOnTheCalendarTabOnly();
    void loadingIndicatorShowsWhileTheWeekLoads();
    void searchResultsSplitIntoUpcomingAndPast();
    void choosingAResultShowsItsWeekAndSelectsIt();
    void emptyResultsShowOnlyTheHeader();
    void pastKeepsTheNewestHundred();
    void whenText_data();
    void whenText();
};

void ToolbarTest::init()
{
    UserDefaults::standard().remove(MainTab::key());
}

void ToolbarTest::weekTitle_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QString>("title");
    QTest::newRow("inside one month") << QDate(2026, 1, 5) << u"2026年1月5日〜11日"_s;
    QTest::newRow("across two months") << QDate(2026, 1, 26) << u"2026年1月26日〜2月1日"_s;
    QTest::newRow("ending on the month's last day") << QDate(2026, 5, 25) << u"2026年5月25日〜31日"_s;
    QTest::newRow("across New Year") << QDate(2026, 12, 27) << u"2026年12月27日〜1月2日"_s;
    QTest::newRow("single digits") << QDate(2026, 3, 1) << u"2026年3月1日〜7日"_s;
}

void ToolbarTest::weekTitle()
{
    QFETCH(QDate, first);
    QFETCH(QString, title);
    const DateInterval week{QDateTime(first, QTime()), QDateTime(first.addDays(7), QTime())};
    QCOMPARE(tessaly::weekTitle(week), title);
}

void ToolbarTest::titleFollowsTheShownWeekAndItsFirstDay()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Toolbar bar(model, github, nullptr, bed.clock);
    QCOMPARE(bar.title(), u"2026年12月6日〜12日"_s);
    model.move(1);
    QCOMPARE(bar.title(), u"2026年12月13日〜19日"_s);
    model.move(2);
    QCOMPARE(bar.title(), u"2026年12月27日〜1月2日"_s);
    model.setWeekStart(2);
    QCOMPARE(bar.title(), u"2026年12月28日〜1月3日"_s);
    bed.settle();
}

void ToolbarTest::tabsSwitchWhatTheBarShows()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Window w(model, github, bed.clock);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Toolbar& bar = *w.bar;
    const QList<QWidget*> calendarOnly{bar.previousWeek(), bar.todayButton(), bar.nextWeek(), bar.titleLabel(),
                                       bar.searchField(), bar.newEventButton()};
    const QList<QWidget*> always{bar.calendarTab(), bar.githubTab(), bar.sidebarButton(), bar.reloadButton(),
                                 bar.miniButton()};

    QVERIFY(bar.calendarTab()->selected());
    QVERIFY(!bar.githubTab()->selected());
    for (QWidget* w : calendarOnly)
        QVERIFY(w->isVisible());

    QTest::mouseClick(bar.githubTab(), Qt::LeftButton);
    QCOMPARE(MainTab::value(), u"github"_s);
    QVERIFY(bar.githubTab()->selected());
    QVERIFY(!bar.calendarTab()->selected());
    for (QWidget* w : calendarOnly)
        QVERIFY(!w->isVisible());
    for (QWidget* w : always)
        QVERIFY(w->isVisible());

    // Anything but "calendar" is the GitHub tab; the bar follows any writer.
    MainTab::setValue(u"calendar"_s);
    QVERIFY(bar.searchField()->isVisible());
    MainTab::setValue(u"something"_s);
    QVERIFY(!bar.searchField()->isVisible());
    QVERIFY(bar.githubTab()->selected());

    QCOMPARE(bar.calendarTab()->toolTip(), u"カレンダー（Ctrl+1）"_s);
    QCOMPARE(bar.githubTab()->toolTip(), u"GitHub（Ctrl+2）"_s);
    QTest::keyClick(&w.window, Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(MainTab::value(), u"calendar"_s);
    QTest::keyClick(&w.window, Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(MainTab::value(), u"github"_s);

    // The sidebar toggle inverts the model's flag.
    const bool sidebar = model.showSidebar();
    QTest::mouseClick(bar.sidebarButton(), Qt::LeftButton);
    QCOMPARE(model.showSidebar(), !sidebar);
}

void ToolbarTest::calendarShortcutsActOnlyOnTheCalendarTab()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Window w(model, github, bed.clock);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    MainTab::setValue(MainTab::github());
    const QDateTime anchor = model.anchor();
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&w.window, Qt::Key_Right, Qt::ControlModifier);
    QTest::qWait(300);
    QVERIFY(!model.draft());
    QCOMPARE(model.anchor(), anchor);
    QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!w.bar->searchField()->lineEdit()->hasFocus());

    MainTab::setValue(MainTab::calendar());
    QTest::keyClick(&w.window, Qt::Key_Right, Qt::ControlModifier);
    QTRY_COMPARE(model.anchor(), anchor.addDays(7));
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(model.draft().has_value());
    QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(w.bar->searchField()->lineEdit()->hasFocus());
    bed.settle();
}

void ToolbarTest::todayIsDisabledInTheCurrentWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Toolbar bar(model, github, nullptr, bed.clock);
    QVERIFY(!bar.todayButton()->isEnabled());
    model.move(-1);
    QVERIFY(bar.todayButton()->isEnabled());
    bar.todayButton()->click();
    QVERIFY(model.inWeek(bed.clock.now()));
    QVERIFY(!bar.todayButton()->isEnabled());
    model.move(1);
    QVERIFY(bar.todayButton()->isEnabled());
    bed.settle();
}

void ToolbarTest::reloadRefetchesOnTheCalendarTabOnly()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Window w(model, github, bed.clock);
    QCOMPARE(w.bar->reloadButton()->toolTip(), u"読み直す（Ctrl+R）"_s);

    // Calendar tab: the calendar list again and the week without its cache.
    const int lists = bed.calendarListRequests();
    const qsizetype weekLoads = bed.eventRequests(at(thisSunday())).size();
    QTest::mouseClick(w.bar->reloadButton(), Qt::LeftButton);
    QVERIFY(test::waitUntil([&] { return bed.calendarListRequests() == lists + 1; }));
    QVERIFY(test::waitUntil([&] { return bed.eventRequests(at(thisSunday())).size() > weekLoads; }));
    bed.settle();

    // GitHub tab: nothing of the calendar.
    MainTab::setValue(MainTab::github());
    const qsizetype requests = bed.google.requests().size();
    QTest::mouseClick(w.bar->reloadButton(), Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(bed.google.requests().size(), requests);
}

void ToolbarTest::loadingIndicatorShowsWhileTheWeekLoads()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Window w(model, github, bed.clock);
    QVERIFY(!w.bar->loadingIndicator()->isVisible());
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = std::chrono::milliseconds(300)});
    auto reload = model.reload(false, true);
    QVERIFY(w.bar->loadingIndicator()->isVisible());
    // Also on the GitHub tab.
    MainTab::setValue(MainTab::github());
    QVERIFY(w.bar->loadingIndicator()->isVisible());
    test::await(std::move(reload));
    QVERIFY(!w.bar->loadingIndicator()->isVisible());
    bed.settle();
}

void ToolbarTest::searchResultsSplitIntoUpcomingAndPast()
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
    Window w(model, github, bed.clock);

    QVERIFY(!w.bar->resultsPanel());
    w.bar->searchField()->lineEdit()->insert(u"定例"_s);
    QVERIFY(model.searching());
    QVERIFY(!w.bar->resultsPanel());
    bed.clock.advance(CalendarModel::SearchPause);
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));

    SearchResultsPanel* panel = w.bar->resultsPanel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->headerText(), u"6件（前後1年・表示しているカレンダー）"_s);
    QCOMPARE(panel->groupTitles(), (QStringList{u"これから"_s, u"過ぎた予定"_s}));
    // The search's pause moved the clock on: back to 9:00 sharp.
    bed.clock.setNow(at(wednesday, 9));
    panel->setResults(*model.searchResults());
    // Upcoming in the model's order (all-day first, then by start; an event
    // ending exactly now has not ended), past newest first.
    QCOMPARE(titlesOf(panel->rows()), (QStringList{u"定例 明日"_s, u"定例 ちょうど終わる"_s, u"定例 いま"_s,
                                                   u"定例 来月"_s, u"定例 昨日"_s, u"定例 先月"_s}));
    QCOMPARE(panel->rows()[0]->when(), u"12月10日(木) 終日・自分"_s);
    QCOMPARE(panel->rows()[3]->when(), u"2027年1月13日(水) 10:00・チーム"_s);

    // The panel hangs below the field, its trailing edge on the field's.
    CalendarSearchField* field = w.bar->searchField();
    const QPoint fieldTopRight = field->mapTo(&w.window, QPoint(field->width(), 0));
    const QRect content = panel->contentRect().translated(panel->pos());
    QCOMPARE(content.top(), fieldTopRight.y() + Toolbar::panelOffset);
    QCOMPARE(content.right() + 1, fieldTopRight.x());
    QCOMPARE(content.width(), SearchResultsPanel::panelWidth);

    // A minute later the event that ran at 9:00 has ended.
    bed.clock.setNow(at(wednesday, 9, 31));
    panel->setResults(*model.searchResults());
    QCOMPARE(panel->groupTitles(), (QStringList{u"これから"_s, u"過ぎた予定"_s}));
    QCOMPARE(titlesOf(panel->rows()), (QStringList{u"定例 明日"_s, u"定例 来月"_s, u"定例 いま"_s,
                                                   u"定例 ちょうど終わる"_s, u"定例 昨日"_s, u"定例 先月"_s}));

    // Emptying the text hides the panel at once, and the close button does
    // so too.
    field->lineEdit()->clear();
    QVERIFY(!w.bar->resultsPanel());
    QVERIFY(!model.searchResults());
    field->setText(u"定例"_s);
    bed.clock.advance(CalendarModel::SearchPause);
    QVERIFY(test::waitUntil([&] { return w.bar->resultsPanel() != nullptr; }));
    QTest::mouseClick(w.bar->resultsPanel()->closeButton(), Qt::LeftButton);
    QCOMPARE(w.bar->searchText(), QString());
    QVERIFY(!w.bar->resultsPanel());

    // Esc in the field empties it.
    field->setText(u"定例"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    QCOMPARE(w.bar->searchText(), QString());
    bed.settle();
}

void ToolbarTest::choosingAResultShowsItsWeekAndSelectsIt()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Team, u"定例 来月"_s, at(QDate(2027, 1, 13), 10), at(QDate(2027, 1, 13), 11));
    bed.addTimed(ModelTestBed::Team, u"定例 昨日"_s, at(wednesday.addDays(-1), 10), at(wednesday.addDays(-1), 11));
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Window w(model, github, bed.clock);
    w.bar->setSearchText(u"定例"_s);
    bed.clock.advance(CalendarModel::SearchPause);
    QVERIFY(test::waitUntil([&] { return w.bar->resultsPanel() != nullptr; }));
    SearchResultsPanel* panel = w.bar->resultsPanel();
    // The selected event is marked before it is chosen from the list.
    model.setSelected(Selected(panel->rows()[1]->event()));
    QVERIFY(panel->rows()[1]->highlighted());
    QVERIFY(!panel->rows()[0]->highlighted());

    QTest::mouseClick(panel->rows()[0], Qt::LeftButton);
    QCOMPARE(model.selected()->event()->title, u"定例 来月"_s);
    QCOMPARE(model.anchor(), at(QDate(2027, 1, 13)));
    QCOMPARE(w.bar->title(), u"2027年1月10日〜16日"_s);
    // The panel stays open, its row marked.
    QCOMPARE(w.bar->resultsPanel(), panel);
    QVERIFY(panel->rows()[0]->highlighted());
    QVERIFY(!panel->rows()[1]->highlighted());
    bed.settle();
}

void ToolbarTest::emptyResultsShowOnlyTheHeader()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Window w(model, github, bed.clock);
    w.bar->setSearchText(u"見つからない"_s);
    bed.clock.advance(CalendarModel::SearchPause);
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    SearchResultsPanel* panel = w.bar->resultsPanel();
    QVERIFY(panel);
    QCOMPARE(panel->headerText(), u"見つかりませんでした"_s);
    QVERIFY(panel->groupTitles().isEmpty());
    QVERIFY(panel->rows().isEmpty());

    // Blank text: the model drops the results, the panel goes, the clear
    // button stays for the text itself.
    w.bar->setSearchText(u"   "_s);
    QVERIFY(!w.bar->resultsPanel());
    QVERIFY(w.bar->searchField()->clearButton()->isVisible());
    bed.settle();
}

void ToolbarTest::pastKeepsTheNewestHundred()
{
    const QDateTime now(QDate(2026, 12, 9), QTime(9, 0));
    QList<CalendarEvent> results;
    for (int i = 0; i < 150; ++i) {
        const QDateTime start = now.addDays(-200 + i);
        results.append(makeEvent(u"past %1"_s.arg(i), start, start.addSecs(3600)));
    }
    results.append(makeEvent(u"next"_s, now.addDays(1), now.addDays(1).addSecs(60)));
    const auto past = SearchResultsPanel::past(results, now);
    QCOMPARE(past.size(), 100);
    QCOMPARE(past.first().title, u"past 149"_s);
    QCOMPARE(past.last().title, u"past 50"_s);
    QCOMPARE(SearchResultsPanel::upcoming(results, now).size(), 1);
    QCOMPARE(SearchResultsPanel::countText(results.size()), u"151件（前後1年・表示しているカレンダー）"_s);
}

void ToolbarTest::whenText_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("text");
    QTest::newRow("this year") << QDateTime(QDate(2026, 1, 5), QTime(9, 5)) << false << u"1月5日(月) 9:05・仕事"_s;
    QTest::newRow("afternoon") << QDateTime(QDate(2026, 12, 9), QTime(14, 30)) << false
                               << u"12月9日(水) 14:30・仕事"_s;
    QTest::newRow("last year, all day") << QDateTime(QDate(2025, 1, 5), QTime()) << true
                                        << u"2025年1月5日(日) 終日・仕事"_s;
    QTest::newRow("next year") << QDateTime(QDate(2027, 1, 4), QTime(10, 0)) << false
                               << u"2027年1月4日(月) 10:00・仕事"_s;
}

void ToolbarTest::whenText()
{
    QFETCH(QDateTime, start);
    QFETCH(bool, allDay);
    QFETCH(QString, text);
    CalendarEvent e = makeEvent(u"e"_s, start, start.addSecs(allDay ? 86400 : 3600));
    e.isAllDay = allDay;
    QCOMPARE(SearchResultsPanel::whenText(e, QDateTime(QDate(2026, 12, 9), QTime(9, 0))), text);
}

TESSALY_TEST_MAIN(ToolbarTest)
#include "ToolbarTest.moc"
