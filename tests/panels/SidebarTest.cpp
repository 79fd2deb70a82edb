/*
 * Tests the column with the small month and the list of calendars, from a single drawn row up to
 * the whole sidebar on a model with the fake Google behind it. Small helpers look a calendar up by
 * id, find its row in the list and click there; the tests then compare what the row shows with
 * what the model answers. A click changes the model at once, while events are fetched or dropped
 * later, so tests call the bed's settle() before they look at events. The forced appearance is
 * shared by the process, and the colour checks depend on it being light.
 */
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SectionLabel.h"
#include "model/ModelTestBed.h"
#include "panels/CalendarToggleList.h"
#include "panels/CalendarToggleRow.h"
#include "panels/MiniMonth.h"
#include "panels/Sidebar.h"
#include "support/Pixels.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;


namespace {

// A calendar with just the fields a test cares about. What is left out stays an empty optional,
// which is not the same as an empty string: squareColour_data() has a row for each.
CalendarInfo sidebarCalendar(const QString& id, std::optional<QString> summary = std::nullopt,
                      std::optional<QString> shownAs = std::nullopt, std::optional<QString> colour = std::nullopt)
{
    CalendarInfo c;
    c.id = id;
    c.summary = std::move(summary);
    c.summaryOverride = std::move(shownAs);
    c.backgroundColor = std::move(colour);
    return c;
}

// The names as the rows show them, in the list's order, so a comparison checks order and naming
// together.
QStringList names(const Sidebar& sidebar)
{
    QStringList out;
    const CalendarToggleList* list = sidebar.calendarList();
    for (qsizetype i = 0; i < list->count(); ++i)
        out.append(CalendarToggleRow::shownName(list->calendar(i)));
    return out;
}

// The row of the calendar with `id`, or -1.
qsizetype rowOf(const Sidebar& sidebar, const QString& id)
{
    // Asked again for each use, since a reload can move a calendar to another row.
    const CalendarToggleList* list = sidebar.calendarList();
    for (qsizetype i = 0; i < list->count(); ++i) {
        if (list->calendar(i).id == id)
            return i;
    }
    return -1;
}

// Clicks the middle of the calendar's row, as a user would.
void clickRow(const Sidebar& sidebar, const QString& id)
{
    CalendarToggleList* list = sidebar.calendarList();
    const qsizetype row = rowOf(sidebar, id);
    // Stops before rowRect(-1). Inside a helper QVERIFY returns from the helper alone: the failure
    // is recorded, but the calling test runs on.
    QVERIFY(row >= 0);
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->rowRect(row).center());
}

// A list of one calendar, one row high and as wide as the sidebar.
struct OneRow {
    // The list's callback holds a pointer to this struct, so a OneRow has to stay where it was
    // made and must not be copied or moved.
    explicit OneRow(const CalendarInfo& calendar, bool visible)
        : list([this](const CalendarInfo& c) { toggled.append(c.id); })
    {
        // Two parallel lists, one visibility flag for each calendar.
        list.setCalendars({calendar}, {visible});
        list.resize(Sidebar::Width, list.rowHeight());
    }
    // Declared before the list, so it exists before the callback can run and outlives the list,
    // members being destroyed in reverse order.
    QStringList toggled;
    CalendarToggleList list;
    QRect row() const { return list.rowRect(0); }
};

// The tooltip shown over `point` of `widget`.
QString toolTipAt(QWidget* widget, QPoint point)
{
    // Sends the help event directly instead of resting the mouse over the widget. sendEvent()
    // returns once it is handled, so the tooltip can be read straight away. An empty result means
    // that no tooltip came up.
    QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Callers use the returned reference within the same statement or copy it, so none is held across
// a reload.
const CalendarInfo& infoOf(const CalendarModel& model, const QString& id)
{
    for (const CalendarInfo& c : model.calendars()) {
        if (c.id == id)
            return c;
    }
    // There is nothing to return a reference to, so an unknown id ends the whole test program and
    // not just one test.
    qFatal("no calendar %s", qPrintable(id));
}

// `count` more calendars, "カレンダー 0"…, after the bed's three.
void addCalendars(ModelTestBed& bed, int count)
{
    for (int i = 0; i < count; ++i)
        bed.google.calendar().addCalendar({{u"id"_s, u"c%1@example.com"_s.arg(i)},
                                           {u"summary"_s, u"カレンダー %1"_s.arg(i)}});
}

// Rows have their final place only in a laid-out window, so tests that click or measure wait here
// first. A window not exposed in time gives a warning, not a failure.
void showAndWait(QWidget& w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("sidebar not exposed");
}

} // namespace

// Tests up to rowLooksFollowVisibility() work on a calendar or a single row without a model; the
// later ones build a bed, a model and a sidebar of their own.
class SidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the tests. theWindowShowsThrough() forces both modes in turn and ends on
    // this one.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void shownName_data();
    void shownName();
    void squareColour_data();
    void squareColour();
    void rowLooksFollowVisibility();

    void rowsFollowTheCalendarList();
    void emptyListShowsTheMonthAndTheHeading();
    void clickingARowTogglesAndPersists();
    void aClickAsksTheModelAfresh();
    void jumpingByTheSmallMonthMovesTheWeek();
    void manyCalendarsScrollTheWholeColumn();
    void theKeyboardWalksTheRows();
    void aLongListIsDrawnNotBuilt();
    void theWindowShowsThrough();
};

// The order of choice: the override, then the summary, then the id. The last row shows that an
// override counts even when there is no summary.
void SidebarTest::shownName_data()
{
    QTest::addColumn<std::optional<QString>>("summary");
    QTest::addColumn<std::optional<QString>>("shownAs");
    QTest::addColumn<QString>("name");

    QTest::newRow("override") << std::optional(u"family"_s) << std::optional(u"家族"_s) << u"家族"_s;
    QTest::newRow("summary") << std::optional(u"仕事"_s) << std::optional<QString>() << u"仕事"_s;
    QTest::newRow("neither: the id") << std::optional<QString>() << std::optional<QString>() << u"cal@example.com"_s;
    QTest::newRow("override without summary") << std::optional<QString>() << std::optional(u"私"_s) << u"私"_s;
}

void SidebarTest::shownName()
{
    QFETCH(std::optional<QString>, summary);
    QFETCH(std::optional<QString>, shownAs);
    QFETCH(QString, name);

    const CalendarInfo c = sidebarCalendar(u"cal@example.com"_s, summary, shownAs);
    QCOMPARE(CalendarToggleRow::shownName(c), name);
    // The help text names what a click would do, not the present state: a visible calendar offers
    // を隠す (hide), a hidden one を出す (show).
    QCOMPARE(CalendarToggleRow::helpText(c, true), name + u"を隠す"_s);
    QCOMPARE(CalendarToggleRow::helpText(c, false), name + u"を出す"_s);
}

void SidebarTest::squareColour_data()
{
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<QColor>("colour");

    // What the square falls back to when the calendar brings no usable colour.
    const QColor accent = OrbanaToolsDesign::accent();
    QTest::newRow("six digits") << std::optional(u"#42d692"_s) << QColor(0x42, 0xd6, 0x92);
    QTest::newRow("no colour") << std::optional<QString>() << accent;
    QTest::newRow("empty") << std::optional(u""_s) << accent;
    // QColor itself would read "#abc" and "red". The rows expect the accent instead, so the format
    // has to be checked before the text is given to QColor.
    QTest::newRow("three digits") << std::optional(u"#abc"_s) << accent;
    QTest::newRow("not hex") << std::optional(u"#12345g"_s) << accent;
    QTest::newRow("a name") << std::optional(u"red"_s) << accent;
}

void SidebarTest::squareColour()
{
    QFETCH(std::optional<QString>, hex);
    QFETCH(QColor, colour);

    const CalendarInfo c = sidebarCalendar(u"c"_s, u"名前"_s, std::nullopt, hex);
    // Compared as rgb() because QColor's own equality also depends on the colour model and the
    // finer precision it stores.
    QCOMPARE(CalendarToggleRow::colour(c).rgb(), colour.rgb());

    // Drawn: a shown row fills the square with it.
    OneRow one(c, true);
    const QImage image = renderOnBackground(one.list);
    const QRectF square = CalendarToggleRow::squareRect(one.row());
    // Three pixels in from the corner: inside the edge, yet away from the check mark in the
    // middle.
    QVERIFY(near(image.pixelColor(QPointF(square.left() + 3, square.top() + 3).toPoint()), colour));
}

void SidebarTest::rowLooksFollowVisibility()
{
    // The same colour as the calendar's "#fa573c" below.
    const QColor tint(0xfa, 0x57, 0x3c);
    const CalendarInfo c = sidebarCalendar(u"c"_s, u"家族"_s, std::nullopt, u"#fa573c"_s);
    OneRow one(c, true);
    CalendarToggleList& row = one.list;
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // The taller of the square (14) and a line of text, plus 10 pixels. With a line of 17 pixels
    // the row is 27 high, and the square starts at (27 - 14) / 2 = 6.5 from the top.
    QCOMPARE(row.rowHeight(), std::max(14, QFontMetrics(OrbanaToolsDesign::font(13)).height()) + 10);
    QCOMPARE(row.sizeHint().height(), row.rowHeight());
    QCOMPARE(CalendarToggleRow::squareRect(one.row()), QRectF(14, (row.rowHeight() - 14) / 2.0, 14, 14));

    // Shown: filled square with a check mark in the window colour, primary name.
    QCOMPARE(toolTipAt(&row, one.row().center()), u"家族を隠す"_s);
    QCOMPARE(CalendarToggleRow::nameColour(row.shown(0)), QColor(32, 38, 33));
    QImage image = renderOnBackground(row);
    const QRectF square = CalendarToggleRow::squareRect(one.row());
    const QPoint centre = square.center().toPoint();
    const QPoint inside = (square.topLeft() + QPointF(3, 3)).toPoint();
    QVERIFY(near(image.pixelColor(inside), tint));
    // The exact pixels of the mark depend on font-free drawing and smoothing, so any of the 49
    // points around the centre may match, within a tolerance of 20.
    bool check = false;
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy)
            check = check || near(image.pixelColor(centre + QPoint(dx, dy)), OrbanaToolsDesign::background(), 20);
    }
    QVERIFY(check);

    // Hidden: an outline around an empty square, muted name.
    row.setVisible(std::vector<bool>{false});
    // The state was changed on the list itself, without a click, and the tooltip and the name's
    // colour have to follow.
    QCOMPARE(toolTipAt(&row, one.row().center()), u"家族を出す"_s);
    QCOMPARE(CalendarToggleRow::nameColour(row.shown(0)), QColor(108, 115, 108));
    image = renderOnBackground(row);
    // Both the fill and the check mark are gone, so the two points show the window's colour.
    QVERIFY(near(image.pixelColor(inside), OrbanaToolsDesign::background()));
    QVERIFY(near(image.pixelColor(centre), OrbanaToolsDesign::background()));
    // On the left edge of the square, halfway down. A thin smoothed line blends with the
    // background, hence the wide tolerance of 60.
    const QPoint edge(int(square.left()), int(square.center().y()));
    QVERIFY(near(image.pixelColor(edge), tint, 60));

    // A name that looks like markup stays text in the tooltip.
    row.setCalendars({sidebarCalendar(u"x"_s, u"<b>太字</b>"_s)}, {true});
    const QString tip = toolTipAt(&row, one.row().center());
    QVERIFY(!tip.contains(u"<b>"_s));
    QVERIFY2(tip.contains(u"&lt;b&gt;太字&lt;/b&gt;を隠す"_s), qPrintable(tip));
}

// The rows come from the model's list of calendars, first as loaded and then after a reload that
// adds one calendar and drops another.
void SidebarTest::rowsFollowTheCalendarList()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    QCOMPARE(sidebar.width(), 248);
    QCOMPARE(sidebar.heading()->text(), u"カレンダー"_s);
    // The model's order, neither sorted nor filtered.
    QCOMPARE(names(sidebar), (QStringList{u"自分"_s, u"チーム"_s, u"日本の祝日"_s}));
    CalendarToggleList* list = sidebar.calendarList();
    // Two calendars start shown and one hidden, so the flags are checked both ways and against the
    // right rows.
    QCOMPARE(list->shown(rowOf(sidebar, ModelTestBed::Primary)), true);
    QCOMPARE(list->shown(rowOf(sidebar, ModelTestBed::Team)), true);
    QCOMPARE(list->shown(rowOf(sidebar, ModelTestBed::Holidays)), false);
    QCOMPARE(list->toolTipOf(rowOf(sidebar, ModelTestBed::Holidays)), u"日本の祝日を出す"_s);

    // A refreshed list with another calendar and a new name builds the rows afresh.
    bed.google.calendar().addCalendar({{u"id"_s, u"a@example.com"_s}, {u"summary"_s, u"追加"_s}});
    // Both changes are made on the fake server; the sidebar hears of them through the reload that
    // follows.
    bed.google.calendar().removeCalendar(ModelTestBed::Team);
    bed.reload(true, false);
    QCOMPARE(names(sidebar), (QStringList{u"自分"_s, u"日本の祝日"_s, u"追加"_s}));
    // The rows sit between the heading and the end of the column, in order.
    QCOMPARE(list->parentWidget(), sidebar.widget());
    sidebar.resize(Sidebar::Width, 700);
    showAndWait(sidebar);
    // QRect::bottom() is the last row of pixels inside, so parts that touch without overlapping
    // still pass.
    QVERIFY(sidebar.heading()->geometry().bottom() < list->y());
    QVERIFY(sidebar.miniMonth()->geometry().bottom() < sidebar.heading()->y());
    // Three rows again after one calendar came and one went: the list's height follows the new
    // count.
    QCOMPARE(list->height(), 3 * list->rowHeight());
    for (qsizetype i = 1; i < list->count(); ++i)
        QVERIFY(list->rowRect(i - 1).bottom() < list->rowRect(i).top());
    // A row takes the full width, so a click beside the name counts as well.
    QCOMPARE(list->rowRect(0).width(), sidebar.viewport()->width());
}

void SidebarTest::emptyListShowsTheMonthAndTheHeading()
{
    // Signed out, so the model has no calendars to give.
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    QCOMPARE(sidebar.calendarList()->count(), 0);
    QVERIFY(sidebar.miniMonth()->isVisible());
    QVERIFY(sidebar.heading()->isVisible());
    // An empty list takes no room, not even that of one row.
    QCOMPARE(sidebar.calendarList()->height(), 0);
    // The small month works without a sign-in too.
    QCOMPARE(sidebar.miniMonth()->grid().monthStart, QDate(2026, 12, 1));
}

void SidebarTest::clickingARowTogglesAndPersists()
{
    ModelTestBed bed;
    // Added before the model is made, so the event is in the first load and its disappearance
    // later can be put down to the click.
    bed.addTimed(ModelTestBed::Team, u"チーム会議"_s, at(wednesday, 13), at(wednesday, 14));
    CalendarModel& model = bed.makeModel();
    QVERIFY(ModelTestBed::titles(model.weekEvents()).contains(u"チーム会議"_s));
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);

    CalendarToggleList* list = sidebar.calendarList();
    clickRow(sidebar, ModelTestBed::Team);
    // The model has the new state as soon as the click returns; the week's events are looked at
    // after settle().
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), false);
    const qsizetype row = rowOf(sidebar, ModelTestBed::Team);
    QCOMPARE(list->shown(row), false);
    QCOMPARE(toolTipAt(list, list->rowRect(row).center()), u"チームを出す"_s);
    bed.settle();
    QVERIFY(!ModelTestBed::titles(model.weekEvents()).contains(u"チーム会議"_s));

    // Stored under "calendarVisibility": a restarted model reads it back.
    UserDefaults::standard().reload();
    const auto stored = UserDefaults::standard().object(u"calendarVisibility"_s);
    QVERIFY(stored);
    // toBool(true) reads a missing or non-boolean entry as true, so this passes only if false was
    // really stored.
    QCOMPARE(stored->value(ModelTestBed::Team).toBool(true), false);
    {
        // A second model that has loaded no calendars here: its answer can come from the stored
        // choice alone.
        CalendarModel restarted(bed.clock);
        CalendarInfo team = infoOf(model, ModelTestBed::Team);
        QCOMPARE(restarted.isVisible(team), false);
    }

    // A click on a hidden calendar's row shows it; a second click hides it
    // again: back where it began.
    clickRow(sidebar, ModelTestBed::Holidays);
    // The other direction, from hidden to shown, which also stores a choice for a calendar the
    // user had not touched before.
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), true);
    QCOMPARE(list->toolTipOf(rowOf(sidebar, ModelTestBed::Holidays)), u"日本の祝日を隠す"_s);
    clickRow(sidebar, ModelTestBed::Holidays);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), false);

    clickRow(sidebar, ModelTestBed::Team);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), true);
    bed.settle();
    QVERIFY(ModelTestBed::titles(model.weekEvents()).contains(u"チーム会議"_s));
    QCOMPARE(list->shown(row), true);
    // Still the same list object: toggling updates the rows in place, which leaves focus and
    // scroll position alone.
    QCOMPARE(sidebar.calendarList(), list);

    // A press on one row and a release on another clicks neither.
    const QPoint team = list->rowRect(rowOf(sidebar, ModelTestBed::Team)).center();
    const QPoint holidays = list->rowRect(rowOf(sidebar, ModelTestBed::Holidays)).center();
    // Both positions lie in the same widget, so Qt delivers the release to the list. The list
    // itself has to compare the row pressed with the row released.
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, team);
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, holidays);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), true);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), false);
}

void SidebarTest::aClickAsksTheModelAfresh()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    CalendarToggleList* list = sidebar.calendarList();
    const qsizetype row = rowOf(sidebar, ModelTestBed::Team);
    QCOMPARE(list->shown(row), true);

    // Hidden elsewhere without the sidebar hearing of it: the row still
    // shows the old state, and a click flips the current one.
    {
        // Blocks the model's signals for this scope only. It has to end before the click, or the
        // sidebar would miss that change too.
        const QSignalBlocker quiet(&model);
        model.setVisible(infoOf(model, ModelTestBed::Team), false);
    }
    QCOMPARE(list->shown(row), true);
    clickRow(sidebar, ModelTestBed::Team);
    // The row says shown, the model says hidden. Turning the row's own state round would hide the
    // calendar again; asking the model gives false, and the click makes it true, so the two agree
    // again.
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), true);
    QCOMPARE(list->shown(row), true);
    bed.settle();
}

// Works both ways: a click on a day moves the model's week, and a move of the model turns the
// small month.
void SidebarTest::jumpingByTheSmallMonthMovesTheWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    MiniMonth* mini = sidebar.miniMonth();
    QCOMPARE(mini->width(), sidebar.viewport()->width());

    // From December 2026 to January 2027, so that the clicked day belongs to the month on show.
    QTest::mouseClick(mini->nextButton(), Qt::LeftButton);
    const QDate day(2027, 1, 20);
    QTest::mouseClick(mini, Qt::LeftButton, Qt::NoModifier, mini->cellRect(day).center());
    QCOMPARE(model.anchor(), day.startOfDay());
    // 20 January 2027 is a Wednesday, and its week begins on Sunday the 17th.
    QCOMPARE(model.weekRange().start, QDate(2027, 1, 17).startOfDay());
    bed.settle();
    // The jump has to fetch the new week's events, not merely move the view.
    QVERIFY(!bed.eventRequests(QDate(2027, 1, 17).startOfDay()).isEmpty());

    // The toolbar's next week: the small month follows.
    mini->leaf(5);
    model.move(2);
    QCOMPARE(mini->grid().monthStart, QDate(2027, 2, 1));
    bed.settle();
}

void SidebarTest::manyCalendarsScrollTheWholeColumn()
{
    ModelTestBed bed;
    addCalendars(bed, 30);
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 500);
    showAndWait(sidebar);
    CalendarToggleList* list = sidebar.calendarList();
    // The 30 added here and the bed's three.
    QCOMPARE(list->count(), 33);
    // A scroll bar has to fit inside the column's fixed width, not widen it.
    QCOMPARE(sidebar.width(), 248);
    QVERIFY(sidebar.verticalScrollBar()->maximum() > 0);
    // The small month and the heading scroll with the rows.
    QCOMPARE(sidebar.miniMonth()->parentWidget(), sidebar.widget());
    QCOMPARE(sidebar.heading()->parentWidget(), sidebar.widget());
    sidebar.verticalScrollBar()->setValue(sidebar.verticalScrollBar()->maximum());
    // Above the sidebar's top edge, so the small month has moved with the rows and is not pinned.
    QVERIFY(sidebar.miniMonth()->mapTo(&sidebar, QPoint()).y() < 0);
    // The column ends 12 pixels below the last row.
    QCOMPARE(sidebar.widget()->height() - (list->y() + list->rowRect(32).bottom()) - 1, 12);
    // Nothing scrolls sideways.
    QVERIFY(sidebar.widget()->width() <= sidebar.viewport()->width());
}

// The list is a single stop for Tab and keeps its own current row, which the arrows move and Space
// or Return clicks.
void SidebarTest::theKeyboardWalksTheRows()
{
    ModelTestBed bed;
    addCalendars(bed, 30);
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 500);
    sidebar.show();
    // Keyboard focus needs an active window; being exposed is not enough.
    QApplication::setActiveWindow(&sidebar);
    QVERIFY(QTest::qWaitForWindowActive(&sidebar));
    CalendarToggleList* list = sidebar.calendarList();

    // Tab reaches the rows after the small month's controls: one stop.
    for (int i = 0; i < 12 && QApplication::focusWidget() != list; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &sidebar, Qt::Key_Tab);
    // The loop gives up after 12 presses, so a list that Tab cannot reach fails here instead of
    // hanging the test.
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->current(), 0);
    QVERIFY(FocusRing::shown(list));

    // The arrows move the keyboard's row; Space and Return click it.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    // Three down and one up from row 0 is row 2, the bed's holidays.
    QCOMPARE(list->current(), 2);
    QCOMPARE(list->calendar(2).id, ModelTestBed::Holidays);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), true);
    QVERIFY(list->shown(2));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), false);
    // Toggling with the keyboard leaves the current row where it was.
    QCOMPARE(list->current(), 2);

    // Down to the last row: the column scrolls it into sight.
    QCOMPARE(sidebar.verticalScrollBar()->value(), 0);
    // Thirty presses would do from row 2 to row 32. The ten beyond that must stay on the last row
    // and not wrap round to the first.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->current(), 32);
    // The row's place seen from the viewport. It has to lie inside completely; a row half in sight
    // would fail.
    const QRect last(list->mapTo(sidebar.viewport(), list->rowRect(32).topLeft()), list->rowRect(32).size());
    QVERIFY(sidebar.viewport()->rect().contains(last));
    QTest::keyClick(list, Qt::Key_Space);
    // The calendar was hidden until now, so Space on the row just scrolled to reached the right
    // one.
    QCOMPARE(model.isVisible(infoOf(model, u"c29@example.com"_s)), true);

    // Tab goes on past the rows; Shift+Tab comes back to the same row.
    QTest::keyClick(list, Qt::Key_Tab);
    // One press leaves the list from any row, however many calendars there are.
    QVERIFY(QApplication::focusWidget() != list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), list);
    // The list remembers its row while the focus is elsewhere.
    QCOMPARE(list->current(), 32);
    bed.settle();
}

// With thousands of calendars the rows must stay mere drawing within one widget, yet scroll,
// hit-test and toggle as in a short list.
void SidebarTest::aLongListIsDrawnNotBuilt()
{
    ModelTestBed bed;
    constexpr int extra = 5000;
    // Each seventh name, from i = 0 on, has 3000 characters after its number and the others 8, so
    // some are far too wide for the column.
    for (int i = 0; i < extra; ++i)
        bed.google.calendar().addCalendar({{u"id"_s, u"c%1@example.com"_s.arg(i)},
                                           {u"summary"_s, u"予定 %1 "_s.arg(i) + QString(i % 7 ? 8 : 3000, u'長')}});
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    CalendarToggleList* list = sidebar.calendarList();
    QCOMPARE(list->count(), extra + 3);
    // No widget per calendar: the column holds the same few as for three.
    QVERIFY2(sidebar.widget()->findChildren<QWidget*>().size() < 40,
             qPrintable(QString::number(sidebar.widget()->findChildren<QWidget*>().size())));
    // One widget holds the full height. At 27 pixels a row, 5003 rows make 135081, well under the
    // 16777215 pixels Qt allows a widget.
    QCOMPARE(list->height(), (extra + 3) * list->rowHeight());
    QCOMPARE(sidebar.widget()->height() - (list->y() + list->height()), 12);

    // Scrolled to the end, the last calendar is drawn there and clicks.
    sidebar.verticalScrollBar()->setValue(sidebar.verticalScrollBar()->maximum());
    const qsizetype last = list->count() - 1;
    // From here on this name hides the at() helper that makes times.
    const QPoint at = list->rowRect(last).center();
    QVERIFY(sidebar.viewport()->rect().contains(list->mapTo(sidebar.viewport(), at)));
    // rowAt() has to undo rowRect() even at the far end, since the click below depends on it.
    QCOMPARE(list->rowAt(at), last);
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
    // The added calendars start hidden, so one click shows this one.
    QCOMPARE(model.isVisible(list->calendar(last)), true);
    QVERIFY(list->shown(last));
    // A long name is cut to the row: the row is no wider than the column.
    QVERIFY(sidebar.widget()->width() <= sidebar.viewport()->width());
    bed.settle();
}

// The sidebar paints no background of its own, so whatever the window's colour is shows between
// its parts.
void SidebarTest::theWindowShowsThrough()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    // Light comes last, which leaves the shared appearance as initTestCase() set it.
    for (const auto mode : {OrbanaAppearance::Mode::Dark, OrbanaAppearance::Mode::Light}) {
        OrbanaAppearance::instance()->setForced(mode);
        // Drawn anew for each mode, and background() is asked again too, because the colour
        // changes with the mode.
        const QImage image = renderOnBackground(sidebar);
        // Below the last row and in the small month's margin: the window's own colour.
        QVERIFY(near(image.pixelColor(4, 590), OrbanaToolsDesign::background(), 1));
        QVERIFY(near(image.pixelColor(4, 4), OrbanaToolsDesign::background(), 1));
    }
}

// As the Q_OBJECT class is defined in this source file, its moc output has to be included at the
// end.
TESSALY_TEST_MAIN(SidebarTest)

#include "SidebarTest.moc"
