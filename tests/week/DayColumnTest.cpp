/*
 * Checks how a day's calendar events become blocks in a column of 52 pixels per hour, and how a
 * position turns back into a time. Short texts such as "a 9:00 10:00" become events,
 * DayColumn::layout gives them a column, level, span and vertical place, and a DayColumn value
 * with a width and a hover, selection or drag state turns those records into frames and stacking
 * order. The expected numbers depend on the Berlin time zone, which initTestCase sets before a
 * date is first used. Expected results are mostly compared as short texts, so a failure shows the
 * whole arrangement at once.
 */
#include "week/DayColumn.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

#include <ctime>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// A local day of a fixed date, in the zone the test pins.
QDateTime dayOf(int y, int m, int d)
{
    // The first moment of the date in the process's zone, so a day made before TZ is set would
    // start at another instant.
    return QDate(y, m, d).startOfDay();
}

// "9:30" is on `day`, "+1:00" on the next day, "-23:00" on the day before.
QDateTime dayAt(const QDateTime& day, QString text)
{
    // The sign is stripped before parsing and becomes a shift of whole dates: "+1:00" is parsed as
    // 1:00 and placed on the date after `day`.
    int shift = 0;
    if (text.startsWith(u'+')) {
        shift = 1;
        text.remove(0, 1);
    } else if (text.startsWith(u'-')) {
        shift = -1;
        text.remove(0, 1);
    }
    // A wall clock time, not an offset from midnight. On 2026-10-25 "10:00" gives 09:00 UTC,
    // eleven real hours after that day began.
    const QTime t = QTime::fromString(text, u"H:mm"_s);
    Q_ASSERT(t.isValid());
    return QDateTime(day.date().addDays(shift), t).toUTC();
}

// "id 9:00 10:30"
CalendarEvent makeEvent(const QDateTime& day, const QString& line)
{
    // Single spaces separate the three fields, so an id can't contain one.
    const QStringList parts = line.split(u' ');
    Q_ASSERT(parts.size() == 3);
    CalendarEvent e;
    e.id = parts[0];
    e.title = parts[0];
    e.start = dayAt(day, parts[1]);
    e.end = dayAt(day, parts[2]);
    return e;
}

// Keeps the order of the lines, which the layout rows about sorting and ties rely on.
QList<CalendarEvent> events(const QDateTime& day, const QStringList& lines)
{
    QList<CalendarEvent> out;
    for (const QString& s : lines)
        out << makeEvent(day, s);
    return out;
}

// Returns a reference into the caller's list, so that list must outlive it. hoverWidening also
// uses the address to work out the record's index. An unknown id ends the program, since there is
// no record to return.
const DayColumn::Placed& find(const QList<DayColumn::Placed>& placed, const QString& id)
{
    for (const auto& p : placed)
        if (p.id() == id)
            return p;
    qFatal("no record %s", qPrintable(id));
}

// Made on the first call and then kept. That call has to come after initTestCase has set the zone,
// or the stored midnight would be that of the machine's own zone.
const QDateTime& plainDay()
{
    static const QDateTime d = dayOf(2026, 3, 10);
    return d;
}

} // namespace

// Qt Test runs initTestCase before the other slots, and calls a `_data` slot to fill the table for
// the test of the same name. The test then runs once per row and reads the columns by name with
// QFETCH, so names and types must match on both sides.
class DayColumnTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void layout_data();
    void layout();
    void verticalGeometry_data();
    void verticalGeometry();
    void repeatedHourOverlaps();
    void wallClockPositions_data();
    void wallClockPositions();
    void instantOfAMinute_data();
    void instantOfAMinute();
    void minutesAt_data();
    void minutesAt();
    void baseFrames_data();
    void baseFrames();
    void hoverWidening_data();
    void hoverWidening();
    void zOrder_data();
    void zOrder();
    void dragMovesOnlyTheDraggedBlock();
};

void DayColumnTest::initTestCase()
{
    // A zone with daylight-saving changes (last Sundays of March and October).
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ.
    tzset();
    // Proves that the zone took effect: the spring day has 23 hours and the autumn day 25. If the
    // zone were missing, the run would stop here instead of failing in many position rows.
    QCOMPARE(dayOf(2026, 3, 29).secsTo(dayOf(2026, 3, 30)), 23 * 3600);
    QCOMPARE(dayOf(2026, 10, 25).secsTo(dayOf(2026, 10, 26)), 25 * 3600);
}

// Column and level are counted from 0. Level is the nesting depth within a column, span the number
// of columns a block covers, and the last number is the column count of its cluster, meaning the
// events linked by overlaps.
void DayColumnTest::layout_data()
{
    // Input events in the given order; expected "id column level span
    // columns" in result order.
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no events") << QStringList{} << QStringList{};
    // An end equal to the next start is no overlap, so both events get the full width.
    QTest::newRow("touching events part clusters")
        << QStringList{u"a 9:00 10:00"_s, u"b 10:00 11:00"_s} << QStringList{u"a 0 0 1 1"_s, u"b 0 0 1 1"_s};
    // The input has b first, but a comes out first because it is longer.
    QTest::newRow("equal starts: longer first, no nesting")
        << QStringList{u"b 9:00 10:00"_s, u"a 9:00 11:00"_s} << QStringList{u"a 0 0 1 2"_s, u"b 1 0 1 2"_s};
    QTest::newRow("an hour later nests")
        << QStringList{u"a 9:00 12:00"_s, u"b 10:00 11:00"_s} << QStringList{u"a 0 0 1 1"_s, u"b 0 1 1 1"_s};
    // Together with the next row this brackets the nesting threshold: 45 minutes after the outer
    // start is enough, 30 is not.
    QTest::newRow("exactly 45 minutes later nests")
        << QStringList{u"a 9:00 12:00"_s, u"b 9:45 11:00"_s} << QStringList{u"a 0 0 1 1"_s, u"b 0 1 1 1"_s};
    QTest::newRow("half an hour later stands beside")
        << QStringList{u"a 9:00 12:00"_s, u"b 9:30 11:00"_s} << QStringList{u"a 0 0 1 2"_s, u"b 1 0 1 2"_s};
    // a to d start an hour apart and take levels 0 to 3. e overlaps all of them and would be level
    // 4, so it opens column 1 instead. It stands first in the input to show that the result is
    // ordered by start.
    QTest::newRow("nesting stops at level 3")
        << QStringList{u"e 12:00 12:15"_s, u"a 8:00 14:00"_s, u"b 9:00 13:30"_s, u"c 10:00 13:00"_s,
                       u"d 11:00 12:30"_s}
        << QStringList{u"a 0 0 1 2"_s, u"b 0 1 1 2"_s, u"c 0 2 1 2"_s, u"d 0 3 1 2"_s, u"e 1 0 1 2"_s};
    // b and c have ended by 10:30, so d, nested in a at level 1, may cover columns 1 and 2 as well
    // as its own.
    QTest::newRow("nested block spans free columns")
        << QStringList{u"a 9:00 12:00"_s, u"b 9:00 10:00"_s, u"c 9:15 9:45"_s, u"d 10:30 11:30"_s}
        << QStringList{u"a 0 0 1 3"_s, u"b 1 0 1 3"_s, u"c 2 0 1 3"_s, u"d 0 1 3 3"_s};
    // d starts 40 minutes after a, too early to nest. It takes column 1, free since 9:30, and
    // extends over column 2, free since 9:20.
    QTest::newRow("level-0 block spans a free column")
        << QStringList{u"a 9:00 11:00"_s, u"b 9:00 9:30"_s, u"c 9:10 9:20"_s, u"d 9:40 10:00"_s}
        << QStringList{u"a 0 0 1 3"_s, u"b 1 0 1 3"_s, u"c 2 0 1 3"_s, u"d 1 0 2 3"_s};
    // a and c only touch, but b overlaps both and holds the cluster together. c can therefore
    // reuse column 0 while the count stays at 2.
    QTest::newRow("a column frees up along a chain")
        << QStringList{u"a 9:00 10:00"_s, u"b 9:30 10:30"_s, u"c 10:00 11:00"_s}
        << QStringList{u"a 0 0 1 2"_s, u"b 1 0 1 2"_s, u"c 0 0 1 2"_s};
    QTest::newRow("clusters keep their own column counts")
        << QStringList{u"a 9:00 10:00"_s, u"b 9:15 10:00"_s, u"c 13:00 14:00"_s}
        << QStringList{u"a 0 0 1 2"_s, u"b 1 0 1 2"_s, u"c 0 0 1 1"_s};
    // Overlap is judged by the times, not the drawn heights: both blocks get the minimum height,
    // yet they don't share the width.
    QTest::newRow("zero-length events at one instant part clusters")
        << QStringList{u"a 9:00 9:00"_s, u"b 9:00 9:00"_s} << QStringList{u"a 0 0 1 1"_s, u"b 0 0 1 1"_s};
    // The id is no tie-breaker, or w would come before x.
    QTest::newRow("equal records keep the input order")
        << QStringList{u"x 9:00 10:00"_s, u"w 9:00 10:00"_s} << QStringList{u"x 0 0 1 2"_s, u"w 1 0 1 2"_s};
    // The order follows the part inside the day. Cut at midnight, both start at 0:00 and late is
    // the longer. Judged by its real start at 22:00, early would come two hours later and nest.
    QTest::newRow("events from the day before and into the next")
        << QStringList{u"late -22:00 +2:00"_s, u"early 0:00 1:00"_s}
        << QStringList{u"late 0 0 1 2"_s, u"early 1 0 1 2"_s};
}

void DayColumnTest::layout()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    const auto placed = DayColumn::layout(events(plainDay(), input), plainDay());
    QStringList got;
    // Must match the field order of the expected texts.
    for (const auto& p : placed)
        got << u"%1 %2 %3 %4 %5"_s.arg(p.id()).arg(p.column).arg(p.level).arg(p.span).arg(p.columns);
    QCOMPARE(got, expected);
}

// Tops are wall clock hours times 52, so 9:00 is at 468 and the column ends at 1248. The clipped
// columns use the notation of dayAt, where "+0:00" is the next midnight.
void DayColumnTest::verticalGeometry_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QString>("line");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QString>("clippedStart");
    QTest::addColumn<QString>("clippedEnd");

    const QDateTime d = plainDay();
    QTest::newRow("an hour at 9") << d << u"a 9:00 10:00"_s << 468.0 << 52.0 << u"9:00"_s << u"10:00"_s;
    QTest::newRow("zero length") << d << u"a 9:00 9:00"_s << 468.0 << 20.0 << u"9:00"_s << u"9:00"_s;
    // Ten minutes would be under 9 pixels, so the minimum of 20 applies. The end time stays at
    // 9:10: only the height is raised, not the record's times.
    QTest::newRow("ten minutes") << d << u"a 9:00 9:10"_s << 468.0 << 20.0 << u"9:00"_s << u"9:10"_s;
    QTest::newRow("cross midnight, first day") << d << u"a 23:00 +1:00"_s << 1196.0 << 52.0 << u"23:00"_s
                                              << u"+0:00"_s;
    // The same event as in the row above, written from the following day: "-23:00" is now the
    // evening before, and the part before midnight is cut off.
    QTest::newRow("cross midnight, next day")
        << d.addDays(1) << u"a -23:00 1:00"_s << 0.0 << 52.0 << u"0:00"_s << u"1:00"_s;
    // 2026-10-25: the clocks go back at 3:00, the day has 25 hours. Blocks
    // stand on the wall clock's 24 hour lines all the same.
    const QDateTime longDay = dayOf(2026, 10, 25);
    QTest::newRow("long day, 10:00 on the 10:00 line")
        << longDay << u"a 10:00 11:00"_s << 520.0 << 52.0 << u"10:00"_s << u"11:00"_s;
    QTest::newRow("long day, last hour above 1248")
        << longDay << u"a 23:00 +0:00"_s << 1196.0 << 52.0 << u"23:00"_s << u"+0:00"_s;
    QTest::newRow("long day, whole day fills the column") << longDay << u"a 0:00 +0:00"_s << 0.0 << 1248.0
                                                          << u"0:00"_s << u"+0:00"_s;
    // Only 22:00 to midnight counts, two lines of 52 pixels. The three hours of the next day are
    // dropped.
    QTest::newRow("long day, clipped at the next midnight")
        << longDay << u"a 22:00 +3:00"_s << 1144.0 << 104.0 << u"22:00"_s << u"+0:00"_s;
    // Four real hours pass here because 2:00 to 3:00 runs twice, but the wall clock advances by
    // three, giving 3 * 52 = 156.
    QTest::newRow("long day, 1:00 to 4:00 spans three lines")
        << longDay << u"a 1:00 4:00"_s << 52.0 << 156.0 << u"1:00"_s << u"4:00"_s;
    // 2026-03-29: the clocks go forward at 2:00, the day has 23 hours.
    const QDateTime shortDay = dayOf(2026, 3, 29);
    QTest::newRow("short day, 10:00 on the 10:00 line")
        << shortDay << u"a 10:00 11:00"_s << 520.0 << 52.0 << u"10:00"_s << u"11:00"_s;
    QTest::newRow("short day, last hour ends at 1248")
        << shortDay << u"a 23:00 +0:00"_s << 1196.0 << 52.0 << u"23:00"_s << u"+0:00"_s;
    // Only two real hours pass, yet the height is the same 156 as on the long day.
    QTest::newRow("short day, 1:00 to 4:00 keeps the skipped hour empty")
        << shortDay << u"a 1:00 4:00"_s << 52.0 << 156.0 << u"1:00"_s << u"4:00"_s;
    QTest::newRow("short day, an hour across the gap covers the skipped line")
        << shortDay << u"a 1:00 3:00"_s << 52.0 << 104.0 << u"1:00"_s << u"3:00"_s;
    QTest::newRow("short day, 3:00 starts below the gap")
        << shortDay << u"a 3:00 4:00"_s << 156.0 << 52.0 << u"3:00"_s << u"4:00"_s;
}

void DayColumnTest::verticalGeometry()
{
    QFETCH(QDateTime, day);
    QFETCH(QString, line);
    QFETCH(qreal, top);
    QFETCH(qreal, height);
    QFETCH(QString, clippedStart);
    QFETCH(QString, clippedEnd);
    const CalendarEvent e = makeEvent(day, line);
    const auto placed = DayColumn::layout({e}, day);
    QCOMPARE(placed.size(), 1);
    const auto& p = placed.first();
    QCOMPARE(p.top, top);
    QCOMPARE(p.height, height);
    // Compared as instants, so the time zone a QDateTime is expressed in plays no part.
    QCOMPARE(p.start.toMSecsSinceEpoch(), dayAt(day, clippedStart).toMSecsSinceEpoch());
    QCOMPARE(p.end.toMSecsSinceEpoch(), dayAt(day, clippedEnd).toMSecsSinceEpoch());
    // The record keeps the event itself, unclipped.
    QCOMPARE(p.event.start, e.start);
    QCOMPARE(p.event.end, e.end);
    // Drawn 1 pixel lower and 2 shorter, but never under 18 pixels.
    DayColumn column{day, 200, {}, {}, {}};
    const auto blocks = column.arrange(placed);
    QCOMPARE(blocks.first().frame.top(), top + 1);
    // The shortest rows have a height of 20 and land exactly on the limit of 18.
    QCOMPARE(blocks.first().frame.height(), std::max(height - 2, 18.0));
}

// Two different hours with the same wall clock reading must share a place in the column.
void DayColumnTest::repeatedHourOverlaps()
{
    // 2026-10-25 in Berlin: 2:00 to 3:00 happens twice, first in summer
    // time (0:00-1:00 UTC), then in winter time (1:00-2:00 UTC).
    const QDateTime day = dayOf(2026, 10, 25);
    // The events are built from UTC because a wall clock text such as "2:30" can't say which of
    // the two passes is meant.
    const auto utc = [](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
    CalendarEvent first;
    first.id = u"first"_s;
    first.start = utc("2026-10-25T00:00:00Z");
    first.end = utc("2026-10-25T01:00:00Z");
    CalendarEvent second;
    second.id = u"second"_s;
    second.start = utc("2026-10-25T01:00:00Z");
    second.end = utc("2026-10-25T02:00:00Z");
    CalendarEvent across;
    across.id = u"across"_s;
    across.start = utc("2026-10-24T23:30:00Z"); // 1:30 summer time
    across.end = utc("2026-10-25T01:30:00Z");   // 2:30 winter time
    const auto placed = DayColumn::layout({first, second, across}, day);
    QCOMPARE(placed.size(), 3);
    // Both hours stand on the 2:00 line; the first, whose wall clock reads
    // 2:00 again at its end, is as short as a block gets.
    const auto& a = find(placed, u"first"_s);
    const auto& b = find(placed, u"second"_s);
    const auto& c = find(placed, u"across"_s);
    QCOMPARE(a.top, 104.0);
    QCOMPARE(a.height, 20.0);
    QCOMPARE(b.top, 104.0);
    QCOMPARE(b.height, 52.0);
    // From 1:30 to the second 2:30 two real hours pass, but the wall clock moves by one: top 1.5 *
    // 52 = 78, height 52.
    QCOMPARE(c.top, 78.0);
    QCOMPARE(c.height, 52.0);
}

// The pixel value is the minute count times 52 / 60, for example 570 minutes at 494. The instants
// are in UTC so that both passes of the repeated hour can be named.
void DayColumnTest::wallClockPositions_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QString>("instant"); // UTC
    QTest::addColumn<qreal>("y");
    QTest::addColumn<int>("minutes");
    const QDateTime longDay = dayOf(2026, 10, 25);
    const QDateTime shortDay = dayOf(2026, 3, 29);
    QTest::newRow("plain day, 9:30") << plainDay() << u"2026-03-10T08:30:00Z"_s << 494.0 << 570;
    QTest::newRow("long day, 2:30 summer time") << longDay << u"2026-10-25T00:30:00Z"_s << 130.0 << 150;
    QTest::newRow("long day, 2:30 winter time") << longDay << u"2026-10-25T01:30:00Z"_s << 130.0 << 150;
    QTest::newRow("long day, 10:00") << longDay << u"2026-10-25T09:00:00Z"_s << 520.0 << 600;
    QTest::newRow("long day, 23:59") << longDay << u"2026-10-25T22:59:00Z"_s << 1247.1333333333333 << 1439;
    QTest::newRow("long day, next midnight") << longDay << u"2026-10-25T23:00:00Z"_s << 1248.0 << 1440;
    // Instants outside the day are not clamped: 0:30 of the next day is minute 1470, and 23:30 of
    // the day before is minute -30.
    QTest::newRow("long day, half an hour into the next day")
        << longDay << u"2026-10-25T23:30:00Z"_s << 1274.0 << 1470;
    QTest::newRow("long day, half an hour before") << longDay << u"2026-10-24T21:30:00Z"_s << -26.0 << -30;
    QTest::newRow("short day, 1:59") << shortDay << u"2026-03-29T00:59:00Z"_s << 103.13333333333334 << 119;
    // One real minute after 1:59 the position jumps from about 103 to 156, leaving the skipped
    // hour empty.
    QTest::newRow("short day, 3:00 right after the gap") << shortDay << u"2026-03-29T01:00:00Z"_s << 156.0 << 180;
    QTest::newRow("short day, 10:00") << shortDay << u"2026-03-29T08:00:00Z"_s << 520.0 << 600;
    QTest::newRow("short day, next midnight") << shortDay << u"2026-03-29T22:00:00Z"_s << 1248.0 << 1440;
}

void DayColumnTest::wallClockPositions()
{
    QFETCH(QDateTime, day);
    QFETCH(QString, instant);
    QFETCH(qreal, y);
    QFETCH(int, minutes);
    // This local variable hides the helper function dayAt for the rest of the test.
    const QDateTime dayAt = QDateTime::fromString(instant, Qt::ISODate);
    QVERIFY(dayAt.isValid());
    QCOMPARE(DayColumn::y(dayAt, day), y);
    QCOMPARE(DayColumn::wallMinutes(dayAt, day), minutes);
}

// The way back from a wall clock minute to an instant. It can't be an exact inverse of wallMinutes
// on days when the clocks change, and these rows fix which instant is chosen.
void DayColumnTest::instantOfAMinute_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("expected"); // UTC
    const QDateTime longDay = dayOf(2026, 10, 25);
    const QDateTime shortDay = dayOf(2026, 3, 29);
    QTest::newRow("plain day, 9:30") << plainDay() << 570 << u"2026-03-10T08:30:00Z"_s;
    QTest::newRow("long day, midnight") << longDay << 0 << u"2026-10-24T22:00:00Z"_s;
    // Minute 150 fits two instants; the earlier one, in summer time, is taken.
    QTest::newRow("long day, 2:30 is the first one") << longDay << 150 << u"2026-10-25T00:30:00Z"_s;
    QTest::newRow("long day, 10:00") << longDay << 600 << u"2026-10-25T09:00:00Z"_s;
    QTest::newRow("long day, 24:00") << longDay << 1440 << u"2026-10-25T23:00:00Z"_s;
    // 2:30 doesn't exist on this day, so the result is the first moment after the gap, 3:00 summer
    // time.
    QTest::newRow("short day, 2:30 moves after the gap") << shortDay << 150 << u"2026-03-29T01:00:00Z"_s;
    QTest::newRow("short day, 10:00") << shortDay << 600 << u"2026-03-29T08:00:00Z"_s;
    QTest::newRow("short day, 24:00") << shortDay << 1440 << u"2026-03-29T22:00:00Z"_s;
    // Unlike wallMinutes, which can return negative values, a negative minute is held at the day's
    // midnight.
    QTest::newRow("short day, before the day is its start") << shortDay << -5 << u"2026-03-28T23:00:00Z"_s;
}

void DayColumnTest::instantOfAMinute()
{
    QFETCH(QDateTime, day);
    QFETCH(int, minutes);
    QFETCH(QString, expected);
    QCOMPARE(DayColumn::instant(day, minutes).toUTC(), QDateTime::fromString(expected, Qt::ISODate));
}

void DayColumnTest::minutesAt_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("minute");
    QTest::newRow("100 by 15") << 100.0 << 15 << 105;
    QTest::newRow("100 by 30") << 100.0 << 30 << 90;
    QTest::newRow("above the day") << -30.0 << 15 << 0;
    QTest::newRow("just above the top") << -0.5 << 15 << 0;
    // The upper limit is the last full step inside the day, 1440 - 15 = 1425, not midnight itself.
    QTest::newRow("below the day") << 1250.0 << 15 << 1425;
    QTest::newRow("last half hour by 30") << 1240.0 << 30 << 1410;
    QTest::newRow("9:02 by 30") << 470.0 << 30 << 540;
    // 13 pixels are exactly 15 minutes. An inexact division that fell just short would round down
    // to 0.
    QTest::newRow("exact quarter") << 13.0 << 15 << 15;
    // 1e12 pixels are more minutes than an int can hold, so the limit has to be applied before the
    // conversion to int.
    QTest::newRow("far below") << 1e12 << 15 << 1425;
    QTest::newRow("far above") << -1e12 << 15 << 0;
    QTest::newRow("not a number") << qQNaN() << 15 << 0;
    QTest::newRow("infinite") << qInf() << 15 << 1425;
    // A step of 0 would otherwise mean dividing by zero.
    QTest::newRow("step below one counts as one") << 100.0 << 0 << 115;
}

void DayColumnTest::minutesAt()
{
    QFETCH(qreal, y);
    QFETCH(int, step);
    QFETCH(int, minute);
    QCOMPARE(DayColumn::minutes(y, step), minute);
}

// A column's share of the width loses 3 pixels on the left and 2 on the right, and a level moves
// the left edge in by 10 more. At 120 with two columns the share is 60, so b starts at 60 + 3 and
// is 60 - 5 = 55 wide.
void DayColumnTest::baseFrames_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QStringList>("expected"); // "id x width"

    QTest::newRow("alone: full width less 3 and 2")
        << QStringList{u"a 9:00 10:00"_s} << 140.0 << QStringList{u"a 3 135"_s};
    QTest::newRow("nested: 10 in, right edge kept")
        << QStringList{u"a 9:00 12:00"_s, u"b 10:00 11:00"_s} << 140.0 << QStringList{u"a 3 135"_s, u"b 13 125"_s};
    QTest::newRow("side by side in 120")
        << QStringList{u"a 9:00 11:00"_s, u"b 9:00 10:00"_s} << 120.0 << QStringList{u"a 3 55"_s, u"b 63 55"_s};
    // Shares are 50 wide. d covers all three at level 1: it starts at 3 + 10 and is 150 - 5 - 10 =
    // 135 wide, ending at 148 like c.
    QTest::newRow("span of three columns at level 1")
        << QStringList{u"a 9:00 12:00"_s, u"b 9:00 10:00"_s, u"c 9:15 9:45"_s, u"d 10:30 11:30"_s} << 150.0
        << QStringList{u"a 3 45"_s, u"b 53 45"_s, u"c 103 45"_s, u"d 13 135"_s};
    // At level 3 only 35 - 30 = 5 pixels would remain, so 12 is used and d ends at 45, past the
    // column's width of 40.
    QTest::newRow("never narrower than 12")
        << QStringList{u"a 8:00 14:00"_s, u"b 9:00 13:30"_s, u"c 10:00 13:00"_s, u"d 11:00 12:30"_s} << 40.0
        << QStringList{u"a 3 35"_s, u"b 13 25"_s, u"c 23 15"_s, u"d 33 12"_s};
}

void DayColumnTest::baseFrames()
{
    QFETCH(QStringList, input);
    QFETCH(qreal, width);
    QFETCH(QStringList, expected);
    const DayColumn column{plainDay(), width, {}, {}, {}};
    QStringList got;
    for (const auto& p : DayColumn::layout(events(plainDay(), input), plainDay())) {
        const auto f = column.baseFrame(p);
        // QString prints whole qreal values without decimals, which lets the expected texts say
        // "135".
        got << u"%1 %2 %3"_s.arg(p.id()).arg(f.x).arg(f.width);
    }
    QCOMPARE(got, expected);
}

// A hovered block grows over its neighbours until 24 pixels of them remain in view. For the pair
// at 120, b covers 63 to 118, so a may reach 118 - 24 = 94 and becomes 91 wide.
void DayColumnTest::hoverWidening_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<QString>("expected"); // "x width", or "none"

    const QStringList pair{u"a 9:00 11:00"_s, u"b 9:00 10:00"_s};
    QTest::newRow("left of two") << pair << 120.0 << u"a"_s << u"3 91"_s;
    QTest::newRow("right of two") << pair << 120.0 << u"b"_s << u"27 91"_s;
    QTest::newRow("lone block never widens") << QStringList{u"a 9:00 10:00"_s} << 120.0 << u"a"_s << u"none"_s;
    const QStringList nested{u"a 9:00 12:00"_s, u"b 10:00 11:00"_s};
    // Neither nested nor outer block has a neighbour column to grow into; both already end at 118.
    QTest::newRow("nested block gains nothing") << nested << 120.0 << u"b"_s << u"none"_s;
    QTest::newRow("outer block gains nothing") << nested << 120.0 << u"a"_s << u"none"_s;
    // a starts at 3 and c ends at 298, so b gets 3 + 24 = 27 to 298 - 24 = 274. In the row after
    // this one, n starts at 13 and would hold p back to 37 if it counted; the expected 27 shows
    // that only a does.
    QTest::newRow("middle of three, both sides limit")
        << QStringList{u"a 9:00 12:00"_s, u"b 9:00 11:00"_s, u"c 9:00 10:00"_s} << 300.0 << u"b"_s
        << u"27 247"_s;
    // n nests in a's column, further right than a, but after p has ended.
    QTest::newRow("neighbour apart in time does not limit")
        << QStringList{u"a 9:00 12:00"_s, u"p 9:30 10:30"_s, u"n 10:45 11:30"_s} << 200.0 << u"p"_s
        << u"27 171"_s;
    // At 40 pixels b ends at 38, and 24 less is 14, which is left of a's own right edge at 18.
    QTest::newRow("gain of 8 or less is none")
        << QStringList{u"a 9:00 11:00"_s, u"b 9:00 10:00"_s} << 40.0 << u"a"_s << u"none"_s;
}

void DayColumnTest::hoverWidening()
{
    QFETCH(QStringList, input);
    QFETCH(qreal, width);
    QFETCH(QString, hovered);
    QFETCH(QString, expected);
    const auto placed = DayColumn::layout(events(plainDay(), input), plainDay());
    DayColumn column{plainDay(), width, hovered, {}, {}};
    const auto frame = column.expandedFrame(find(placed, hovered), placed);
    QCOMPARE(frame ? u"%1 %2"_s.arg(frame->x).arg(frame->width) : u"none"_s, expected);

    // The block drawn: widened while hovered, never while anything is dragged.
    const auto blocks = column.arrange(placed);
    // The blocks come in the order of `placed`, so the record's offset in that list is also its
    // block's index. `placed` is const, so data() can't detach and the pointers belong to the same
    // array.
    const int i = int(&find(placed, hovered) - placed.data());
    QCOMPARE(blocks[i].widened, frame.has_value());
    if (frame) {
        QCOMPARE(blocks[i].frame.x(), frame->x);
        QCOMPARE(blocks[i].frame.width(), frame->width);
        QCOMPARE(blocks[i].shadowOpacity, 0.18);
    }
    // The dragged id matches no block here and `hovered` is still set, so it is the mere presence
    // of a drag that stops the widening.
    column.drag = DragState{u"other"_s, plainDay(), 0, 0};
    for (const auto& b : column.arrange(placed))
        QVERIFY(!b.widened);
}

// The values form a ladder: position in the layout, 99 for selected, 100 for widened, 101 for
// blocks nested in the hovered one, 200 for dragged. Plain positions are expected to stay below
// 99.
void DayColumnTest::zOrder_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QStringList>("expected"); // "id z" in layout order

    const QStringList three{u"a 9:00 12:00"_s, u"b 10:00 11:00"_s, u"c 13:00 14:00"_s};
    QTest::newRow("layout position") << three << QString() << QString() << QString()
                                     << QStringList{u"a 0"_s, u"b 1"_s, u"c 2"_s};
    QTest::newRow("selected at 99") << three << QString() << u"a"_s << QString()
                                    << QStringList{u"a 99"_s, u"b 1"_s, u"c 2"_s};
    QTest::newRow("nested in the hovered block at 101")
        << three << u"a"_s << QString() << QString() << QStringList{u"a 0"_s, u"b 101"_s, u"c 2"_s};
    // A drag stops the widening but not this raise, so b keeps 101 while c is dragged.
    QTest::newRow("nested in hovered also while dragging")
        << three << u"a"_s << QString() << u"c"_s << QStringList{u"a 0"_s, u"b 101"_s, u"c 200"_s};
    // b is both selected and dragged, and the higher value wins.
    QTest::newRow("dragged above all") << three << QString() << u"b"_s << u"b"_s
                                       << QStringList{u"a 0"_s, u"b 200"_s, u"c 2"_s};
    const QStringList pair{u"a 9:00 11:00"_s, u"b 9:00 10:00"_s};
    // a widens over b, so it has to be drawn above b even though b is selected.
    QTest::newRow("widened above selected") << pair << u"a"_s << u"b"_s << QString()
                                            << QStringList{u"a 100"_s, u"b 99"_s};
    QTest::newRow("hovered but not widened keeps its place")
        << QStringList{u"a 9:00 10:00"_s} << u"a"_s << QString() << QString() << QStringList{u"a 0"_s};
    // b shares its start with a and stands in its own column, so it keeps position 1 instead of
    // rising to 101.
    QTest::newRow("beside the hovered block is not nested")
        << pair << u"a"_s << QString() << QString() << QStringList{u"a 100"_s, u"b 1"_s};
    // A selected id that belongs to no block leaves the plain order as it is.
    QTest::newRow("selection of a due item touches no block")
        << pair << QString() << u"I_kwDO123"_s << QString() << QStringList{u"a 0"_s, u"b 1"_s};
}

void DayColumnTest::zOrder()
{
    QFETCH(QStringList, input);
    QFETCH(QString, hovered);
    QFETCH(QString, selected);
    QFETCH(QString, dragged);
    QFETCH(QStringList, expected);
    const auto placed = DayColumn::layout(events(plainDay(), input), plainDay());
    DayColumn column{plainDay(), 120, {}, {}, {}};
    // An empty text in a row means that the state is not set, so the field is left as it was
    // constructed.
    if (!hovered.isEmpty())
        column.hovered = hovered;
    if (!selected.isEmpty())
        column.selectedID = selected;
    if (!dragged.isEmpty())
        column.drag = DragState{dragged, plainDay(), 15, 0};
    const auto blocks = column.arrange(placed);
    QStringList got;
    for (int i = 0; i < placed.size(); ++i)
        got << u"%1 %2"_s.arg(placed[i].id()).arg(blocks[i].z);
    QCOMPARE(got, expected);
}

// The drag carries 30 minutes and -2 days. That is 30 * 52 / 60 = 26 pixels down and two column
// widths of 120, so 240 pixels, to the left.
void DayColumnTest::dragMovesOnlyTheDraggedBlock()
{
    const auto placed = DayColumn::layout(events(plainDay(), {u"a 9:00 10:00"_s, u"b 11:00 12:00"_s}), plainDay());
    DayColumn column{plainDay(), 120, u"a"_s, {}, DragState{u"a"_s, plainDay(), 30, -2}};
    const auto blocks = column.arrange(placed);
    // a is hovered too, but it stands alone and has nothing to widen into, so it keeps its width
    // of 120 - 5 = 115. The height is 52 - 2 = 50.
    QCOMPARE(blocks[0].frame, QRectF(3 - 240, 468 + 1 + 26, 115, 50));
    QVERIFY(blocks[0].dragged);
    QCOMPARE(blocks[0].shadowOpacity, 0.18);
    // b stays at its own place, 11 * 52 = 572 plus the usual 1 pixel, and gets no shadow.
    QCOMPARE(blocks[1].frame, QRectF(3, 572 + 1, 115, 50));
    QVERIFY(!blocks[1].dragged);
    QCOMPARE(blocks[1].shadowOpacity, 0.0);
}

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file, and its
// meta-object code needs to see that declaration.
TESSALY_TEST_MAIN(DayColumnTest)
#include "DayColumnTest.moc"
