/*
 * Drives an hour area widget with synthetic mouse, tooltip and menu events and checks what it lays
 * out, paints and reports. Tests describe a week as short text lines, which areaWeek turns into
 * events spread over seven days; Fixture loads them into a widget and writes its actions to a log.
 * A test then aims at a point by day and hour, sends input, and compares the log, or reads back
 * frames, drag state, preview rows or pixels. Actions are only logged and never change the days,
 * so after a move the layout is as before.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "support/TestHome.h"
#include "week/HourArea.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// The week shown: Monday 9 to Sunday 15 March 2026 (TZ is pinned).
const QDate monday(2026, 3, 9);

// Adds elapsed time to local midnight, so 9.5 is 34200 seconds later. On a day when the clocks
// change this is not the wall clock: 10 on a 25-hour Sunday gives 9:00. Tests of such days build
// their times from QTime instead.
QDateTime localAt(const QDate& date, double hours)
{
    return date.startOfDay().addSecs(qint64(hours * 3600));
}

// "id day from to": day 0 is the first day of the week; hours as 9.5 for
// 9:30, 25 for 1:00 the next day.
CalendarEvent areaEvent(const QDate& first, const QString& line)
{
    const QStringList parts = line.split(u' ');
    Q_ASSERT(parts.size() == 4);
    CalendarEvent e;
    e.id = parts[0];
    e.calendarID = u"primary"_s;
    e.title = parts[0];
    e.calendarName = u"仕事"_s;
    const QDate date = first.addDays(parts[1].toInt());
    e.start = localAt(date, parts[2].toDouble()).toUTC();
    e.end = localAt(date, parts[3].toDouble()).toUTC();
    e.colorHex = u"#D50000"_s;
    return e;
}

// Each event goes to every day it overlaps, as the week grid hands them out.
QList<HourArea::Day> areaWeek(const QStringList& lines, const QDate& first = monday)
{
    QList<HourArea::Day> days;
    for (int d = 0; d < 7; ++d)
        days << HourArea::Day{first.addDays(d).startOfDay(), {}};
    for (const QString& line : lines) {
        const CalendarEvent e = areaEvent(first, line);
        // The overlap is half-open: an event ending exactly at midnight is not given to the next
        // day, while one from 23:00 to 1:00 goes to both. The comparison is between instants, so
        // UTC event times and local day starts can be mixed. An event outside the week lands in no
        // day.
        for (HourArea::Day& day : days)
            if (e.start < day.start.addDays(1) && e.end > day.start)
                day.events << e;
    }
    return days;
}

// Uses the zone in force at the call, so the strings expected under a ZoneScope are times in that
// zone.
QString local(const QDateTime& t)
{
    return t.toLocalTime().toString(u"MM-dd HH:mm"_s);
}

// An hour area of the given width, its actions written to a log.
struct Fixture {
    std::unique_ptr<HourArea> area = std::make_unique<HourArea>();
    QStringList log;

    explicit Fixture(const QStringList& lines, int width = 1180, const QDate& first = monday)
    {
        // Frames then jump to their final place, so a test can compare them right after an event.
        // hoverWideningEases turns this off to see the widths in between.
        area->setReduceMotion(true);
        area->resize(width, int(HourArea::contentHeight));
        area->setDays(areaWeek(lines, first));
        area->setNow(localAt(monday.addDays(2), 8.0)); // Wednesday 8:00
        // The actions capture this, so a Fixture has to stay where it was built; moved elsewhere,
        // it would leave them writing to the old log.
        HourArea::Actions actions;
        actions.select = [this](const CalendarEvent& e) { log << u"select "_s + e.id; };
        actions.deselect = [this] { log << u"deselect"_s; };
        actions.move = [this](const CalendarEvent& e, const QDateTime& t) {
            log << u"move %1 %2"_s.arg(e.id, local(t));
        };
        actions.create = [this](const QDateTime& a, const QDateTime& b) {
            log << u"create %1 %2"_s.arg(local(a), local(b));
        };
        actions.contextMenu = [this](const CalendarEvent& e, const QPoint&) { log << u"menu "_s + e.id; };
        area->setActions(actions);
        area->show();
    }

    // Repeats the widget's own layout: 56 pixels on the left, the rest shared by seven columns,
    // about 160.6 each at a width of 1180. The lower limit of 40 is not repeated, so below a width
    // of 336 these points would miss the real columns.
    qreal columnWidth() const { return (area->width() - 56.0) / 7; }
    // A point in the column of `day` at a time of day (hours), `dx` pixels
    // from the column's left edge (its middle by default).
    QPoint at(int day, double hours, double dx = -1) const
    {
        // Midnight lies 8 pixels down and an hour is 52 high, so 10.5 gives y 554. A dx of 0 means
        // the edge itself; only a negative one picks the middle. Rounding to whole pixels can
        // shift the time by up to 35 seconds.
        const qreal x = 56 + day * columnWidth() + (dx < 0 ? columnWidth() / 2 : dx);
        return QPointF(x, 8 + hours * 52).toPoint();
    }
    QPoint atY(int day, qreal y) const { return QPointF(56 + (day + 0.5) * columnWidth(), 8 + y).toPoint(); }

    void hover(const QPointF& pos)
    {
        // No button is held, so the widget sees a hover and not a drag, and the position keeps its
        // fraction.
        QMouseEvent move(QEvent::MouseMove, pos, area->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(area.get(), &move);
    }
    void doubleClick(const QPoint& pos)
    {
        // The sequence of a full double-click. Its first click reaches the widget as an ordinary
        // one, which is why a deselect comes before the create in the log.
        QTest::mouseClick(area.get(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(area.get(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(area.get(), Qt::LeftButton, {}, pos);
    }
    // Press at `from`, move there in a few steps, hold at `to`.
    void dragTo(const QPoint& from, const QPoint& to)
    {
        // The button stays down so that the caller can look at the state during the drag, and the
        // caller has to release it. Multiplying before dividing makes the last step land exactly
        // on the target, whatever rounding the steps before it had.
        QTest::mousePress(area.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(area.get(), from + (to - from) * i / 4);
    }
};

// Compares channel by channel. The tolerance allows for blending, yet keeps red D50000 and green
// 0B8043 well apart, with 213 against 11 in the red channel.
bool colourNear(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Switches the time zone for one test.
class ZoneScope {
public:
    // Declare it before anything that builds local times, since those use the zone of the process.
    // Declared first in a test, it is also destroyed last.
    explicit ZoneScope(const QByteArray& zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; without it, local times could go on using the zone
        // read earlier.
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

} // namespace

class HourAreaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Painted colours are compared with fixed values below, so the appearance must not follow the
    // desktop's.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void geometry();
    void doubleClickCreatesOneHour_data();
    void doubleClickCreatesOneHour();
    void dragOnEmptySpaceCreates_data();
    void dragOnEmptySpaceCreates();
    void blockDragMoves_data();
    void blockDragMoves();
    void moveKeepsClockTimeAcrossDaylightSaving_data();
    void moveKeepsClockTimeAcrossDaylightSaving();
    void clockChangeDaysUseTheWallClock_data();
    void clockChangeDaysUseTheWallClock();
    void clicks_data();
    void clicks();
    void hoverWidens();
    void hoverWideningEases();
    void draftPreview_data();
    void draftPreview();
    void draggedBlockPaintsOverNeighbours();
    void todayTintAndNowLine();
    void toolTipAndMenuOfABlock();
};

void HourAreaTest::geometry()
{
    QCOMPARE(HourArea::columnWidth(1180), (1180 - 56) / 7.0);
    // An even share would be (300 - 56) / 7, about 34.9, so the lower limit applies.
    QCOMPARE(HourArea::columnWidth(300), 40.0);
    QCOMPARE(HourArea::hourY(7), 8 + 7 * 52.0);

    Fixture f({u"a 2 9 10"_s});
    QCOMPARE(f.area->columnRect(2), QRectF(56 + 2 * f.columnWidth(), 8, f.columnWidth(), 1248));
    // A one-hour block: 3 pixels in, 1 down, 2 shorter than its hour.
    QCOMPARE(*f.area->blockFrame(2, u"a"_s), QRectF(56 + 2 * f.columnWidth() + 3, 8 + 9 * 52 + 1, f.columnWidth() - 5, 50));
    // Never narrower than seven columns of 40.
    QCOMPARE(f.area->minimumWidth(), 56 + 7 * 40);
}

void HourAreaTest::doubleClickCreatesOneHour_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<QStringList>("expected");
    // The first click of a double-click is a click on empty space.
    QTest::newRow("9:02 gives 9:00-10:00") << 470.0 << QStringList{u"deselect"_s, u"create 03-11 09:00 03-11 10:00"_s};
    // Starts are cut down to the half hour and not rounded: 506 / 52 is about 9.73, which is
    // nearer to 9:30 than to 10:00 only by a little.
    QTest::newRow("9:40 gives 9:30-10:30") << 506.0 << QStringList{u"deselect"_s, u"create 03-11 09:30 03-11 10:30"_s};
    // The hour is cut off at midnight, so a start at 23:30 leaves half an hour.
    QTest::newRow("23:51 gives 23:30-24:00") << 1240.0 << QStringList{u"deselect"_s, u"create 03-11 23:30 03-12 00:00"_s};
    QTest::newRow("0:05 gives 0:00-1:00") << 5.0 << QStringList{u"deselect"_s, u"create 03-11 00:00 03-11 01:00"_s};
}

void HourAreaTest::doubleClickCreatesOneHour()
{
    QFETCH(qreal, y);
    QFETCH(QStringList, expected);
    Fixture f({u"other 1 9 10"_s});
    f.doubleClick(f.atY(2, y));
    QCOMPARE(f.log, expected);
}

void HourAreaTest::dragOnEmptySpaceCreates_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("toDay");
    QTest::addColumn<QStringList>("preview");
    QTest::addColumn<QStringList>("expected");
    const double h907 = 9 + 7 / 60.0;
    const double h1020 = 10 + 20 / 60.0;
    // Both ends are cut down to the quarter, 9:07 to 9:00 and 10:20 to 10:15. The earlier one
    // becomes the start, so the upward drag in the next row gives the same event.
    QTest::newRow("down 9:07 to 10:20") << h907 << h1020 << 2 << QStringList{u"新しい予定"_s, u"9:00–10:15"_s}
                                        << QStringList{u"create 03-11 09:00 03-11 10:15"_s};
    QTest::newRow("up 10:20 to 9:07") << h1020 << h907 << 2 << QStringList{u"新しい予定"_s, u"9:00–10:15"_s}
                                      << QStringList{u"create 03-11 09:00 03-11 10:15"_s};
    // Both ends fall on 9:00 here, and the event still gets one quarter instead of no length.
    QTest::newRow("within a quarter hour") << 9 + 1 / 60.0 << 9 + 13 / 60.0 << 2
                                           << QStringList{u"新しい予定"_s, u"9:00–9:15"_s}
                                           << QStringList{u"create 03-11 09:00 03-11 09:15"_s};
    QTest::newRow("sideways into another day stays in its column")
        << h907 << h1020 << 4 << QStringList{u"新しい予定"_s, u"9:00–10:15"_s}
        << QStringList{u"create 03-11 09:00 03-11 10:15"_s};
    // The lowest quarter under the pointer is 23:45, whose own quarter is left out.
    QTest::newRow("below the column stops at the last quarter")
        << 23.2 << 26.0 << 2 << QStringList{u"新しい予定"_s, u"23:00–23:45"_s}
        << QStringList{u"create 03-11 23:00 03-11 23:45"_s};
}

void HourAreaTest::dragOnEmptySpaceCreates()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, toDay);
    QFETCH(QStringList, preview);
    QFETCH(QStringList, expected);
    Fixture f({u"other 1 9 10"_s});
    const QPoint end = f.at(toDay, to);
    f.dragTo(f.at(2, from), end);
    // The day is that of the press, even when the pointer has gone on to another column. Nothing
    // is reported before the release, and a drag brings no deselect, unlike a click.
    QVERIFY(f.area->creating());
    QCOMPARE(f.area->creating()->day, 2);
    QCOMPARE(*f.area->previewRows(2), preview);
    QVERIFY(f.log.isEmpty());

    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, end);
    QCOMPARE(f.log, expected);
    QVERIFY(!f.area->creating());
    QVERIFY(!f.area->previewFrame(2));
}

void HourAreaTest::blockDragMoves_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("day");
    QTest::addColumn<QPointF>("by"); // in columns across, pixels down
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("expected");
    // Movement snaps on both axes. A quarter hour is 52 / 4 = 13 pixels, and a day is gained past
    // half a column, so 6 pixels round to nothing, 0.45 columns to no day, 0.52 to one and -1.6 to
    // two days back.
    QTest::newRow("26 pixels down: half an hour later")
        << u"b"_s << 1 << QPointF(0, 26) << 30 << 0 << QStringList{u"select b"_s, u"move b 03-10 10:30"_s};
    QTest::newRow("an hour up") << u"b"_s << 1 << QPointF(0, -52) << -60 << 0
                                << QStringList{u"select b"_s, u"move b 03-10 09:00"_s};
    QTest::newRow("13 pixels: one quarter") << u"b"_s << 1 << QPointF(0, 13) << 15 << 0
                                            << QStringList{u"select b"_s, u"move b 03-10 10:15"_s};
    // A drag did begin, so its release does not count as a click: the log stays empty, without
    // even a select.
    QTest::newRow("6 pixels down: nothing moves") << u"b"_s << 1 << QPointF(0, 6) << 0 << 0 << QStringList{};
    QTest::newRow("half a column right: next day")
        << u"b"_s << 1 << QPointF(0.52, 0) << 0 << 1 << QStringList{u"select b"_s, u"move b 03-11 10:00"_s};
    QTest::newRow("a little right: same day") << u"b"_s << 1 << QPointF(0.45, 0) << 0 << 0 << QStringList{};
    QTest::newRow("two days left and a quarter down")
        << u"b"_s << 3 << QPointF(-2, 13) << 15 << -2 << QStringList{u"select b"_s, u"move b 03-10 10:15"_s};
    // The new start may lie outside the shown week; Sunday 8 March is the day before its Monday.
    QTest::newRow("out of the week") << u"b"_s << 1 << QPointF(-1.6, 0) << 0 << -2
                                     << QStringList{u"select b"_s, u"move b 03-08 10:00"_s};
    // Shown from 0:00 on Tuesday, moved relative to its own start on Monday.
    QTest::newRow("began the day before") << u"n"_s << 1 << QPointF(0, 52) << 60 << 0
                                          << QStringList{u"select n"_s, u"move n 03-10 00:00"_s};
}

void HourAreaTest::blockDragMoves()
{
    QFETCH(QString, id);
    QFETCH(int, day);
    QFETCH(QPointF, by);
    QFETCH(int, minutes);
    QFETCH(int, days);
    QFETCH(QStringList, expected);
    // b lies on Tuesday, or Thursday in one row; n runs from Monday 23:00.
    const QString b = day == 1 ? u"b 1 10 11"_s : u"b 3 10 11"_s;
    Fixture f({b, u"n 0 23 25"_s, u"c 1 10 12"_s, u"d 2 10 11"_s});
    QSignalSpy changes(f.area.get(), &HourArea::dragChanged);
    const QRectF frame = *f.area->blockFrame(day, id);
    const QPoint from = QPointF(frame.left() + 20, frame.top() + 10).toPoint();
    const QPoint to = from + QPointF(by.x() * f.columnWidth(), by.y()).toPoint();
    f.dragTo(from, to);

    // The drag is shared state; the block follows it.
    QVERIFY(f.area->drag());
    QCOMPARE(f.area->drag()->id, id);
    QCOMPARE(f.area->drag()->day, monday.addDays(day).startOfDay());
    QCOMPARE(f.area->drag()->minutes, minutes);
    QCOMPARE(f.area->drag()->days, days);
    QCOMPARE(*f.area->blockZ(day, id), 200);
    // The frame follows the snapped values and not the pointer: at 0.45 columns it has not moved
    // at all.
    QCOMPARE(f.area->blockFrame(day, id)->topLeft(),
             frame.topLeft() + QPointF(days * f.columnWidth(), minutes / 60.0 * 52));
    QVERIFY(f.log.isEmpty());

    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, to);
    QCOMPARE(f.log, expected);
    QVERIFY(!f.area->drag());
    // One change at least for the start of the drag and one for its end; how many come between
    // depends on the steps of dragTo.
    QVERIFY(changes.size() >= 2);
    QEvent leave(QEvent::Leave); // a block under the pointer may widen
    QApplication::sendEvent(f.area.get(), &leave);
    QCOMPARE(*f.area->blockFrame(day, id), frame); // back where the layout puts it
}

void HourAreaTest::moveKeepsClockTimeAcrossDaylightSaving_data()
{
    QTest::addColumn<double>("start"); // Saturday 28 March
    QTest::addColumn<QString>("expected");
    // Sunday 10:00 comes only 23 hours after Saturday 10:00, so adding 24 hours would give 11:00.
    // The move counts calendar days instead.
    QTest::newRow("10:00 stays 10:00") << 10.0 << u"move e 03-29 10:00"_s;
    // Sunday has no 2:30: the clocks jump from 2:00 to 3:00.
    QTest::newRow("2:30 lands after the gap") << 2.5 << u"move e 03-29 03:00"_s;
}

void HourAreaTest::moveKeepsClockTimeAcrossDaylightSaving()
{
    QFETCH(double, start);
    QFETCH(QString, expected);
    // Clocks go forward on Sunday 29 March 2026 in Berlin: the day has 23 hours.
    ZoneScope zone("Europe/Berlin");
    const QDate first(2026, 3, 23);
    Fixture f({u"e 5 %1 %2"_s.arg(start).arg(start + 1)}, 1180, first);
    const QPoint from = f.area->blockFrame(5, u"e"_s)->center().toPoint();
    // Cut to 160 of about 160.6 pixels, well over half a column, so the drag counts as one day.
    const QPoint to = from + QPoint(int(f.columnWidth()), 0);
    f.dragTo(from, to);
    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, to);
    QCOMPARE(f.log, (QStringList{u"select e"_s, expected}));
}

void HourAreaTest::clockChangeDaysUseTheWallClock_data()
{
    QTest::addColumn<QDate>("first"); // Monday; the change is on Sunday
    QTest::newRow("25-hour day, 2026-10-25") << QDate(2026, 10, 19);
    QTest::newRow("23-hour day, 2026-03-29") << QDate(2026, 3, 23);
}

void HourAreaTest::clockChangeDaysUseTheWallClock()
{
    QFETCH(QDate, first);
    ZoneScope zone("Europe/Berlin");
    const QDate sunday = first.addDays(6);
    // Makes sure that the zone took effect; if this day had 24 hours, the checks below would prove
    // nothing.
    QVERIFY(sunday.startOfDay().secsTo(sunday.addDays(1).startOfDay()) != 24 * 3600);
    Fixture f({}, 1180, first);
    CalendarEvent e;
    e.id = u"e"_s;
    e.calendarID = u"primary"_s;
    e.title = u"e"_s;
    // Built from wall clock times, because localAt counts elapsed hours and would be an hour off
    // after the change.
    e.start = QDateTime(sunday, QTime(10, 0)).toUTC();
    e.end = QDateTime(sunday, QTime(11, 0)).toUTC();
    // On the 25-hour day, 23:00 comes 24 elapsed hours after midnight. Placed by elapsed time,
    // this block would start at 8 + 24 * 52 = 1256, the bottom edge of the grid, and fail the
    // contains check below.
    CalendarEvent late = e;
    late.id = u"late"_s;
    late.start = QDateTime(sunday, QTime(23, 0)).toUTC();
    late.end = sunday.addDays(1).startOfDay().toUTC();
    QList<HourArea::Day> days = f.area->days();
    days[6].events = {e, late};
    f.area->setDays(days);

    // On the 10:00 and 23:00 lines, the last hour inside the grid.
    const qreal x = 56 + 6 * f.columnWidth() + 3;
    QCOMPARE(*f.area->blockFrame(6, u"e"_s), QRectF(x, 8 + 10 * 52 + 1, f.columnWidth() - 5, 50));
    QCOMPARE(*f.area->blockFrame(6, u"late"_s), QRectF(x, 8 + 23 * 52 + 1, f.columnWidth() - 5, 50));
    QVERIFY(f.area->columnRect(6).contains(*f.area->blockFrame(6, u"late"_s)));

    // A double-click on the 15:00 line makes 15:00-16:00.
    f.doubleClick(f.at(6, 15.05));
    QCOMPARE(f.log.last(), u"create %1 15:00 %1 16:00"_s.arg(sunday.toString(u"MM-dd"_s)));

    // A new-event draft at 15:00 is previewed on the 15:00 line.
    EventDraft draft;
    draft.start = QDateTime(sunday, QTime(15, 0)).toUTC();
    draft.end = QDateTime(sunday, QTime(16, 0)).toUTC();
    f.area->setDraft(draft);
    QCOMPARE(f.area->previewFrame(6)->top(), 8 + 15 * 52 + 1);
    QCOMPARE(f.area->previewRows(6)->at(1), u"15:00–16:00"_s);
}

void HourAreaTest::clicks_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("dx"); // from the left edge of Tuesday's column
    QTest::addColumn<QStringList>("expected");
    // Tuesday: p 9:00-12:00 holds n 10:00-11:00 nested one level in.
    QTest::newRow("empty space deselects") << 14.0 << 80.0 << QStringList{u"deselect"_s};
    QTest::newRow("a block selects") << 9.5 << 80.0 << QStringList{u"select p"_s};
    QTest::newRow("a nested block lies above its parent") << 10.5 << 80.0 << QStringList{u"select n"_s};
    // 8 pixels in is already inside p, which starts 3 pixels from the column's edge, but still
    // left of the indented n.
    QTest::newRow("the parent beside its nested block") << 10.5 << 8.0 << QStringList{u"select p"_s};
    QTest::newRow("a short move is still a click") << 9.5 << 80.0 << QStringList{u"select p"_s};
}

void HourAreaTest::clicks()
{
    QFETCH(double, hours);
    QFETCH(double, dx);
    QFETCH(QStringList, expected);
    Fixture f({u"p 1 9 12"_s, u"n 1 10 11"_s});
    const QPoint pos = f.at(1, hours, dx);
    QTest::mousePress(f.area.get(), Qt::LeftButton, {}, pos);
    // 2 pixels each way do not start a drag, so the release still selects. In blockDragMoves 6
    // pixels are enough to start one.
    if (QTest::currentDataTag() == "a short move is still a click"_L1)
        QTest::mouseMove(f.area.get(), pos + QPoint(2, 2));
    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, pos);
    QCOMPARE(f.log, expected);
    QVERIFY(!f.area->drag());
}

void HourAreaTest::hoverWidens()
{
    // 120-pixel columns; on Wednesday a (9:00-11:00) and b (9:30-10:30)
    // stand side by side, 60 pixels each; c stands alone on Thursday.
    Fixture f({u"a 2 9 11"_s, u"b 2 9.5 10.5"_s, u"c 3 9 10"_s}, 56 + 7 * 120);
    const qreal left = 56 + 2 * 120;
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->x(), left + 3);
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->width(), 55.0);

    f.hover(QPointF(left + 30, 8 + 9.75 * 52));
    QCOMPARE(*f.area->hovered(), (HourArea::Hovered{2, u"a"_s}));
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->x(), left + 3);
    // Measured from the column's edge, a now runs from 3 to 94 and covers the left part of b,
    // which starts at 63. The next point, at 80, is inside both frames, and the one at 110 is
    // inside b alone.
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->width(), 91.0);
    QCOMPARE(*f.area->blockZ(2, u"a"_s), 100);

    // Over b's left part the widened a lies on top and stays hovered.
    f.hover(QPointF(left + 80, 8 + 9.75 * 52));
    QCOMPARE(f.area->hovered()->id, u"a"_s);
    // Beyond a's widened frame: b widens to the left.
    f.hover(QPointF(left + 110, 8 + 9.75 * 52));
    QCOMPARE(f.area->hovered()->id, u"b"_s);
    // b keeps its right edge while it grows: 63 + 55 and 27 + 91 are both 118.
    QCOMPARE(f.area->blockFrame(2, u"b"_s)->x(), left + 27);
    QCOMPARE(f.area->blockFrame(2, u"b"_s)->width(), 91.0);
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->width(), 55.0);

    // A lone block has nothing to gain.
    f.hover(f.at(3, 9.5));
    QCOMPARE(f.area->hovered()->id, u"c"_s);
    QCOMPARE(f.area->blockFrame(3, u"c"_s)->width(), 115.0);

    // Nothing widens while a block is dragged.
    f.hover(QPointF(left + 30, 8 + 9.75 * 52));
    // Widened again first, so that the return to 55 below can only come from the drag.
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->width(), 91.0);
    f.dragTo(QPoint(int(left + 30), int(8 + 9.75 * 52)), QPoint(int(left + 30), int(8 + 9.75 * 52 + 26)));
    QVERIFY(f.area->drag());
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->width(), 55.0);
    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, QPoint(int(left + 30), int(8 + 9.75 * 52 + 26)));

    // Leaving the hour area ends hovering.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.area.get(), &leave);
    QVERIFY(!f.area->hovered());
    QCOMPARE(f.area->blockFrame(2, u"a"_s)->width(), 55.0);
}

void HourAreaTest::hoverWideningEases()
{
    Fixture f({u"a 2 9 11"_s, u"b 2 9.5 10.5"_s}, 56 + 7 * 120);
    f.area->setReduceMotion(false);
    const qreal left = 56 + 2 * 120;
    f.hover(QPointF(left + 30, 8 + 9.75 * 52));
    // It starts from its narrow frame and settles on the widened one.
    QVERIFY(f.area->blockFrame(2, u"a"_s)->width() < 91.0);
    // The easing advances in the event loop, which QTRY_COMPARE keeps running while it waits; a
    // plain compare would see an earlier width.
    QTRY_COMPARE(f.area->blockFrame(2, u"a"_s)->width(), 91.0);
    // 12:00 is below both blocks, so hovering ends. The width read next must still be above 55,
    // because narrowing eases too.
    f.hover(QPointF(left + 110, 8 + 12 * 52));
    QVERIFY(f.area->blockFrame(2, u"a"_s)->width() > 55.0);
    QTRY_COMPARE(f.area->blockFrame(2, u"a"_s)->width(), 55.0);
}

void HourAreaTest::draftPreview_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<double>("start"); // hours from Wednesday 0:00
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("day"); // where it shows, -1 nowhere
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<qreal>("height");
    QTest::newRow("new event") << false << false << 10.0 << 11.0 << u"企画会議"_s << 2
                               << QStringList{u"企画会議"_s, u"10:00–11:00"_s} << 50.0;
    // A quarter hour would be 13 - 2 = 11 pixels high, but the preview gets 18.
    QTest::newRow("untitled") << false << false << 10.0 << 10.25 << QString() << 2
                              << QStringList{u"新しい予定"_s, u"10:00–10:15"_s} << 18.0;
    // The text ends at midnight while the frame keeps its full two hours, 2 * 52 - 2 = 102, and
    // Thursday shows no second part.
    QTest::newRow("past midnight reaches below") << false << false << 23.0 << 25.0 << QString() << 2
                                                 << QStringList{u"新しい予定"_s, u"23:00–0:00"_s} << 102.0;
    QTest::newRow("another day") << false << false << 34.0 << 35.0 << QString() << 3
                                 << QStringList{u"新しい予定"_s, u"10:00–11:00"_s} << 50.0;
    // With day at -1 the loop expects no frame in any of the seven columns, so rows and height are
    // not compared.
    QTest::newRow("existing event") << true << false << 10.0 << 11.0 << QString() << -1 << QStringList{} << 0.0;
    QTest::newRow("all-day") << false << true << 10.0 << 11.0 << QString() << -1 << QStringList{} << 0.0;
}

void HourAreaTest::draftPreview()
{
    QFETCH(bool, existing);
    QFETCH(bool, allDay);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, title);
    QFETCH(int, day);
    QFETCH(QStringList, rows);
    QFETCH(qreal, height);
    Fixture f({u"x 2 10 11"_s});
    EventDraft draft;
    if (existing)
        draft = EventDraft(areaEvent(monday, u"x 2 10 11"_s));
    draft.isAllDay = allDay;
    draft.title = title;
    draft.start = localAt(monday.addDays(2), start);
    draft.end = localAt(monday.addDays(2), end);
    f.area->setDraft(draft);
    for (int d = 0; d < 7; ++d) {
        if (d != day) {
            QVERIFY(!f.area->previewFrame(d));
            continue;
        }
        QCOMPARE(*f.area->previewRows(d), rows);
        // Turns hours from Wednesday into hours of day d: 34 on day 3 is 34 - 24 = 10, or 520
        // pixels below midnight. The frame expected next is set in by 4 pixels on both sides,
        // where a block has 3 and 2.
        const qreal from = (start - (d - 2) * 24) * 52;
        QCOMPARE(*f.area->previewFrame(d), QRectF(56 + d * f.columnWidth() + 4, 8 + from + 1, f.columnWidth() - 8, height));
    }
    // A drag to create shows instead of the draft.
    f.dragTo(f.at(2, 15), f.at(2, 16));
    QCOMPARE(f.area->previewRows(2)->at(1), u"15:00–16:00"_s);
    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, f.at(2, 16));
    // After the release a new-event draft could show again, so it is cleared before the last
    // check.
    f.area->setDraft(std::nullopt);
    QVERIFY(!f.area->previewFrame(2));
}

void HourAreaTest::draggedBlockPaintsOverNeighbours()
{
    // Tuesday's b dragged onto Wednesday, over Wednesday's own block w.
    Fixture f({u"b 1 10 11"_s, u"w 2 10 11"_s});
    f.area->setNow(monday.startOfDay()); // nothing past: full colours
    CalendarEvent other = areaEvent(monday, u"w 2 10 11"_s);
    other.colorHex = u"#0B8043"_s;
    QList<HourArea::Day> days = f.area->days();
    days[2].events = {other};
    f.area->setDays(days);

    const QRectF frame = *f.area->blockFrame(1, u"b"_s);
    const QPoint from = frame.center().toPoint();
    f.dragTo(from, from + QPoint(int(f.columnWidth()), 0));
    const QRectF moved = *f.area->blockFrame(1, u"b"_s);
    QVERIFY(f.area->columnRect(2).contains(moved));

    // The image has to be taken before the release: the move is only logged, so afterwards b is
    // laid out on Tuesday again.
    const QImage image = f.area->grab().toImage();
    // The colour bar of the dragged block, not the green one under it.
    const QColor bar = image.pixelColor(QPointF(moved.left() + 1.5, moved.center().y()).toPoint());
    QVERIFY2(colourNear(bar, QColor(0xD5, 0x00, 0x00)), qPrintable(bar.name()));
    QTest::mouseRelease(f.area.get(), Qt::LeftButton, {}, from + QPoint(int(f.columnWidth()), 0));
}

void HourAreaTest::todayTintAndNowLine()
{
    Fixture f({});
    f.area->setNow(localAt(monday.addDays(2), 15.5)); // Wednesday 15:30
    const QImage image = f.area->grab().toImage();
    const int y = int(8 + 15.5 * 52);
    // Samples the middle of a column. Widget coordinates are used directly as image pixels, which
    // needs a device pixel ratio of 1.
    const auto pixel = [&](int day, int yy) { return image.pixelColor(f.at(day, 0).x(), yy); };
    const QColor red(255, 59, 48);
    QVERIFY2(colourNear(pixel(2, y), red), qPrintable(pixel(2, y).name()));
    QVERIFY(!colourNear(pixel(1, y), red));
    QVERIFY(!colourNear(pixel(3, y), red));
    // Only today's column is tinted.
    const QColor background = OrbanaToolsDesign::background();
    // Row 914 falls between the 17:00 and 18:00 lines at 892 and 944, so the bare column shows
    // there and can be compared exactly.
    QCOMPARE(pixel(1, y + 100), background);
    QVERIFY(pixel(2, y + 100) != background);
    QCOMPARE(pixel(3, y + 100), background);
}

void HourAreaTest::toolTipAndMenuOfABlock()
{
    Fixture f({u"b 1 10 11"_s});
    CalendarEvent e = areaEvent(monday, u"b 1 10 11"_s);
    e.title = u"<b>太字</b>"_s;
    QList<HourArea::Day> days = f.area->days();
    days[1].events = {e};
    f.area->setDays(days);
    const QPoint on = f.at(1, 10.5);
    const QPoint off = f.at(1, 14);

    // The title is shown as written, never as markup.
    QHelpEvent help(QEvent::ToolTip, on, f.area->mapToGlobal(on));
    QApplication::sendEvent(f.area.get(), &help);
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(u"&lt;b&gt;太字&lt;/b&gt;"_s), qPrintable(QToolTip::text()));
    QHelpEvent nothing(QEvent::ToolTip, off, f.area->mapToGlobal(off));
    QApplication::sendEvent(f.area.get(), &nothing);
    // Qt may take a moment to hide a tip, so this check waits.
    QTRY_VERIFY(!QToolTip::isVisible());

    // A right-click on a block asks for its menu; on empty space it does not.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, on, f.area->mapToGlobal(on));
    QApplication::sendEvent(f.area.get(), &menu);
    QContextMenuEvent none(QContextMenuEvent::Mouse, off, f.area->mapToGlobal(off));
    QApplication::sendEvent(f.area.get(), &none);
    // Comparing the whole list also shows that the right-click on empty space logged nothing, not
    // even a deselect.
    QCOMPARE(f.log, QStringList{u"menu b"_s});
}

TESSALY_TEST_MAIN(HourAreaTest)
#include "HourAreaTest.moc"
