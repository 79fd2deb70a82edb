/*
 * Checks the all-day band and the header of the week view as single widgets, without a model or
 * network behind them. Test events are written as short strings and spread over seven days, then
 * handed to a band whose callbacks append to a log. Each test reads geometry through the widgets'
 * own accessors, colours from grabbed images, and outcomes from that log or from a signal.
 * Everything is laid out from the same numbers: a 56-pixel gutter, then seven equal columns.
 * Colour checks count on the light appearance being forced before the first test runs.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "support/TestHome.h"
#include "week/AllDayBand.h"
#include "week/WeekHeader.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Sunday 6 to Saturday 12 December 2026 (TZ is pinned).
const QDate sunday(2026, 12, 6);
// Day d starts at x = 56 + d × 120, so the literal 120s and the pixel distances further down have
// to change together with this value.
constexpr qreal columnWidth = 120;

// "id first last": an all-day event from day `first` to day `last` of the
// week, both included.
CalendarEvent allDay(const QString& line, const QString& colour = u"#D50000"_s)
{
    // Split at single spaces, so an id cannot hold a space, and both day numbers must be there
    // because the parts are indexed without a check.
    const QStringList parts = line.split(u' ');
    CalendarEvent e;
    e.id = parts[0];
    e.title = parts[0];
    e.calendarID = u"primary"_s;
    e.calendarName = u"仕事"_s;
    e.isAllDay = true;
    e.start = sunday.addDays(parts[1].toInt()).startOfDay().toUTC();
    // The end is the midnight after the last day and does not belong to the event: "a 1 3" runs
    // from Monday 7 at 0:00 to Thursday 10 at 0:00, local time, stored in UTC.
    e.end = sunday.addDays(parts[2].toInt() + 1).startOfDay().toUTC();
    e.colorHex = colour;
    return e;
}

// Puts an event into each day it overlaps. Both comparisons are strict, so an event ending at
// midnight stays out of the day that begins then: "a 1 3" lands in days 1, 2 and 3, since its end
// equals the start of day 4. The order of `events` is kept within a day, and the tests rely on it
// for chip positions.
QList<AllDayBand::Day> bandWeek(const QList<CalendarEvent>& events)
{
    QList<AllDayBand::Day> days;
    for (int d = 0; d < 7; ++d) {
        AllDayBand::Day day{sunday.addDays(d).startOfDay(), {}};
        for (const CalendarEvent& e : events)
            if (e.start < day.start.addDays(1) && e.end > day.start)
                day.events << e;
        days << day;
    }
    return days;
}

// Compares red, green and blue one by one and ignores alpha. With the default tolerance, 0xD5
// (213) matches 201 but not 200.
bool closeColour(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A band with its actions written to a log; "ro" events are read-only.
struct Band {
    std::unique_ptr<AllDayBand> band = std::make_unique<AllDayBand>();
    QStringList log;

    explicit Band(const QList<CalendarEvent>& events)
    {
        band->setColumnWidth(columnWidth);
        band->setDays(bandWeek(events));
        // The width is 56 + 7 × 120 = 896. The height is read after setDays, so the resize keeps
        // the height the band has with its chips.
        band->resize(int(56 + 7 * columnWidth), band->height());
        AllDayBand::Actions actions;
        // The callbacks hold `this`, so a Band has to stay where it was constructed; moving it
        // would leave them writing to the old log.
        actions.select = [this](const CalendarEvent& e) { log << u"select "_s + e.id; };
        actions.move = [this](const CalendarEvent& e, const QDateTime& start) {
            log << u"move %1 %2"_s.arg(e.id, start.toLocalTime().toString(u"MM-dd HH:mm"_s));
        };
        actions.canWrite = [](const CalendarEvent& e) { return !e.id.startsWith(u"ro"_s); };
        actions.contextMenu = [this](const CalendarEvent& e, const QPoint&) { log << u"menu "_s + e.id; };
        band->setActions(actions);
        band->show();
    }

    // Moves in four equal steps, the last exactly at `to`: 180 pixels go 45, 90, 135, 180. With
    // `release` false the button stays down so that the held state can be examined, and the caller
    // has to send the release.
    void drag(const QPoint& from, const QPoint& to, bool release = true)
    {
        QTest::mousePress(band.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(band.get(), from + (to - from) * i / 4);
        if (release)
            QTest::mouseRelease(band.get(), Qt::LeftButton, {}, to);
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration; a slot ending in _data fills the table
// for the test of the same name, which then runs once per row.
class WeekBandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots, so the colours do not depend on the system's light or dark
    // setting.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void chipsFillTheirCells();
    void dragDays_data();
    void dragDays();
    void chipDrags_data();
    void chipDrags();
    void chipLook();
    void toolTipAndMenu();
    void headerTitles();
    void headerClick();
};

void WeekBandsTest::chipsFillTheirCells()
{
    Band b({allDay(u"a 1 3"_s), allDay(u"b 2 2"_s), allDay(u"c 2 2"_s)});
    // Tuesday holds three chips: 5 + 3 × chip + 2 × 4 + 5.
    // A chip is 23 high: a 12.5-point line (15) and 4 above and below;
    // cells are padded 5 and their chips 4 apart.
    QCOMPARE(b.band->height(), 87);
    QCOMPARE(*b.band->chipRect(1, u"a"_s), QRectF(56 + 120 + 5, 5, 110, 23));
    // The third chip lies below two chips and two gaps: 5 + 2 × (23 + 4) = 59.
    QCOMPARE(b.band->chipRect(2, u"c"_s)->top(), 59.0);
    QVERIFY(!b.band->chipRect(0, u"a"_s));
    QVERIFY(b.band->hasChips());

    // One chip: 5 + chip + 5.
    Band one({allDay(u"a 1 1"_s)});
    QCOMPARE(one.band->height(), 33);
    Band none({});
    QVERIFY(!none.band->hasChips());
}

void WeekBandsTest::dragDays_data()
{
    QTest::addColumn<qreal>("dx");
    QTest::addColumn<int>("days");
    QTest::newRow("1.5 columns") << 180.0 << 2;
    QTest::newRow("-1.5 columns") << -180.0 << -2;
    QTest::newRow("0.4 columns") << 48.0 << 0;
    // Halves round away from zero in both directions: 60 / 120 = 0.5 gives 1, and -0.5 gives -1.
    QTest::newRow("half a column") << 60.0 << 1;
    QTest::newRow("minus half a column") << -60.0 << -1;
    // Converting a NaN to int is undefined in C++, so the result has to be a definite 0.
    QTest::newRow("not a number") << qQNaN() << 0;
}

void WeekBandsTest::dragDays()
{
    QFETCH(qreal, dx);
    QFETCH(int, days);
    QCOMPARE(AllDayBand::dragDays(dx, columnWidth), days);
}

void WeekBandsTest::chipDrags_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("shownDays"); // offset while held
    QTest::addColumn<QStringList>("log");
    QTest::newRow("two days right") << u"a"_s << 180 << 2 << QStringList{u"select a"_s, u"move a 12-09 00:00"_s};
    QTest::newRow("one day left") << u"a"_s << -100 << -1 << QStringList{u"select a"_s, u"move a 12-06 00:00"_s};
    // 600 / 120 = 5 puts the start on Saturday 12 and the event's other two days past the shown
    // week; the offset is not cut off at the edge.
    QTest::newRow("beyond the week") << u"a"_s << 600 << 5 << QStringList{u"select a"_s, u"move a 12-12 00:00"_s};
    // 40 pixels count as a drag but round to 0 days, so not even a selection is logged, unlike the
    // 4-pixel click below.
    QTest::newRow("back in place: nothing, no selection") << u"a"_s << 40 << 0 << QStringList{};
    QTest::newRow("read-only: stays, nothing") << u"ro"_s << 180 << 0 << QStringList{};
    QTest::newRow("a short move is a click") << u"a"_s << 4 << 0 << QStringList{u"select a"_s};
}

void WeekBandsTest::chipDrags()
{
    QFETCH(QString, id);
    QFETCH(int, dx);
    QFETCH(int, shownDays);
    QFETCH(QStringList, log);
    // a: Monday to Wednesday; ro: Monday to Wednesday, read-only.
    Band b({allDay(id + u" 1 3"_s)});
    const QRectF before = *b.band->chipRect(2, id);
    const QPoint from = before.center().toPoint();
    b.drag(from, from + QPoint(dx, 2), false);
    // A held drag is expected for a writable event from 6 pixels on, even when it rounds to 0
    // days: the 40-pixel row has one, the 4-pixel row and the read-only row have none.
    QCOMPARE(b.band->bandDrag().has_value(), shownDays != 0 || (id == u"a"_s && std::abs(dx) >= 6));
    // Every chip of the event slides by whole columns, never up or down.
    for (int d = 1; d <= 3; ++d) {
        const QRectF shown = *b.band->chipRect(d, id);
        QCOMPARE(shown.left(), 56 + d * columnWidth + 5 + shownDays * columnWidth);
        QCOMPARE(shown.top(), 5.0);
    }
    QTest::mouseRelease(b.band.get(), Qt::LeftButton, {}, from + QPoint(dx, 2));
    QVERIFY(!b.band->bandDrag());
    // The callbacks only log and nobody calls setDays with a moved event, so the chip is back at
    // its old place after the release.
    QCOMPARE(*b.band->chipRect(2, id), before);
    QCOMPARE(b.log, log);
}

void WeekBandsTest::chipLook()
{
    // a in red, b with a broken colour (accent), a selected.
    Band b({allDay(u"a 1 1"_s), allDay(u"b 2 2"_s, u"#12345"_s)});
    const QColor background = OrbanaToolsDesign::background();
    // Grabs the band anew on each call and reads the pixel 1.5 pixels inside the chip's left edge
    // at half height. The event must have a chip on `day`, as the result of chipRect is
    // dereferenced.
    const auto stripe = [&](const QString& id, int day) {
        const QRectF chip = *b.band->chipRect(day, id);
        return b.band->grab().toImage().pixelColor(QPointF(chip.left() + 1.5, chip.center().y()).toPoint());
    };
    QVERIFY2(closeColour(stripe(u"a"_s, 1), QColor(0xD5, 0, 0)), qPrintable(stripe(u"a"_s, 1).name()));
    QVERIFY2(closeColour(stripe(u"b"_s, 2), OrbanaToolsDesign::accent()), qPrintable(stripe(u"b"_s, 2).name()));

    // The ring: accent, 0.5 to 2.5 pixels outside the chip, only while selected.
    const QRectF chip = *b.band->chipRect(1, u"a"_s);
    // The pixel row from 1 to 2 pixels above the chip.
    const QPoint ring(int(chip.center().x()), int(chip.top()) - 2);
    QVERIFY(closeColour(b.band->grab().toImage().pixelColor(ring), background));
    // Taken before the selection, as the baseline for the tint comparison below.
    const QImage plain = b.band->grab().toImage();
    b.band->setSelectedID(u"a"_s);
    QImage selected = b.band->grab().toImage();
    QVERIFY2(closeColour(selected.pixelColor(ring), OrbanaToolsDesign::accent(), 40),
             qPrintable(selected.pixelColor(ring).name()));
    // A selected chip is tinted more strongly.
    const QPoint inside = QPointF(chip.right() - 3, chip.center().y()).toPoint();
    // On the light background a stronger tint is darker, hence the lower lightness.
    QVERIFY(selected.pixelColor(inside).lightness() < plain.pixelColor(inside).lightness());
    // Another selection takes the ring away.
    b.band->setSelectedID(u"b"_s);
    selected = b.band->grab().toImage();
    QVERIFY(closeColour(selected.pixelColor(ring), background));
}

void WeekBandsTest::toolTipAndMenu()
{
    CalendarEvent e = allDay(u"a 1 1"_s);
    e.calendarName = u"<b>家族</b>"_s;
    e.location = u"箱根"_s;
    QCOMPARE(AllDayBand::toolTipText(e), u"<b>家族</b>\n箱根"_s);
    // A location that is a web address is left out of the tooltip text.
    e.location = u"https://example.com/room"_s;
    QCOMPARE(AllDayBand::toolTipText(e), u"<b>家族</b>"_s);
    e.location = u"箱根"_s;

    Band b({e});
    const QPoint on = b.band->chipRect(1, u"a"_s)->center().toPoint();
    // The middle of Thursday's column, x = 596, where no event lies.
    const QPoint off = QPoint(56 + 4 * 120 + 60, 20);
    // Sent directly, so the test need not wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, on, b.band->mapToGlobal(on));
    QApplication::sendEvent(b.band.get(), &help);
    QVERIFY(QToolTip::isVisible());
    // Names come from outside: shown as written, never as markup.
    QVERIFY2(QToolTip::text().contains(u"&lt;b&gt;家族&lt;/b&gt;"_s), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(u"箱根"_s));

    QContextMenuEvent menu(QContextMenuEvent::Mouse, on, b.band->mapToGlobal(on));
    QApplication::sendEvent(b.band.get(), &menu);
    QContextMenuEvent none(QContextMenuEvent::Mouse, off, b.band->mapToGlobal(off));
    QApplication::sendEvent(b.band.get(), &none);
    // One entry only: the empty spot opened no menu.
    QCOMPARE(b.log, QStringList{u"menu a"_s});
}

void WeekBandsTest::headerTitles()
{
    // Today is Sunday, which is red; Saturday a holiday.
    WeekHeader header;
    header.setColumnWidth(columnWidth);
    QList<WeekHeader::Title> titles;
    for (int d = 0; d < 7; ++d)
        titles << WeekHeader::Title{sunday.addDays(d).startOfDay(), d == 0 || d == 6, d == 0};
    header.setTitles(titles);
    header.resize(int(56 + 7 * columnWidth), header.height());
    header.show();
    const QImage image = header.grab().toImage();

    // Today's number: background-coloured digits on the accent lozenge.
    const QRectF lozenge = *header.todayLozenge();
    QCOMPARE(lozenge.left(), 56 + 10.0);
    QVERIFY(closeColour(image.pixelColor(QPointF(lozenge.left() + 2, lozenge.center().y()).toPoint()),
                 OrbanaToolsDesign::accent()));
    // One matching pixel on the lozenge's middle row is enough; 7 pixels at either end are
    // skipped.
    bool digit = false;
    for (int x = int(lozenge.left() + 7); x < int(lozenge.right() - 7); ++x)
        digit = digit || closeColour(image.pixelColor(x, int(lozenge.center().y())), OrbanaToolsDesign::background(), 30);
    QVERIFY(digit);

    // Weekday letters: red on Sunday and the holiday, muted elsewhere.
    const auto hasColour = [&](int day, qreal top, qreal bottom, const QColor& colour) {
        // Searches a strip 10 to 30 pixels from the cell's left edge for a single matching pixel;
        // the callers' rows separate the letter (10 to 25) from the number (26 to 52).
        const QRectF cell = header.cellRect(day);
        for (int y = int(top); y < int(bottom); ++y)
            for (int x = int(cell.left() + 10); x < int(cell.left() + 30); ++x)
                if (closeColour(image.pixelColor(x, y), colour, 30))
                    return true;
        return false;
    };
    const QColor red = OrbanaToolsDesign::red();
    QVERIFY(hasColour(0, 10, 25, red));
    QVERIFY(hasColour(6, 10, 25, red));
    QVERIFY(!hasColour(3, 10, 25, red));
    QVERIFY(hasColour(6, 26, 52, red));  // the holiday's number
    QVERIFY(!hasColour(3, 26, 52, red)); // a plain day's number
    QVERIFY(!header.cellRect(3).isEmpty());
    QCOMPARE(header.cellRect(3).left(), 56 + 3 * columnWidth);
}

void WeekBandsTest::headerClick()
{
    WeekHeader header;
    header.setColumnWidth(columnWidth);
    QList<WeekHeader::Title> titles;
    for (int d = 0; d < 7; ++d)
        titles << WeekHeader::Title{sunday.addDays(d).startOfDay(), d == 0, false};
    header.setTitles(titles);
    header.resize(int(56 + 7 * columnWidth), header.height());
    header.show();
    QList<QDateTime> clicked;
    connect(&header, &WeekHeader::dayClicked, this, [&](const QDateTime& day) { clicked << day; });
    // x = 636 lies in Thursday's cell (536 to 656), near its lower right corner, so the empty part
    // of a cell must react too.
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(int(56 + 4 * columnWidth + 100), header.height() - 3));
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(30, 20)); // the gutter
    // Pressed in one cell, released in another: no click.
    QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(int(56 + 10), 20));
    QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(int(56 + 2 * columnWidth + 10), 20));
    // Three gestures, one signal: only the click within Thursday's cell counts, and it carries
    // that day's midnight.
    QCOMPARE(clicked, QList<QDateTime>{sunday.addDays(4).startOfDay()});
}

TESSALY_TEST_MAIN(WeekBandsTest)
#include "WeekBandsTest.moc"
