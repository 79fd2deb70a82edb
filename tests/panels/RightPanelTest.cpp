// The right panel's three states (editor, detail, overview) driven by the
// calendar model against the fake Google, a fresh editor per editing pass,
// and the rest of today as a table and across the turn of a minute.

#include "design/OrbanaAppearance.h"
#include "design/SectionLabel.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"
#include "model/WriteHelpers.h"
#include "panels/DeadlinesPlaceholder.h"
#include "panels/DetailPanel.h"
#include "panels/EventListRow.h"
#include "panels/NextEventCard.h"
#include "panels/RightPanel.h"
#include "panels/TodayRest.h"
#include "support/TestHome.h"
#include "week/DayChip.h"
#include "week/EventEditor.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Builds an event by hand for the tests that need no model or server. The id is the calendar's id,
// a slash and the title, so "A" becomes "primary/A" and two events of one list need different
// titles to have different ids.
CalendarEvent timedEvent(const QString& title, const QDateTime& start, const QDateTime& end)
{
    CalendarEvent e;
    e.id = u"primary/"_s + title;
    e.calendarID = u"primary"_s;
    e.title = title;
    // The same instant in another notation: later comparisons with local times still hold, since
    // QDateTime compares instants.
    e.start = start.toUTC();
    e.end = end.toUTC();
    return e;
}

// A timed event from at(wednesday) to the same call for the next day, then flagged. The flag, not
// the length, is what sends it to the all-day heading.
CalendarEvent allDayEvent(const QString& title)
{
    CalendarEvent e = timedEvent(title, at(wednesday), at(wednesday.addDays(1)));
    e.isAllDay = true;
    return e;
}

// The texts of the rest of today as shown, top to bottom: headings, rows
// (by title) and the "nothing else" line.
QStringList shownTexts(TodayRest* rest)
{
    // children() gives the widgets in the order they were added, not by position. Reading it as
    // top to bottom holds as long as rows are created in the order they are laid out.
    QStringList out;
    for (QObject* child : rest->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // isHidden() looks at the widget's own state. isVisible() would also need each ancestor to
        // be shown, and restOfToday() reads a TodayRest that is never shown.
        if (!w || w->isHidden())
            continue;
        // Children that are neither a row nor a wrapping label are passed over, so a new kind of
        // line in the list needs a branch here before a test can see it.
        if (auto* row = qobject_cast<EventListRow*>(w))
            out << row->event().title;
        else if (auto* label = qobject_cast<WrapLabel*>(w))
            out << label->text();
    }
    return out;
}

// The panel with the models behind it. Fill the bed first and then call make(); an event added
// after make() needs a reload of the bed to reach the panel. Until make() has run, the three
// pointers are null.
struct PanelWorld {
    ModelTestBed bed;
    // Points at what makeModel() returns by reference; it is not deleted here.
    CalendarModel* model = nullptr;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<RightPanel> rightPanel;

    void make()
    {
        model = &bed.makeModel();
        // The panel keeps working with both models after its constructor returns, so both are made
        // before it.
        github = std::make_unique<GitHubModel>(bed.clock);
        rightPanel = std::make_unique<RightPanel>(*model, *github);
        rightPanel->resize(RightPanel::panelWidth, 800);
        rightPanel->show();
        // A window that is not exposed in time gives a warning and the test goes on; the checks on
        // isVisible() then decide.
        if (!QTest::qWaitForWindowExposed(rightPanel.get()))
            qWarning("right panel not exposed");
    }
    // Takes the panel down before the models it was built on. The bed is a member, so it goes
    // after this body in any case, and the resets keep the panel ahead of the GitHub model
    // whatever order the fields are declared in.
    ~PanelWorld()
    {
        rightPanel.reset();
        github.reset();
    }
};

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot it is named after. The tests build their own world or widgets, so one does not see the
// events of another.
class RightPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. The appearance is shared by the whole process, so forcing it
    // here keeps the desktop's own setting out of the results.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void threeStates();
    void aDraftWinsOverTheSelection();
    void eachEditingPassGetsAFreshEditor();
    void editorsCancelLeavesTheEditor();
    void savingANewEventEndsTheEditor();
    void overviewShowsTodayFromTheModel();
    void restOfToday_data();
    void restOfToday();
    void aMinutePassingMovesTheNextEventOn();
    void nothingIsWiderThanThePanel_data();
    void nothingIsWiderThanThePanel();
    void todaysRowsAreLaidOutTogether();
};

// Walks one panel from overview to detail to editor and back, checking at each step both the
// reported state and which widgets are visible.
void RightPanelTest::threeStates()
{
    PanelWorld w;
    addEvent(w.bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    w.make();
    RightPanel& rightPanel = *w.rightPanel;
    // The number is written out, so a change of RightPanel::panelWidth shows up here.
    QCOMPARE(rightPanel.width(), 320);

    QCOMPARE(rightPanel.state(), RightPanel::State::Overview);
    QVERIFY(rightPanel.nextEventCard()->isVisible());
    QVERIFY(rightPanel.todayRest()->isVisible());
    QVERIFY(rightPanel.deadlines()->isVisible());
    QVERIFY(!rightPanel.editor());

    // A bare widget is enough: the state follows the model's selection, not what the detail panel
    // contains.
    auto* detail = new QWidget;
    rightPanel.setDetailPanel(detail);
    w.model->setSelected(Selected(shown(*w.model, u"定例"_s)));
    QCOMPARE(rightPanel.state(), RightPanel::State::Detail);
    QVERIFY(detail->isVisible());
    QVERIFY(!rightPanel.nextEventCard()->isVisible());

    // The event is still selected at this point, so the draft has to take the panel over from the
    // detail.
    w.model->newEvent(at(wednesday, 15), at(wednesday, 16));
    QCOMPARE(rightPanel.state(), RightPanel::State::Editing);
    QVERIFY(rightPanel.editor());
    // The state changes within the call, but the new editor is given time to appear, hence the
    // retrying check.
    QTRY_VERIFY(rightPanel.editor()->isVisible());
    QVERIFY(!detail->isVisible());
    QCOMPARE(rightPanel.editor()->headerText(), u"新しい予定"_s);

    // Ending the draft goes back to the overview (newEvent cleared the selection).
    w.model->setDraft(std::nullopt);
    QCOMPARE(rightPanel.state(), RightPanel::State::Overview);
    QVERIFY(rightPanel.nextEventCard()->isVisible());
    // The overview is back at once, while the editor may take a few turns of the event loop to go.
    QTRY_VERIFY(!rightPanel.editor());
}

// A draft and a selection can exist together. The draft decides the state while it lasts, and the
// selection made meanwhile is kept for afterwards.
void RightPanelTest::aDraftWinsOverTheSelection()
{
    PanelWorld w;
    addEvent(w.bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    addEvent(w.bed, ModelTestBed::Primary, u"面談"_s, at(wednesday, 13), at(wednesday, 14));
    w.make();
    RightPanel& rightPanel = *w.rightPanel;
    const CalendarEvent event = shown(*w.model, u"定例"_s);
    w.model->setDraft(EventDraft(event));
    QCOMPARE(rightPanel.state(), RightPanel::State::Editing);
    EventEditor* editor = rightPanel.editor();

    // Selecting while the draft is open changes nothing shown.
    w.model->setSelected(Selected(shown(*w.model, u"面談"_s)));
    QCOMPARE(rightPanel.state(), RightPanel::State::Editing);
    // The same pointer, not just another editor: replacing it would lose what the user had typed.
    QCOMPARE(rightPanel.editor(), editor);

    // Ending the draft falls back to the selection's detail.
    editor->cancelButton()->click();
    // Cancelling drops the draft alone, so 面談, selected while the editor was open, is what
    // remains. The state is Detail even though this test sets no detail panel.
    QCOMPARE(rightPanel.state(), RightPanel::State::Detail);
    w.model->setSelected(std::nullopt);
    QCOMPARE(rightPanel.state(), RightPanel::State::Overview);
}

void RightPanelTest::eachEditingPassGetsAFreshEditor()
{
    PanelWorld w;
    w.make();
    w.model->newEvent(at(wednesday, 15), at(wednesday, 16));
    // A QPointer turns null when its object is destroyed, so the last check can watch for the
    // deletion without touching freed memory.
    QPointer<EventEditor> first = w.rightPanel->editor();
    QVERIFY(first);
    first->titleField()->setText(u"書きかけ"_s);

    // The same draft published again keeps its editor and what was typed.
    w.model->setDraft(w.model->draft());
    QCOMPARE(w.rightPanel->editor(), first.data());
    // The typed title lives in the editor's own draft. Had the panel loaded the model's draft into
    // it again, the title would be empty.
    QCOMPARE(first->draft().title, u"書きかけ"_s);

    // A second new event without ending the first: the panel must not reuse the editor, or 書きかけ
    // would turn up in the 17:00 event.
    w.model->newEvent(at(wednesday, 17), at(wednesday, 18));
    QVERIFY(w.rightPanel->editor());
    // Holds whether or not the old editor is already gone. If it is, data() is null, and the line
    // above has shown that the new one is not.
    QVERIFY(w.rightPanel->editor() != first.data());
    QCOMPARE(w.rightPanel->editor()->titleField()->text(), QString());
    QCOMPARE(w.rightPanel->editor()->draft().start, at(wednesday, 17));
    QTRY_VERIFY(!first);
}

void RightPanelTest::editorsCancelLeavesTheEditor()
{
    PanelWorld w;
    w.make();
    w.model->newEvent(at(wednesday, 15), at(wednesday, 16));
    QPointer<EventEditor> editor = w.rightPanel->editor();
    // A real press and release at the button's position, so this also covers that the button can
    // be reached with the mouse, which click() would not show.
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QVERIFY(!w.model->draft());
    QCOMPARE(w.rightPanel->state(), RightPanel::State::Overview);
    QTRY_VERIFY(!editor);
}

void RightPanelTest::savingANewEventEndsTheEditor()
{
    PanelWorld w;
    w.make();
    w.model->newEvent(at(wednesday, 15), at(wednesday, 16));
    EventEditor* editor = w.rightPanel->editor();
    editor->titleField()->setText(u"企画会議"_s);
    editor->saveButton()->click();
    // Saving goes through the fake Google, so the panel may stay in the editing state for a moment
    // after the click.
    QTRY_COMPARE(w.rightPanel->state(), RightPanel::State::Overview);
    w.bed.settle();
    QVERIFY(isShown(*w.model, u"企画会議"_s));
    QTRY_VERIFY(!w.rightPanel->editor());
}

// The overview with its parts fed by one model: all-day events under their own heading, the next
// event in the card, the rest below it.
void RightPanelTest::overviewShowsTodayFromTheModel()
{
    PanelWorld w;
    // Long titles: rows wrap them onto as many lines as the width needs.
    w.bed.addAllDay(ModelTestBed::Primary, u"休暇（家族で北海道へ旅行）"_s, wednesday, wednesday.addDays(1));
    addEvent(w.bed, ModelTestBed::Primary, u"朝会"_s, at(wednesday, 8), at(wednesday, 8, 30));
    addEvent(w.bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    addEvent(w.bed, ModelTestBed::Team, u"来期の採用計画についての面談"_s, at(wednesday, 13), at(wednesday, 14));
    w.make();
    RightPanel& rightPanel = *w.rightPanel;

    // At 9:00 the morning meeting is over: the card shows the next one.
    QCOMPARE(rightPanel.nextEventCard()->title(), u"定例"_s);
    // Of the four events, 朝会 ended at 8:30 and 定例 is in the card, which leaves the holiday and the
    // 13:00 event. The card's event is not listed a second time.
    QCOMPARE(shownTexts(rightPanel.todayRest()),
             (QStringList{u"今日（終日）"_s, u"休暇（家族で北海道へ旅行）"_s, u"今日のこのあと"_s,
                          u"来期の採用計画についての面談"_s}));
    // GitHub is not connected: the hint stands where the due items go.
    QVERIFY(rightPanel.deadlines()->isVisible());
    QCOMPARE(rightPanel.placeholder()->hint()->text(),
             u"GitHub につなぐと、期日を付けたイシューとマイルストーンがここに出ます（いつもの画面の右の欄からつなぎます）。"_s);
    // What fits does not scroll (rows are as tall as their width needs).
    const auto areas = rightPanel.findChildren<QScrollArea*>();
    // One scroll area for the whole panel; the checks below rely on the first being the only one.
    QCOMPARE(areas.size(), 1);
    QWidget* content = areas.first()->widget();
    // The content's own height for this width plus 10 pixels of slack, so a scroll range above
    // zero would mean rows taller than they reported. At 200 pixels the same content has to
    // scroll.
    rightPanel.resize(RightPanel::panelWidth, content->heightForWidth(RightPanel::panelWidth) + 10);
    QTRY_COMPARE(areas.first()->verticalScrollBar()->maximum(), 0);
    rightPanel.resize(RightPanel::panelWidth, 200);
    QTRY_VERIFY(areas.first()->verticalScrollBar()->maximum() > 0);
}

void RightPanelTest::restOfToday_data()
{
    QTest::addColumn<QList<CalendarEvent>>("events");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("card");

    const CalendarEvent a = timedEvent(u"A"_s, at(wednesday, 8), at(wednesday, 10));  // in progress at 9:00
    const CalendarEvent b = timedEvent(u"B"_s, at(wednesday, 13), at(wednesday, 14));
    const CalendarEvent c = timedEvent(u"C"_s, at(wednesday, 15), at(wednesday, 16));
    const CalendarEvent over = timedEvent(u"済"_s, at(wednesday, 7), at(wednesday, 9)); // ends at 9:00 sharp
    const CalendarEvent holiday = allDayEvent(u"休暇"_s);
    const QString later = u"今日のこのあと"_s;
    const QString none = u"ほかにはありません"_s;
    // Stands for a card without an event; restOfToday() puts in the same text when the card shows
    // nothing.
    const QString empty = u"今日のこのあとの予定はありません"_s;

    QTest::newRow("no events") << QList<CalendarEvent>{} << QStringList{later, none} << empty;
    QTest::newRow("only all-day") << QList<CalendarEvent>{holiday}
                                  << QStringList{u"今日（終日）"_s, u"休暇"_s, later, none} << empty;
    // The card takes the only event, so the list has to say that there is nothing else.
    QTest::newRow("one upcoming, in the card only") << QList<CalendarEvent>{b} << QStringList{later, none} << u"B"_s;
    QTest::newRow("in progress counts as upcoming")
        << QList<CalendarEvent>{a, b, c} << QStringList{later, u"B"_s, u"C"_s} << u"A"_s;
    // The end is exclusive: 7:00 to 9:00 is over when the clock reads 9:00, and B moves into the
    // card.
    QTest::newRow("ended at now is left out") << QList<CalendarEvent>{over, b} << QStringList{later, none} << u"B"_s;
}

// Gives the same events and clock to the list and to the card, with no model or panel between
// them. The two work out the next event separately and have to agree, or an event would appear
// twice or not at all.
void RightPanelTest::restOfToday()
{
    QFETCH(QList<CalendarEvent>, events);
    QFETCH(QStringList, texts);
    QFETCH(QString, card);
    ManualClock clock(at(wednesday, 9));
    TodayRest rest(events, clock);
    QCOMPARE(shownTexts(&rest), texts);
    NextEventCard next(events, clock);
    // The title is asked for only when the card has an event.
    QCOMPARE(next.shown() ? next.title() : u"今日のこのあとの予定はありません"_s, card);
}

void RightPanelTest::aMinutePassingMovesTheNextEventOn()
{
    // 9:59:30, half a minute before A ends.
    ManualClock clock(at(wednesday, 9, 59).addSecs(30));
    const QList<CalendarEvent> events{timedEvent(u"A"_s, at(wednesday, 9), at(wednesday, 10)),
                                      timedEvent(u"B"_s, at(wednesday, 11), at(wednesday, 12)),
                                      timedEvent(u"C"_s, at(wednesday, 13), at(wednesday, 14))};
    TodayRest rest(events, clock);
    // A is in progress and therefore the next event, so "later" begins with B.
    QCOMPARE(ModelTestBed::titles(rest.shown().later), (QStringList{u"B"_s, u"C"_s}));
    // 9:59:30 plus 31 seconds is 10:00:01, just past the end of A. B becomes the next event and C
    // alone is left as later.
    clock.advance(std::chrono::seconds(31));
    rest.refresh(); // what the minute timer does
    QCOMPARE(ModelTestBed::titles(rest.shown().later), QStringList{u"C"_s});
    QCOMPARE(shownTexts(&rest), (QStringList{u"今日のこのあと"_s, u"C"_s}));
}

void RightPanelTest::nothingIsWiderThanThePanel_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<RightPanel::State>("state");
    // From 23:00 to 1:30, two and a half hours across midnight, which brings in the end day.
    const QDateTime lateStart = at(wednesday, 23);
    const QDateTime nextDay = at(wednesday.addDays(1), 1, 30);
    // Two-digit days and hours: the widest one-day row.
    const QDateTime thursday = at(wednesday.addDays(1), 10, 15);
    // 90 * 60 seconds take 10:15 to 11:45, within one day.
    QTest::newRow("detail, an hour and a half") << thursday << thursday.addSecs(90 * 60) << RightPanel::State::Detail;
    QTest::newRow("detail, ending the next day") << lateStart << nextDay << RightPanel::State::Detail;
    QTest::newRow("editor, an hour and a half") << thursday << thursday.addSecs(90 * 60) << RightPanel::State::Editing;
    QTest::newRow("editor, ending the next day") << lateStart << nextDay << RightPanel::State::Editing;
}

void RightPanelTest::nothingIsWiderThanThePanel()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(RightPanel::State, state);
    PanelWorld w;
    // Guests, a meeting link and a place fill in more rows, which gives more widgets that could be
    // too wide.
    QJsonObject extra = attendees(true);
    extra.insert(u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s);
    extra.insert(u"location"_s, u"本社 3F 会議室A"_s);
    addEvent(w.bed, ModelTestBed::Primary, u"設計レビュー"_s, start, end, extra);
    w.make();
    // Short enough for a scroll bar, which narrows what the content may take.
    w.rightPanel->resize(RightPanel::panelWidth, 480);
    w.rightPanel->setDetailPanel(new DetailPanel(*w.model, *w.github));
    const CalendarEvent event = shown(*w.model, u"設計レビュー"_s);
    if (state == RightPanel::State::Detail)
        w.model->setSelected(Selected(event));
    else
        w.model->setDraft(EventDraft(event));
    QCOMPARE(w.rightPanel->state(), state);
    // Lets the layout come to rest before positions are read.
    QTest::qWait(50);

    RightPanel& panel = *w.rightPanel;
    QCOMPARE(panel.width(), 320);
    // The time row is there, with its end day when it ends on another day.
    const auto pickers = panel.findChildren<WhenPicker*>();
    // More than one picker may exist in the panel, so the one that shows is looked for.
    // isVisibleTo() counts hidden parents up to the panel, not the state of the window itself.
    const auto shownPicker = std::find_if(pickers.cbegin(), pickers.cend(),
                                          [&](WhenPicker* p) { return p->isVisibleTo(&panel); });
    QVERIFY(shownPicker != pickers.cend());
    QCOMPARE((*shownPicker)->endDayChip()->isVisibleTo(&panel), start.date() != end.date());

    int checked = 0;
    for (QWidget* child : panel.findChildren<QWidget*>()) {
        // Windows of their own, such as popups, are not placed inside the panel and have no say in
        // its width.
        if (child->isWindow() || !child->isVisibleTo(&panel))
            continue;
        const QRect r(child->mapTo(&panel, QPoint()), child->size());
        // QRect::right() is left plus width minus one: a child at 0 that is 320 wide ends at 319
        // and passes, one of 321 ends at 320 and fails.
        QVERIFY2(r.left() >= 0 && r.right() < panel.width(),
                 qPrintable(QString::fromLatin1(child->metaObject()->className()) + u" at "_s
                            + QString::number(r.left()) + u"…"_s + QString::number(r.right())));
        ++checked;
    }
    // Without a minimum, a panel with nothing visible would pass the loop unchecked.
    QVERIFY(checked > 20);
    w.bed.settle();
}

// A day of twenty events comes into a shown panel: the card and the rows
// appear with one layout of the panel, not one for each row shown in turn
// (each laid the whole window out again, twenty times in one pass).
void RightPanelTest::todaysRowsAreLaidOutTogether()
{
    PanelWorld w;
    w.make();
    RightPanel& rightPanel = *w.rightPanel;
    // The panel is up and empty first, so the events come into a layout that already exists.
    QVERIFY(!rightPanel.nextEventCard()->shown());
    // Two events an hour, 20 minutes each: i = 0 is 9:00 to 9:20, i = 1 is 9:30 to 9:50 and i = 19
    // is 18:30 to 18:50. At 9:00 none is over.
    for (int i = 0; i < 20; ++i)
        addEvent(w.bed, ModelTestBed::Primary, u"打ち合わせ %1"_s.arg(i + 1), at(wednesday, 9 + i / 2, 30 * (i % 2)),
                 at(wednesday, 9 + i / 2, 30 * (i % 2) + 20));

    // Counts the times the list is given a new size. Returning false lets the events through, so
    // watching does not change the layout.
    struct Layouts : QObject {
        int resized = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            resized += event->type() == QEvent::Resize;
            return false;
        }
    } layouts;
    TodayRest* rest = rightPanel.todayRest();
    rest->installEventFilter(&layouts);
    w.bed.reload(false, true);
    // Twenty events less the one in the card.
    QTRY_COMPARE(rest->findChildren<EventListRow*>().size(), 19);
    // Time for late layout passes to arrive, so that they are counted too.
    QTest::qWait(50);
    QCOMPARE(rightPanel.nextEventCard()->title(), u"打ち合わせ 1"_s);
    QVERIFY(rest->findChildren<EventListRow*>().constLast()->isVisible());
    // A few resizes are allowed for the change from empty to full; one for each row would come to
    // about nineteen.
    QVERIFY2(layouts.resized <= 3, qPrintable(QString::number(layouts.resized)));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
TESSALY_TEST_MAIN(RightPanelTest)
#include "RightPanelTest.moc"
