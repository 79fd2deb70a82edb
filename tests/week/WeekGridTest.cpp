#include "design/OrbanaAppearance.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "support/AccessibleTree.h"
#include "support/Pixels.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/AllDayBand.h"
#include "week/DueBand.h"
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/TimeChip.h"
#include "week/WeekGrid.h"
#include "week/WeekHeader.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The bed's week: Sunday 6 to Saturday 12 December 2026, today Wednesday 9
// at 9:00 (Asia/Tokyo).
const QDate gridSunday = thisSunday();

QString marker(const QDate& day)
{
    return u"直すこと\n\n<!-- tessaly-due: "_s + day.toString(Qt::ISODate) + u" -->"_s;
}

// Both models against the fakes, and the grid at the default window size.
struct World {
    ModelTestBed bed;
    FakeGitHub github;
    std::unique_ptr<GitHubModel> githubModel;
    std::unique_ptr<WeekGrid> grid;

    World() = default;

    // Starts the models (GitHub signed in when `gitHub`) and shows the grid.
    bool start(bool gitHub = true, int width = 1180, int height = 700)
    {
        if (!bed.listening() || !github.listen())
            return false;
        github.useForApp();
        if (gitHub)
            Keychain::write(GitHubAuth::tokenAccount, github.token);
        bed.makeModel();
        githubModel = std::make_unique<GitHubModel>(bed.clock);
        if (!waitUntil([&] { return !githubModel->loading(); }))
            return false;
        grid = std::make_unique<WeekGrid>(*bed.model, *githubModel);
        grid->setReduceMotion(true);
        grid->resize(width, height);
        grid->show();
        return QTest::qWaitForWindowExposed(grid.get());
    }

    ~World()
    {
        grid.reset();
        githubModel.reset();
    }

    CalendarModel& model() { return *bed.model; }
    HourArea& hours() { return *grid->hourArea(); }
    int dayIndex(const QDate& date) const { return int(gridSunday.daysTo(date)); }

    const CalendarEvent* event(const QString& title)
    {
        for (const CalendarEvent& e : model().weekEvents())
            if (e.title == title)
                return &e;
        return nullptr;
    }

    // A point of the hour area at a time of day in the column of `date`.
    QPoint hourPoint(const QDate& date, double hours, double dx = -1)
    {
        const QRectF column = this->hours().columnRect(dayIndex(date));
        return QPointF(column.left() + (dx < 0 ? column.width() / 2 : dx), column.top() + hours * 52).toPoint();
    }
};

QStringList dueLabels(const DueBand& band, int day)
{
    QStringList out;
    for (const DueChip* chip : band.chips(day))
        out << chip->deadline().label();
    return out;
}

} // namespace

class WeekGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void columnsLineUpUnderTitlesAndBands();
    void columnWidth_data();
    void columnWidth();
    void opensScrolledToSeven();
    void eventsGoToColumnsOrBand();
    void redDays_data();
    void redDays();
    void titleClickShowsThatWeek();
    void clickOnEmptySpaceDeselectsUnlessDraft();
    void doubleClickAndDragCreateThroughTheModel();
    void newEventPreviewFollowsTheEditor();
    void blockDragMovesTheEvent();
    void allDayChipDragMovesByWholeDays_data();
    void allDayChipDragMovesByWholeDays();
    void readOnlyChipStaysPut();
    void dueBand();
    void dueOverflowIsToldWithoutFlags();
    void dueBandFollowsWeekSteps();
    void dueBandNeedsGitHub();
    void nowFollowsTheClock();
};

void WeekGridTest::columnsLineUpUnderTitlesAndBands()
{
    World w;
    w.bed.addAllDay(ModelTestBed::Primary, u"合宿"_s, gridSunday.addDays(1), gridSunday.addDays(3));
    w.bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    w.github.addRepo(u"acme/widgets"_s);
    w.github.addIssue(u"acme/widgets"_s, u"直す"_s, marker(wednesday));
    QVERIFY(w.start());
    QVERIFY(w.grid->dueBand()->isVisible());
    QVERIFY(w.grid->allDayBand()->isVisible());

    const qreal viewport = w.grid->scrollArea()->viewport()->width();
    QCOMPARE(w.grid->columnWidth(), (viewport - 56) / 7);
    QCOMPARE(w.grid->header()->columnWidth(), w.grid->columnWidth());
    QCOMPARE(w.grid->allDayBand()->columnWidth(), w.grid->columnWidth());
    QCOMPARE(w.grid->dueBand()->columnWidth(), w.grid->columnWidth());

    // Title cells, band chips and day columns share their left edges.
    const QWidget* grid = w.grid.get();
    for (int d = 0; d < 7; ++d) {
        const qreal title = w.grid->header()->mapTo(grid, QPoint()).x() + w.grid->header()->cellRect(d).left();
        const qreal column = w.hours().mapTo(grid, QPoint()).x() + w.hours().columnRect(d).left();
        QCOMPARE(title, column);
    }
    const auto chip = w.grid->allDayBand()->chipRect(1, w.event(u"合宿"_s)->id);
    QVERIFY(chip);
    QCOMPARE(chip->left(), w.hours().columnRect(1).left() + 5);
    QCOMPARE(chip->width(), w.grid->columnWidth() - 10);
    const QList<DueChip*> dues = w.grid->dueBand()->chips(w.dayIndex(wednesday));
    QCOMPARE(dues.size(), 1);
    QCOMPARE(dues[0]->x(), qRound(w.hours().columnRect(3).left() + 5));
    // Top to bottom: titles, due band, all-day band, hours.
    QVERIFY(w.grid->header()->geometry().bottom() < w.grid->dueBand()->geometry().top());
    QVERIFY(w.grid->dueBand()->geometry().bottom() < w.grid->allDayBand()->geometry().top());
    QVERIFY(w.grid->allDayBand()->geometry().bottom() < w.grid->scrollArea()->geometry().top());
}

void WeekGridTest::columnWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("default window") << 1180;
    QTest::newRow("narrow") << 420;
}

void WeekGridTest::columnWidth()
{
    QFETCH(int, width);
    World w;
    QVERIFY(w.start(false, width));
    const qreal viewport = w.grid->scrollArea()->viewport()->width();
    QCOMPARE(w.grid->columnWidth(), std::max((viewport - 56) / 7, 40.0));
    QCOMPARE(HourArea::columnWidth(1180), (1180 - 56) / 7.0);
    QCOMPARE(HourArea::columnWidth(300), 40.0);
    // The grid never gets narrower than seven smallest columns and the
    // scroll bar, so no column hides under the scroll bar.
    QVERIFY(w.grid->minimumSizeHint().width() >= 56 + 7 * 40);
    w.grid->resize(200, 700);
    QTest::qWait(10);
    QVERIFY(w.grid->width() >= w.grid->minimumSizeHint().width());
    QCOMPARE(w.grid->columnWidth(), 40.0);
    QVERIFY(w.grid->scrollArea()->viewport()->width() >= w.hours().width());
}

void WeekGridTest::opensScrolledToSeven()
{
    World w;
    QVERIFY(w.start(false));
    QScrollBar* bar = w.grid->scrollArea()->verticalScrollBar();
    QTRY_COMPARE(bar->value(), 7 * 52);
    // The line of 7:00 lies 8 pixels below the top, as 0:00 lies below the
    // top of the hours; earlier hours are above.
    const QPoint seven = w.hours().mapTo(w.grid->scrollArea()->viewport(), QPoint(0, int(HourArea::hourY(7))));
    QCOMPARE(seven.y(), 8);

    // The label "7:00", across its line, is drawn whole: the gutter's top
    // row is bare, and the label's ink lies below it.
    QWidget* viewport = w.grid->scrollArea()->viewport();
    const QImage shown = viewport->grab().toImage();
    const QColor background = OrbanaToolsDesign::background();
    const auto inkInRow = [&](int y) {
        for (int x = 0; x < 48; ++x)
            if (!near(shown.pixelColor(x, y), background, 24))
                return true;
        return false;
    };
    QVERIFY(!inkInRow(0));
    bool label = false;
    for (int y = 1; y < 20; ++y)
        label = label || inkInRow(y);
    QVERIFY(label);

    // Another week while the grid stays on screen keeps the position.
    bar->setValue(100);
    w.model().move(1);
    QTest::qWait(20);
    QCOMPARE(bar->value(), 100);

    // Shown again (the calendar tab comes back): 7:00 again.
    w.grid->hide();
    w.grid->show();
    QTRY_COMPARE(bar->value(), 7 * 52);
}

void WeekGridTest::eventsGoToColumnsOrBand()
{
    World w;
    w.bed.addTimed(ModelTestBed::Primary, u"夜勤"_s, at(wednesday, 23), at(wednesday.addDays(1), 1));
    w.bed.addTimed(ModelTestBed::Primary, u"丸一日"_s, at(wednesday.addDays(-1), 9), at(wednesday, 9));
    w.bed.addTimed(ModelTestBed::Primary, u"25時間"_s, at(wednesday.addDays(1), 9), at(wednesday.addDays(2), 10));
    w.bed.addAllDay(ModelTestBed::Primary, u"休み"_s, gridSunday.addDays(1), gridSunday.addDays(2));
    QVERIFY(w.start(false));

    const auto titles = [](const QList<CalendarEvent>& events) { return ModelTestBed::titles(events); };
    const QList<HourArea::Day>& columns = w.hours().days();
    QCOMPARE(columns.size(), 7);
    for (int d = 0; d < 7; ++d)
        QCOMPARE(columns[d].start, QDateTime(gridSunday.addDays(d), QTime(0, 0)));
    // Across midnight and under 24 hours: both days' columns.
    QCOMPARE(titles(columns[3].events), QStringList{u"夜勤"_s});
    QCOMPARE(titles(columns[4].events), QStringList{u"夜勤"_s});
    for (int d : {0, 1, 2, 5, 6})
        QVERIFY2(columns[d].events.isEmpty(), qPrintable(titles(columns[d].events).join(u',')));

    // 24 hours or more, and all-day: the band, on every day they overlap.
    const QList<AllDayBand::Day>& band = w.grid->allDayBand()->days();
    QCOMPARE(titles(band[1].events), QStringList{u"休み"_s});
    QCOMPARE(titles(band[2].events), QStringList{u"丸一日"_s});
    QCOMPARE(titles(band[3].events), QStringList{u"丸一日"_s});
    QCOMPARE(titles(band[4].events), QStringList{u"25時間"_s});
    QCOMPARE(titles(band[5].events), QStringList{u"25時間"_s});
    QVERIFY(band[0].events.isEmpty() && band[6].events.isEmpty());
    QVERIFY(w.grid->allDayBand()->isVisible());

    // A week without such events has no band.
    w.model().move(1);
    QTRY_VERIFY(!w.model().loading());
    w.bed.settle();
    QVERIFY(!w.grid->allDayBand()->isVisible());
}

void WeekGridTest::redDays_data()
{
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<bool>("showHolidays");
    QTest::addColumn<QList<bool>>("red"); // in column order

    const bool o = false;
    const bool x = true;
    QTest::newRow("Sunday first, holidays hidden") << 1 << false << QList<bool>{x, o, o, o, o, o, o};
    QTest::newRow("Sunday first, holidays shown") << 1 << true << QList<bool>{x, o, o, o, o, o, x};
    QTest::newRow("Monday first: Sunday last and red") << 2 << true << QList<bool>{o, o, o, o, o, x, x};
}

void WeekGridTest::redDays()
{
    QFETCH(int, weekStart);
    QFETCH(bool, showHolidays);
    QFETCH(QList<bool>, red);
    World w;
    // A holiday on the Saturday of the week (12 December).
    w.bed.addAllDay(ModelTestBed::Holidays, u"祝日"_s, gridSunday.addDays(6), gridSunday.addDays(7));
    QVERIFY(w.start(false));
    if (showHolidays) {
        for (const CalendarInfo& c : w.model().calendars())
            if (c.id == ModelTestBed::Holidays)
                w.model().setVisible(c, true);
    }
    w.model().setWeekStart(weekStart);
    w.bed.settle();
    QTRY_VERIFY(!w.model().loading());

    const QList<WeekHeader::Title>& titles = w.grid->header()->titles();
    QCOMPARE(titles.size(), 7);
    QList<bool> got;
    for (const WeekHeader::Title& t : titles) {
        got << t.red;
        QCOMPARE(t.red, w.grid->isRedDay(t.day));
    }
    QCOMPARE(got, red);
    // Today (Wednesday) has the lozenge, whatever the first day.
    QVERIFY(w.grid->header()->todayLozenge());
    for (const WeekHeader::Title& t : titles)
        QCOMPARE(t.today, t.day.date() == wednesday);
}

void WeekGridTest::titleClickShowsThatWeek()
{
    World w;
    QVERIFY(w.start(false));
    WeekHeader* header = w.grid->header();
    // Empty space low in Friday's cell.
    const QRectF cell = header->cellRect(5);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPointF(cell.right() - 4, cell.bottom() - 3).toPoint());
    QCOMPARE(w.model().anchor().date(), gridSunday.addDays(5));
}

void WeekGridTest::clickOnEmptySpaceDeselectsUnlessDraft()
{
    World w;
    w.bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    QVERIFY(w.start(false));
    QScrollArea* scroll = w.grid->scrollArea();
    scroll->verticalScrollBar()->setValue(8 + 9 * 52);
    QWidget* area = &w.hours();

    // A click on a block selects it, on empty space deselects.
    QTest::mouseClick(area, Qt::LeftButton, {}, w.hourPoint(wednesday, 10.5));
    QVERIFY(w.model().selected() && w.model().selected()->event());
    QCOMPARE(w.model().selected()->event()->title, u"定例"_s);
    QTest::mouseClick(area, Qt::LeftButton, {}, w.hourPoint(wednesday, 14));
    QVERIFY(!w.model().selected());

    // While a new event's draft is open, the selection stays.
    w.model().newEvent(at(wednesday, 15), at(wednesday, 16));
    QVERIFY(w.model().draft());
    w.model().setSelected(Selected(*w.event(u"定例"_s)));
    QTest::mouseClick(area, Qt::LeftButton, {}, w.hourPoint(wednesday, 14));
    QVERIFY(w.model().selected());
    // The draft is previewed in its day.
    QVERIFY(w.hours().previewFrame(w.dayIndex(wednesday)));
}

void WeekGridTest::doubleClickAndDragCreateThroughTheModel()
{
    World w;
    QVERIFY(w.start(false));
    QWidget* area = &w.hours();
    // Double-click at 9:07 on Thursday: 9:00 to 10:00.
    const QPoint pos = w.hourPoint(wednesday.addDays(1), 9 + 7 / 60.0);
    QTest::mouseClick(area, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(area, Qt::LeftButton, {}, pos);
    QVERIFY(w.model().draft());
    QCOMPARE(w.model().draft()->start, at(wednesday.addDays(1), 9).toUTC());
    QCOMPARE(w.model().draft()->end, at(wednesday.addDays(1), 10).toUTC());
    w.model().setDraft(std::nullopt);

    // Dragging on empty space on Friday from 13:07 to 14:20: 13:00 to 14:15.
    const QPoint from = w.hourPoint(wednesday.addDays(2), 13 + 7 / 60.0);
    const QPoint to = w.hourPoint(wednesday.addDays(2), 14 + 20 / 60.0);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(area, from + (to - from) * i / 4);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    QVERIFY(w.model().draft());
    QCOMPARE(w.model().draft()->start, at(wednesday.addDays(2), 13).toUTC());
    QCOMPARE(w.model().draft()->end, at(wednesday.addDays(2), 14, 15).toUTC());
}

void WeekGridTest::newEventPreviewFollowsTheEditor()
{
    World w;
    QVERIFY(w.start(false));
    w.grid->scrollArea()->verticalScrollBar()->setValue(8 + 9 * 52);
    const int day = w.dayIndex(wednesday);
    w.model().newEvent(at(wednesday, 15), at(wednesday, 16));
    EventEditor editor(w.model());
    editor.resize(320, 700);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const std::optional<QRectF> first = w.hours().previewFrame(day);
    QVERIFY(first);

    // The title as it is typed.
    editor.titleField()->setFocus();
    commitText(editor.titleField(), u"企画"_s);
    QTRY_VERIFY(w.hours().previewRows(day) && w.hours().previewRows(day)->join(u' ').contains(u"企画"_s));

    // The times as they are picked: 17:00 keeps the hour's length.
    Q_EMIT editor.whenPicker()->startTimeChip()->picked(at(wednesday, 17));
    QTRY_VERIFY(w.hours().previewFrame(day) && w.hours().previewFrame(day)->top() > first->top());
    const QRectF moved = *w.hours().previewFrame(day);
    QCOMPARE(moved.top() - first->top(), 2 * 52.0);
    QCOMPARE(moved.height(), first->height());
    Q_EMIT editor.whenPicker()->endTimeChip()->picked(at(wednesday, 19));
    QTRY_COMPARE(w.hours().previewFrame(day)->height(), first->height() + 52.0);

    // Nothing reached Google before the save.
    QVERIFY(w.bed.google.calendar().events(ModelTestBed::Primary).isEmpty());
    // The same editor stays on the pass.
    QCOMPARE(w.model().draft()->title, u"企画"_s);
    QCOMPARE(editor.titleField()->text(), u"企画"_s);
}

void WeekGridTest::blockDragMovesTheEvent()
{
    World w;
    w.bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    QVERIFY(w.start(false));
    QWidget* area = &w.hours();
    const QPoint from = w.hourPoint(wednesday, 10.5);
    // 26 pixels down (half an hour) and one column to the right.
    const QPoint to = from + QPointF(w.grid->columnWidth(), 26).toPoint();
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(area, from + (to - from) * i / 4);
    QVERIFY(w.hours().drag());
    QCOMPARE(w.hours().drag()->minutes, 30);
    QCOMPARE(w.hours().drag()->days, 1);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    QVERIFY(!w.hours().drag());

    // The model moved it at once (the request follows after its pause).
    const CalendarEvent* moved = w.event(u"定例"_s);
    QVERIFY(moved);
    QCOMPARE(moved->start, at(wednesday.addDays(1), 10, 30).toUTC());
    QCOMPARE(moved->end, at(wednesday.addDays(1), 11, 30).toUTC());
    QVERIFY(w.model().selected() && w.model().selected()->event());
    QCOMPARE(w.model().selected()->event()->id, moved->id);
    // Drawn in Thursday's column now.
    QVERIFY(w.hours().blockFrame(w.dayIndex(wednesday.addDays(1)), moved->id));
    QVERIFY(!w.hours().blockFrame(w.dayIndex(wednesday), moved->id));
}

void WeekGridTest::allDayChipDragMovesByWholeDays_data()
{
    QTest::addColumn<double>("columns"); // drag distance in column widths
    QTest::addColumn<int>("days");
    QTest::newRow("1.5 columns right: 2 days later") << 1.5 << 2;
    QTest::newRow("1.5 columns left: 2 days earlier") << -1.5 << -2;
    QTest::newRow("0.4 columns: nothing") << 0.4 << 0;
}

void WeekGridTest::allDayChipDragMovesByWholeDays()
{
    QFETCH(double, columns);
    QFETCH(int, days);
    World w;
    // Three days, Tuesday to Thursday.
    w.bed.addAllDay(ModelTestBed::Primary, u"合宿"_s, gridSunday.addDays(2), gridSunday.addDays(5));
    QVERIFY(w.start(false));
    AllDayBand* band = w.grid->allDayBand();
    const QString id = w.event(u"合宿"_s)->id;
    const qreal cw = w.grid->columnWidth();
    const QRectF chip = *band->chipRect(3, id);
    const QPoint from = chip.center().toPoint();
    const QPoint to = from + QPoint(qRound(columns * cw), 3);

    QTest::mousePress(band, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(band, from + (to - from) * i / 4);
    QVERIFY(band->bandDrag());
    QCOMPARE(band->bandDrag()->days, days);
    // All three chips slide together, sideways only.
    for (int d = 2; d <= 4; ++d) {
        const QRectF shown = *band->chipRect(d, id);
        QCOMPARE(shown.left(), w.hours().columnRect(d).left() + 5 + days * cw);
        QCOMPARE(shown.top(), 5.0);
    }
    QTest::mouseRelease(band, Qt::LeftButton, {}, to);
    QVERIFY(!band->bandDrag());

    const CalendarEvent* e = w.event(u"合宿"_s);
    QVERIFY(e);
    QCOMPARE(e->start.toLocalTime().date(), gridSunday.addDays(2 + days));
    QCOMPARE(e->end.toLocalTime().date(), gridSunday.addDays(5 + days));
    // A drop in place changes nothing, not even the selection.
    QCOMPARE(w.model().selected().has_value(), days != 0);

    // A click selects the event and rings all its chips.
    QTest::mouseClick(band, Qt::LeftButton, {}, band->chipRect(2 + days, id)->center().toPoint());
    QVERIFY(w.model().selected() && w.model().selected()->event());
    QCOMPARE(w.model().selected()->event()->id, id);
}

void WeekGridTest::readOnlyChipStaysPut()
{
    World w;
    w.bed.addAllDay(ModelTestBed::Holidays, u"祝日"_s, gridSunday.addDays(1), gridSunday.addDays(2));
    QVERIFY(w.start(false));
    for (const CalendarInfo& c : w.model().calendars())
        if (c.id == ModelTestBed::Holidays)
            w.model().setVisible(c, true);
    w.bed.settle();
    QTRY_VERIFY(w.event(u"祝日"_s));
    AllDayBand* band = w.grid->allDayBand();
    const QString id = w.event(u"祝日"_s)->id;
    const QRectF before = *band->chipRect(1, id);
    const QPoint from = before.center().toPoint();
    const QPoint to = from + QPoint(qRound(2 * w.grid->columnWidth()), 0);
    QTest::mousePress(band, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(band, from + (to - from) * i / 4);
    QVERIFY(!band->bandDrag());
    QCOMPARE(*band->chipRect(1, id), before);
    QTest::mouseRelease(band, Qt::LeftButton, {}, to);
    QVERIFY(!w.model().selected());
    QCOMPARE(w.event(u"祝日"_s)->start.toLocalTime().date(), gridSunday.addDays(1));
}

void WeekGridTest::dueBand()
{
    World w;
    w.github.addRepo(u"acme/widgets"_s);
    // Yesterday: overdue. Thursday: five items. Friday: exactly four.
    w.github.addIssue(u"acme/widgets"_s, u"昨日まで"_s, marker(wednesday.addDays(-1)));
    for (int i = 0; i < 5; ++i)
        w.github.addIssue(u"acme/widgets"_s, u"木曜 %1"_s.arg(i), marker(wednesday.addDays(1)));
    for (int i = 0; i < 4; ++i)
        w.github.addIssue(u"acme/widgets"_s, u"金曜 %1"_s.arg(i), marker(wednesday.addDays(2)));
    QVERIFY(w.start(true));
    QCOMPARE(w.githubModel->phase(), GitHubModel::Phase::Ready);
    DueBand* band = w.grid->dueBand();
    QVERIFY(band->isVisible());

    // The overdue item in its own day and again first in today's cell.
    QCOMPARE(dueLabels(*band, w.dayIndex(wednesday.addDays(-1))), QStringList{u"widgets#1"_s});
    QCOMPARE(dueLabels(*band, w.dayIndex(wednesday)), QStringList{u"widgets#1"_s});
    QVERIFY(!band->overflow(w.dayIndex(wednesday)));

    // Five items: four chips and "ほか1件" naming the fifth.
    const int thursday = w.dayIndex(wednesday.addDays(1));
    QCOMPARE(band->chips(thursday).size(), 4);
    QVERIFY(band->overflow(thursday));
    QCOMPARE(band->overflow(thursday)->text(), u"ほか1件"_s);
    QCOMPARE(DueBand::hiddenItemsText(w.githubModel->dues(QDateTime(wednesday.addDays(1), QTime(0, 0)))),
             u"widgets#6 木曜 4"_s);
    QVERIFY(band->overflow(thursday)->toolTip().contains(u"widgets#6 木曜 4"_s));
    // Exactly four: no overflow text.
    QCOMPARE(band->chips(thursday + 1).size(), 4);
    QVERIFY(!band->overflow(thursday + 1));
    // The overflow text sits below the chips, inside the band.
    QVERIFY(band->overflow(thursday)->geometry().top() > band->chips(thursday).last()->geometry().bottom());
    QVERIFY(band->overflow(thursday)->geometry().bottom() < band->height());

    // A click on a chip selects the item.
    DueChip* chip = band->chips(thursday).first();
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(w.model().selected() && w.model().selected()->deadline());
    QCOMPARE(w.model().selected()->deadline()->id(), chip->deadline().id());
    QCOMPARE(chip->selectedID(), chip->deadline().id());

    // In another week the overdue item shows in no cell.
    w.model().move(1);
    w.bed.settle();
    QTRY_VERIFY(!band->isVisible());
    w.model().move(-2);
    w.bed.settle();
    QTRY_VERIFY(!band->isVisible());
}

// "ほか N 件" tells a screen reader its hidden items as its tooltip lists
// them, a milestone by its repository without the drawn flag.
void WeekGridTest::dueOverflowIsToldWithoutFlags()
{
    World w;
    // A day and a repository of their own.
    w.github.addRepo(u"acme/gadgets"_s);
    const QDateTime saturdayNoon(wednesday.addDays(3), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < 5; ++i)
        w.github.addMilestone(u"acme/gadgets"_s, u"版 %1"_s.arg(i), saturdayNoon);
    QVERIFY(w.start(true));
    QLabel* more = w.grid->dueBand()->overflow(w.dayIndex(wednesday.addDays(3)));
    QVERIFY(more);
    QCOMPARE(more->text(), u"ほか1件"_s);
    QCOMPARE(more->toolTip(), u"⚑ gadgets 版 4"_s);
    AccessibleEvents listening;
    QCOMPARE(accessibleOf(more)->text(QAccessible::Description), u"gadgets マイルストーン 版 4"_s);
}

// Stepping between weeks whose days hold different numbers of items: each
// cell shows the items of the week shown, and nothing of the other.
void WeekGridTest::dueBandFollowsWeekSteps()
{
    World w;
    w.github.addRepo(u"acme/widgets"_s);
    // This week: six on Thursday (#1-#6), one on Friday (#7). Next week:
    // one on Thursday (#8), five on Friday (#9-#13).
    for (int i = 0; i < 6; ++i)
        w.github.addIssue(u"acme/widgets"_s, u"今週木曜 %1"_s.arg(i), marker(wednesday.addDays(1)));
    w.github.addIssue(u"acme/widgets"_s, u"今週金曜"_s, marker(wednesday.addDays(2)));
    w.github.addIssue(u"acme/widgets"_s, u"来週木曜"_s, marker(wednesday.addDays(8)));
    for (int i = 0; i < 5; ++i)
        w.github.addIssue(u"acme/widgets"_s, u"来週金曜 %1"_s.arg(i), marker(wednesday.addDays(9)));
    QVERIFY(w.start(true));
    DueBand* band = w.grid->dueBand();
    const int thursday = w.dayIndex(wednesday.addDays(1));
    const int friday = thursday + 1;

    const auto shownChips = [&] {
        int n = 0;
        for (const DueChip* chip : band->findChildren<DueChip*>())
            n += chip->isVisible() ? 1 : 0;
        return n;
    };
    const auto checkThisWeek = [&] {
        QCOMPARE(dueLabels(*band, thursday),
                 (QStringList{u"widgets#1"_s, u"widgets#2"_s, u"widgets#3"_s, u"widgets#4"_s}));
        QVERIFY(band->overflow(thursday));
        QVERIFY(band->overflow(thursday)->isVisible());
        QCOMPARE(band->overflow(thursday)->text(), u"ほか2件"_s);
        QCOMPARE(band->overflow(thursday)->toolTip(), u"widgets#5 今週木曜 4\nwidgets#6 今週木曜 5"_s);
        QCOMPARE(dueLabels(*band, friday), QStringList{u"widgets#7"_s});
        QVERIFY(!band->overflow(friday));
        QCOMPARE(shownChips(), 5);
    };
    const auto checkNextWeek = [&] {
        QCOMPARE(dueLabels(*band, thursday), QStringList{u"widgets#8"_s});
        QVERIFY(!band->overflow(thursday));
        // Four of the five, in the order the band gives them; the count
        // names the fifth.
        QStringList friday5{u"widgets#9"_s, u"widgets#10"_s, u"widgets#11"_s, u"widgets#12"_s, u"widgets#13"_s};
        const QStringList shown = dueLabels(*band, friday);
        QCOMPARE(shown.size(), 4);
        for (const QString& label : shown)
            QVERIFY(friday5.removeOne(label));
        QVERIFY(band->overflow(friday));
        QCOMPARE(band->overflow(friday)->text(), u"ほか1件"_s);
        QVERIFY(band->overflow(friday)->toolTip().startsWith(friday5.constFirst() + u' '));
        QCOMPARE(shownChips(), 5);
        // Only Friday's count shows.
        int counts = 0;
        for (const QLabel* label : band->findChildren<QLabel*>())
            counts += label->isVisible() && label->text().startsWith(u"ほか"_s) ? 1 : 0;
        QCOMPARE(counts, 1);
    };

    checkThisWeek();
    for (int round = 0; round < 2; ++round) {
        w.model().move(1);
        w.bed.settle();
        checkNextWeek();
        w.model().move(-1);
        w.bed.settle();
        checkThisWeek();
    }
    // Every shown chip lies in its cell, one under the other, inside the band.
    for (const int day : {thursday, friday}) {
        const QList<DueChip*> chips = band->chips(day);
        for (qsizetype i = 0; i < chips.size(); ++i) {
            QVERIFY(chips[i]->geometry().bottom() < band->height());
            if (i > 0)
                QVERIFY(chips[i]->geometry().top() > chips[i - 1]->geometry().bottom());
        }
    }
    QVERIFY(band->overflow(thursday)->geometry().top() > band->chips(thursday).last()->geometry().bottom());
}

void WeekGridTest::dueBandNeedsGitHub()
{
    World w;
    w.github.addRepo(u"acme/widgets"_s);
    w.github.addIssue(u"acme/widgets"_s, u"直す"_s, marker(wednesday));
    QVERIFY(w.start(true));
    QVERIFY(w.grid->dueBand()->isVisible());
    // Signed out: the band goes, whatever is known.
    w.githubModel->disconnect();
    QVERIFY(!w.grid->dueBand()->isVisible());
}

void WeekGridTest::nowFollowsTheClock()
{
    World w;
    QVERIFY(w.start(false));
    QCOMPARE(w.hours().now(), w.bed.clock.now());
    // Past midnight into Thursday: the line moves and Thursday is today.
    w.bed.clock.setNow(at(wednesday.addDays(1), 0, 5));
    w.grid->refreshNow();
    QCOMPARE(w.hours().now(), w.bed.clock.now());
    for (const WeekHeader::Title& t : w.grid->header()->titles())
        QCOMPARE(t.today, t.day.date() == wednesday.addDays(1));
}

TESSALY_TEST_MAIN(WeekGridTest)
#include "WeekGridTest.moc"
