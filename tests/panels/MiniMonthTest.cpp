/*
 * Checks the small month calendar on two levels. The data-driven tests call the static MiniMonth
 * functions and compare plain values: dates, title, weekday letters, inks and the row of the shown
 * week. The remaining tests join a MiniMonth to a CalendarModel from their own ModelTestBed and
 * watch both sides at once, the widget's month and the model's anchor. Leafing changes the
 * widget's month alone, while picking a day moves the anchor, and a moved anchor ends the leafing,
 * so that month() is empty again. Their dates count from today, Wednesday 9 December 2026, in
 * weeks that begin on Sunday unless a test sets another start.
 */
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "model/ModelTestBed.h"
#include "panels/MiniMonth.h"
#include "support/AccessibleTree.h"
#include "support/Pixels.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

// The data-driven tests pass both types through addColumn and QFETCH, which carry values as meta
// types. The macro has to stand at global scope, hence the qualified names ahead of the unnamed
// namespace.
Q_DECLARE_METATYPE(tessaly::MiniMonth::Ink)
Q_DECLARE_METATYPE(tessaly::DateInterval)

namespace {

// Builds the seven days from first; the end is the start of the eighth day, so 6 December gives an
// interval up to 13 December. Days are added to the date and not hours to the time, which keeps
// the end at a day's start even when the clock changes in between.
DateInterval weekFrom(const QDate& first)
{
    return {first.startOfDay(), first.addDays(7).startOfDay()};
}

// A week that lies in no grid of the tests.
const DateInterval farWeek = weekFrom(QDate(2030, 6, 2));

// Flattens the grid row by row, so the order of the list is the reading order of the cells.
QList<QDate> days(const MiniMonth::Grid& grid)
{
    QList<QDate> out;
    for (const MiniMonth::Week& week : grid.weeks) {
        for (const MiniMonth::Day& day : week.days)
            out.append(day.date);
    }
    return out;
}

// Returns the ink of the first cell with this date, or nothing when the grid doesn't reach it.
// Callers need the difference, because the days at the edges of a grid come and go with the first
// weekday.
std::optional<MiniMonth::Ink> inkOf(const MiniMonth::Grid& grid, const QDate& date)
{
    for (const MiniMonth::Week& week : grid.weeks) {
        for (const MiniMonth::Day& day : week.days) {
            if (day.date == date)
                return day.ink;
        }
    }
    return std::nullopt;
}

// Collects the index of each marked row, counted from 0 at the top. A list, not a single number,
// lets a test notice two marked rows as well as none.
QList<int> shownRows(const MiniMonth::Grid& grid)
{
    QList<int> rows;
    for (int r = 0; r < grid.weeks.size(); ++r) {
        if (grid.weeks[r].shown)
            rows.append(r);
    }
    return rows;
}

// Mixes each channel as top times alpha plus ground times the rest: with alpha 0.1 the result is a
// tenth top and nine tenths ground. The colour returned is opaque, so it can be compared with a
// pixel that was painted onto the background.
QColor blendOver(const QColor& top, qreal alpha, const QColor& ground)
{
    return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

// Clicks the centre of the day's cell. The day has to lie in the month grid now on display; the
// check for an empty cell comes first, since the centre of an empty rectangle would be a point
// that belongs to no day. A failed check returns from this helper alone, and the calling test runs
// on.
void clickDay(MiniMonth& mini, const QDate& day)
{
    const QRect cell = mini.cellRect(day);
    QVERIFY2(!cell.isEmpty(), qPrintable(day.toString(Qt::ISODate)));
    QTest::mouseClick(&mini, Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

// Qt Test runs the slots in the order declared here and feeds each test from the slot with the
// same name plus _data, once per row. A renamed test therefore needs its _data slot renamed too.
class MiniMonthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. The paint test compares pixels with the design's colours, so the
    // mode is fixed here and not left to the system's setting.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void sixWeeksFromTheFirstWeekday_data();
    void sixWeeksFromTheFirstWeekday();
    void weekdayLabels_data();
    void weekdayLabels();
    void inks_data();
    void inks();
    void shownWeekRow_data();
    void shownWeekRow();

    void chevronsLeafWithoutMovingTheWeek();
    void leafingBackFromJanuaryShowsDecember();
    void movingTheWeekReturnsToItsMonth();
    void clickingADayMovesTheWeek();
    void storedWeekStartOutsideTheWeekCountsAsSunday();
    void followsTheFirstWeekdayOfTheModel();
    void paintsTodayAndTheShownWeek();
    void keysWalkTheDays();
};

// The pure grid ---------------------------------------------------------------

void MiniMonthTest::sixWeeksFromTheFirstWeekday_data()
{
    // The values of a row must follow these columns in order and type, and the fetching test uses
    // the same names.
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QString>("title");

    // 1 December 2026 is a Tuesday.
    const QList<QDate> decemberStarts{QDate(2026, 11, 29), QDate(2026, 11, 30), QDate(2026, 12, 1),
                                      QDate(2026, 11, 25), QDate(2026, 11, 26), QDate(2026, 11, 27),
                                      QDate(2026, 11, 28)};
    // ws counts weekdays from 1 for Sunday to 7 for Saturday, and the list holds the matching
    // first cell at ws - 1. With ws 3 the week begins on Tuesday, so the grid opens on 1 December
    // itself; with ws 4 it has to reach back to Wednesday 25 November.
    for (int ws = 1; ws <= 7; ++ws)
        QTest::addRow("Dec 2026, weekStart %d", ws) << QDate(2026, 12, 9) << ws << decemberStarts[ws - 1]
                                                     << u"2026年12月"_s;

    // 1 January 2027 is a Friday: the first row reaches back into 2026.
    const QList<QDate> januaryStarts{QDate(2026, 12, 27), QDate(2026, 12, 28), QDate(2026, 12, 29),
                                     QDate(2026, 12, 30), QDate(2026, 12, 31), QDate(2027, 1, 1),
                                     QDate(2026, 12, 26)};
    for (int ws = 1; ws <= 7; ++ws)
        QTest::addRow("Jan 2027, weekStart %d", ws) << QDate(2027, 1, 31) << ws << januaryStarts[ws - 1]
                                                     << u"2027年1月"_s;

    // The last rows reach into the next year.
    QTest::newRow("Dec 2027, Sunday") << QDate(2027, 12, 31) << 1 << QDate(2027, 11, 28) << u"2027年12月"_s;
    // February 2026 begins on a Sunday and fills four weeks: still six rows,
    // and row one starts on the first itself.
    QTest::newRow("Feb 2026, Sunday") << QDate(2026, 2, 1) << 1 << QDate(2026, 2, 1) << u"2026年2月"_s;

    // A first weekday outside 1…7 counts as Sunday.
    for (int ws : {0, 8, -3, 100, std::numeric_limits<int>::min()})
        QTest::addRow("weekStart %d", ws) << QDate(2026, 12, 9) << ws << QDate(2026, 11, 29) << u"2026年12月"_s;
}

// Walks all 42 cells and expects each to be one day after the last, which rules out gaps, repeats
// and a wrong order in one pass.
void MiniMonthTest::sixWeeksFromTheFirstWeekday()
{
    QFETCH(QDate, shown);
    QFETCH(int, weekStart);
    QFETCH(QDate, first);
    QFETCH(QString, title);

    // Today and the shown week are put far outside the tested months, so nothing but the month and
    // the first weekday shapes this grid.
    const MiniMonth::Grid grid = MiniMonth::grid(shown, weekStart, QDate(2000, 1, 1), farWeek);
    QCOMPARE(grid.title, title);
    QCOMPARE(grid.monthStart, QDate(shown.year(), shown.month(), 1));
    QCOMPARE(grid.weeks.size(), 6);
    // Mirrors the fallback that the test demands: a value outside 1 to 7 is treated as 1, Sunday.
    const int firstWeekday = weekStart >= 1 && weekStart <= 7 ? weekStart : 1;
    QDate expected = first;
    for (const MiniMonth::Week& week : grid.weeks) {
        QCOMPARE(week.days.size(), 7);
        // QDate numbers Monday 1 to Sunday 7, while weekStart has Sunday as 1. The remainder plus
        // one converts: Sunday 7 becomes 1, Monday 1 becomes 2, Saturday 6 becomes 7.
        QCOMPARE(week.days.first().date.dayOfWeek() % 7 + 1, firstWeekday);
        for (const MiniMonth::Day& day : week.days) {
            QCOMPARE(day.date, expected);
            expected = expected.addDays(1);
        }
    }
    // Whatever the first weekday, the grid must hold the whole month, so its first and its last
    // day are both looked up.
    const QList<QDate> all = days(grid);
    QVERIFY(all.contains(grid.monthStart));
    QVERIFY(all.contains(QDate(shown.year(), shown.month(), shown.daysInMonth())));
}

void MiniMonthTest::weekdayLabels_data()
{
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<QString>("labels");

    QTest::newRow("Sunday") << 1 << u"日月火水木金土"_s;
    QTest::newRow("Monday") << 2 << u"月火水木金土日"_s;
    QTest::newRow("Wednesday") << 4 << u"水木金土日月火"_s;
    QTest::newRow("Saturday") << 7 << u"土日月火水木金"_s;
    QTest::newRow("zero") << 0 << u"日月火水木金土"_s;
    QTest::newRow("eight") << 8 << u"日月火水木金土"_s;
    QTest::newRow("negative") << -1 << u"日月火水木金土"_s;
}

// Asks for the letters twice, from the function itself and from a full grid, so that the two can't
// drift apart. The grid gets an invalid date as today, since the letters don't depend on it.
void MiniMonthTest::weekdayLabels()
{
    QFETCH(int, weekStart);
    QFETCH(QString, labels);

    QCOMPARE(MiniMonth::weekdayLabels(weekStart).join(QString()), labels);
    QCOMPARE(MiniMonth::grid(QDate(2026, 12, 9), weekStart, QDate(), farWeek).weekdays.join(QString()), labels);
}

void MiniMonthTest::inks_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<MiniMonth::Ink>("ink");

    // The rows set the order of precedence: today wins over Sunday and over a foreign month, and a
    // foreign month wins over Sunday. So Sunday 29 November is OtherMonth in December's grid, but
    // 2 January is Today there when it is today.
    const QDate december(2026, 12, 9);
    const QDate today(2026, 12, 9); // a Wednesday
    QTest::newRow("today") << december << today << today << MiniMonth::Ink::Today;
    QTest::newRow("a Sunday of the month") << december << today << QDate(2026, 12, 13) << MiniMonth::Ink::Sunday;
    QTest::newRow("a Saturday is not marked") << december << today << QDate(2026, 12, 12) << MiniMonth::Ink::Plain;
    QTest::newRow("a weekday") << december << today << QDate(2026, 12, 31) << MiniMonth::Ink::Plain;
    QTest::newRow("the month before") << december << today << QDate(2026, 11, 30) << MiniMonth::Ink::OtherMonth;
    QTest::newRow("a Sunday of the month before")
        << december << today << QDate(2026, 11, 29) << MiniMonth::Ink::OtherMonth;
    QTest::newRow("a Sunday of the next year") << december << today << QDate(2027, 1, 3) << MiniMonth::Ink::OtherMonth;
    QTest::newRow("today outside the month")
        << december << QDate(2027, 1, 2) << QDate(2027, 1, 2) << MiniMonth::Ink::Today;
    QTest::newRow("today on a Sunday") << december << QDate(2026, 12, 13) << QDate(2026, 12, 13)
                                       << MiniMonth::Ink::Today;
}

void MiniMonthTest::inks()
{
    QFETCH(QDate, shown);
    QFETCH(QDate, today);
    QFETCH(QDate, day);
    QFETCH(MiniMonth::Ink, ink);

    // The ink of a day must not depend on the first weekday. Some grids don't contain the day,
    // such as the one from Monday 30 November when 29 November is asked for, and these are passed
    // over.
    for (int weekStart = 1; weekStart <= 7; ++weekStart) {
        const MiniMonth::Grid grid = MiniMonth::grid(shown, weekStart, today, farWeek);
        if (const auto found = inkOf(grid, day))
            QCOMPARE(*found, ink);
    }
    // The loop alone would pass if the day were found in no grid. Here the grid from Sunday must
    // contain it, as a missing day gives an empty optional that doesn't equal the ink.
    QCOMPARE(inkOf(MiniMonth::grid(shown, 1, today, farWeek), day), std::optional(ink));
}

void MiniMonthTest::shownWeekRow_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<DateInterval>("week");
    QTest::addColumn<QList<int>>("rows");

    // The row is the distance from the grid's first day divided by seven. December's grid from
    // Sunday begins on 29 November, so 6 December is 7 days on, row 1, and 3 January is 35 days
    // on, row 5. 10 January would be 42 days on, one row past the end.
    QTest::newRow("second row") << QDate(2026, 12, 9) << 1 << weekFrom(QDate(2026, 12, 6)) << QList<int>{1};
    QTest::newRow("first row, from the month before")
        << QDate(2026, 12, 9) << 1 << weekFrom(QDate(2026, 11, 29)) << QList<int>{0};
    QTest::newRow("Monday weeks") << QDate(2026, 12, 9) << 2 << weekFrom(QDate(2026, 12, 28)) << QList<int>{4};
    QTest::newRow("last row, into the next year")
        << QDate(2026, 12, 9) << 1 << weekFrom(QDate(2027, 1, 3)) << QList<int>{5};
    QTest::newRow("across the year, in January's grid")
        << QDate(2027, 1, 15) << 1 << weekFrom(QDate(2026, 12, 27)) << QList<int>{0};
    QTest::newRow("a week outside the grid") << QDate(2026, 12, 9) << 1 << weekFrom(QDate(2027, 1, 10))
                                             << QList<int>{};
    QTest::newRow("before the grid") << QDate(2026, 12, 9) << 1 << weekFrom(QDate(2026, 11, 22)) << QList<int>{};
}

void MiniMonthTest::shownWeekRow()
{
    QFETCH(QDate, shown);
    QFETCH(int, weekStart);
    QFETCH(DateInterval, week);
    QFETCH(QList<int>, rows);

    QCOMPARE(shownRows(MiniMonth::grid(shown, weekStart, QDate(), week)), rows);
}

// The widget ----------------------------------------------------------------------

void MiniMonthTest::chevronsLeafWithoutMovingTheWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    mini.resize(248, mini.sizeHint().height());
    QCOMPARE(mini.previousButton()->toolTip(), u"前の月"_s);
    QCOMPARE(mini.nextButton()->toolTip(), u"次の月"_s);
    QCOMPARE(mini.grid().monthStart, QDate(2026, 12, 1));
    // An empty month() means that the widget follows the model's week; it holds a date only while
    // a month has been leafed to.
    QCOMPARE(mini.month(), std::nullopt);

    // Anchor and request count are taken before the first click and compared after settle(), so
    // that work started by the leafing has had its turn.
    const QDateTime anchor = model.anchor();
    const qsizetype requests = bed.google.requests().size();
    QTest::mouseClick(mini.nextButton(), Qt::LeftButton);
    QCOMPARE(mini.month(), std::optional(QDate(2027, 1, 1)));
    QCOMPARE(mini.grid().title, u"2027年1月"_s);
    QTest::mouseClick(mini.nextButton(), Qt::LeftButton);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 2, 1));
    QTest::mouseClick(mini.previousButton(), Qt::LeftButton);
    QTest::mouseClick(mini.previousButton(), Qt::LeftButton);
    QTest::mouseClick(mini.previousButton(), Qt::LeftButton);
    QCOMPARE(mini.grid().monthStart, QDate(2026, 11, 1));
    // Leafing never touches the week table.
    bed.settle();
    QCOMPARE(model.anchor(), anchor);
    QCOMPARE(bed.google.requests().size(), requests);
    // November's last row is the shown week; in February's grid no row is.
    QCOMPARE(shownRows(mini.grid()), QList<int>{5});
    mini.leaf(3);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 2, 1));
    QCOMPARE(shownRows(mini.grid()), QList<int>{});
}

void MiniMonthTest::leafingBackFromJanuaryShowsDecember()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // The anchor is the 31st, a day that many months lack, and the steps cross the year both ways:
    // back 12 from December 2026 gives December 2025, and 13 forward from there gives January
    // 2027.
    model.go(at(QDate(2027, 1, 31), 15));
    bed.settle();
    MiniMonth mini(model);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 1, 1));
    mini.leaf(-1);
    QCOMPARE(mini.grid().monthStart, QDate(2026, 12, 1));
    QCOMPARE(mini.grid().title, u"2026年12月"_s);
    mini.leaf(-12);
    QCOMPARE(mini.grid().monthStart, QDate(2025, 12, 1));
    mini.leaf(13);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 1, 1));
}

void MiniMonthTest::movingTheWeekReturnsToItsMonth()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    mini.leaf(2);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 2, 1));

    // The same day again is no move: the leafed month stays.
    model.go(model.anchor());
    QCOMPARE(mini.grid().monthStart, QDate(2027, 2, 1));

    // One week on from 9 December the shown week begins on 13 December, 14 days after the grid's
    // first cell, hence row 2.
    model.move(1);
    QCOMPARE(mini.month(), std::nullopt);
    QCOMPARE(mini.grid().monthStart, QDate(2026, 12, 1));
    QCOMPARE(shownRows(mini.grid()), QList<int>{2});

    // Moving past the end of the month takes the small month along.
    mini.leaf(-3);
    // Three more weeks lead from 16 December to 6 January. The widget stood on September after the
    // leafing, so January shows that it follows the anchor and doesn't step on from the leafed
    // month.
    model.move(3);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 1, 1));
    bed.settle();
}

void MiniMonthTest::clickingADayMovesTheWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    mini.resize(248, mini.sizeHint().height());
    mini.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mini));

    // A day of the next month in the last row: the week table goes there and
    // the small month follows to that day's month.
    const QDate target(2027, 1, 7);
    clickDay(mini, target);
    QCOMPARE(model.anchor(), target.startOfDay());
    QCOMPARE(model.weekRange(), weekFrom(QDate(2027, 1, 3)));
    QCOMPARE(mini.month(), std::nullopt);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 1, 1));
    // January's grid from Sunday begins on 27 December, which puts the week of 3 January in row 1;
    // before the click the same week was the last row of December's grid.
    QCOMPARE(shownRows(mini.grid()), QList<int>{1});
    bed.settle();
    QVERIFY(!bed.eventRequests(QDate(2027, 1, 3).startOfDay()).isEmpty());

    // From a leafed month, a click returns to following.
    mini.leaf(3);
    const QDate april(2027, 4, 14);
    clickDay(mini, april);
    QCOMPARE(model.anchor(), april.startOfDay());
    QCOMPARE(mini.month(), std::nullopt);
    QCOMPARE(mini.grid().monthStart, QDate(2027, 4, 1));

    // A press that leaves the day before its release picks nothing.
    const QDateTime before = model.anchor();
    // Both days lie in the shown April grid, so press and release each hit a real cell and only
    // the difference between the two cells stops the click.
    QTest::mousePress(&mini, Qt::LeftButton, Qt::NoModifier, mini.cellRect(QDate(2027, 4, 20)).center());
    QTest::mouseRelease(&mini, Qt::LeftButton, Qt::NoModifier, mini.cellRect(QDate(2027, 4, 22)).center());
    QCOMPARE(model.anchor(), before);
    bed.settle();
}

void MiniMonthTest::storedWeekStartOutsideTheWeekCountsAsSunday()
{
    ModelTestBed bed;
    // The value is stored before the model is made, so that the model starts out with it. 9 is no
    // weekday, and the grid must open on Sunday 29 November.
    UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::WeekStartKey), 9);
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    const MiniMonth::Grid grid = mini.grid();
    QCOMPARE(grid.weekdays.first(), u"日"_s);
    QCOMPARE(grid.weeks.size(), 6);
    QCOMPARE(grid.weeks.first().days.first().date, QDate(2026, 11, 29));
    QCOMPARE(shownRows(grid), QList<int>{1});
}

void MiniMonthTest::followsTheFirstWeekdayOfTheModel()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    // The first weekday changes after the widget exists, so its grid has to take up the new value
    // from the model and not keep the one from its construction.
    model.setWeekStart(2);
    const MiniMonth::Grid grid = mini.grid();
    QCOMPARE(grid.weekdays.join(QString()), u"月火水木金土日"_s);
    for (const MiniMonth::Week& week : grid.weeks)
        QCOMPARE(week.days.first().date.dayOfWeek(), int(Qt::Monday));
    // Wednesday 9 December lies in the week from Monday 7 December.
    QCOMPARE(shownRows(grid), QList<int>{1});
    QCOMPARE(grid.weeks[1].days.first().date, QDate(2026, 12, 7));
    bed.settle();
}

void MiniMonthTest::paintsTodayAndTheShownWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    mini.resize(248, mini.sizeHint().height());
    // Six rows of 2 + 26 pixels make 168, and the other parts add 66, so the height is 234. It
    // holds for any month, because the grid has six rows even when the month fills four.
    QCOMPARE(mini.sizeHint().height(), 10 + 28 + 6 + 16 + 6 * (2 + 26) + 6);

    const QImage image = renderOnBackground(mini);
    const QColor background = OrbanaToolsDesign::background();
    // Today's cell is filled with the accent colour.
    const QRect today = mini.cellRect(wednesday);
    // The sample lies three pixels in from the corner and not at the centre, where the stroke of a
    // number could hide the fill.
    QVERIFY(near(image.pixelColor(today.left() + 3, today.top() + 3), OrbanaToolsDesign::accent()));
    // The rest of its row carries the faint accent of the shown week.
    const QRect monday = mini.cellRect(wednesday.addDays(-2));
    QVERIFY(near(image.pixelColor(monday.left() + 3, monday.top() + 3),
                 blendOver(OrbanaToolsDesign::accent(), 0.1, background)));
    // Another row has no background.
    const QRect later = mini.cellRect(wednesday.addDays(7));
    QVERIFY(near(image.pixelColor(later.left() + 3, later.top() + 3), background));
    // A Sunday's number is red.
    const QRect sunday = mini.cellRect(QDate(2026, 12, 20));
    bool red = false;
    // Looks for a single red pixel, because a thin number fills little of its cell. The tolerance
    // of 40 admits strokes softened at their edges. 20 December lies outside the shown week, so no
    // accent lies under the number.
    for (int y = sunday.top(); y <= sunday.bottom() && !red; ++y) {
        for (int x = sunday.left(); x <= sunday.right() && !red; ++x)
            red = near(image.pixelColor(x, y), OrbanaToolsDesign::red(), 40);
    }
    QVERIFY(red);
    // The cells share the width between the 12-pixel insets.
    QCOMPARE(mini.cellRect(QDate(2026, 11, 29)).left(), 12);
    // QRect::right() is the last pixel inside, hence the extra 1: 248 - 12 - 1 is 235. Seven
    // columns share the 224 pixels from 12 to 235, 32 each.
    QCOMPARE(mini.cellRect(QDate(2026, 12, 5)).right(), 248 - 12 - 1);
}

void MiniMonthTest::keysWalkTheDays()
{
    AccessibleEvents screenReader;
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    FocusWatch::install();
    QWidget window;
    // The three widgets have no parent until the layout adds them to the window, which then owns
    // them. The window is declared after the bed, so it goes first at the end and takes the
    // MiniMonth with it while the model still lives.
    auto* before = new QPushButton(u"前"_s);
    auto* mini = new MiniMonth(model);
    auto* after = new QPushButton(u"後"_s);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(mini);
    column->addWidget(after);
    window.resize(300, 340);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto focus = [] { return QApplication::focusWidget(); };
    // Sends the key to whatever widget has the focus at that moment. After a Tab the next key thus
    // goes to the new stop, as it would for a user.
    const auto key = [&](int k) { QTest::keyClick(focus(), Qt::Key(k)); };

    // Tab: the chevrons above, then the days as one stop, then on.
    before->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        stops << focus();
    }
    // The inner parentheses are needed: the macro would otherwise split its arguments at the
    // commas between the braces.
    QCOMPARE(stops, (QList<QWidget*>{mini->previousButton(), mini->nextButton(), mini, after}));
    key(Qt::Key_Backtab);
    QCOMPARE(focus(), mini);

    // The keyboard starts on the week table's day, today, ringed and spoken.
    QCOMPARE(mini->keyboardDay(), QDate(2026, 12, 9));
    QVERIFY(FocusRing::shown(mini));
    QVERIFY(ringedAt(*mini, mini->cellRect(QDate(2026, 12, 9))));
    // value(0) gives an empty string while no event has arrived, so the retry can go on asking
    // without reading past the end of the list.
    QTRY_COMPARE(screenReader.named(QAccessible::Focus).value(0), u"2026年12月9日 水曜日、今日"_s);
    QAccessibleInterface* today = findAccessible(accessibleOf(mini), u"2026年12月9日 水曜日、今日"_s);
    QVERIFY(today && today->state().focused);

    // Right goes one day on, to the 10th, and Down a week, to the 17th.
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    QCOMPARE(mini->keyboardDay(), QDate(2026, 12, 17));
    QVERIFY(ringedAt(*mini, mini->cellRect(QDate(2026, 12, 17))));
    QVERIFY(!ringedAt(*mini, mini->cellRect(QDate(2026, 12, 9))));
    QCOMPARE(screenReader.named(QAccessible::Focus).last(), u"2026年12月17日 木曜日"_s);
    // The interface found before the keys moved is asked again, so the state must come from the
    // present keyboard day.
    QVERIFY(!today->state().focused);
    // Moving the keys moves no week.
    QCOMPARE(model.anchor(), QDate(2026, 12, 9).startOfDay());

    // Page Down leafs to the next month; Return goes to the day there.
    key(Qt::Key_PageDown);
    // Page Down keeps the day of the month, 17 December to 17 January. In January's grid, which
    // begins on 27 December, that day is 21 days on, row 3, as checked after Return.
    QCOMPARE(mini->keyboardDay(), QDate(2027, 1, 17));
    QCOMPARE(mini->month(), std::optional(QDate(2027, 1, 1)));
    QCOMPARE(model.anchor(), QDate(2026, 12, 9).startOfDay());
    key(Qt::Key_Return);
    QCOMPARE(model.anchor(), QDate(2027, 1, 17).startOfDay());
    QCOMPARE(mini->month(), std::nullopt);
    QCOMPARE(shownRows(mini->grid()), QList<int>{3});
    QCOMPARE(focus(), mini);

    // Up past the month's first day leafs back; Space goes there.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Up);
    // Three weeks up from 17 January pass the 10th and the 3rd and end on 27 December. January's
    // grid also contains that day, yet the month turns back to the one the day belongs to.
    QCOMPARE(mini->keyboardDay(), QDate(2026, 12, 27));
    QCOMPARE(mini->grid().monthStart, QDate(2026, 12, 1));
    key(Qt::Key_Space);
    QCOMPARE(model.anchor(), QDate(2026, 12, 27).startOfDay());

    // The chevrons leaf the keyboard's day along.
    QTest::mouseClick(mini->nextButton(), Qt::LeftButton);
    QCOMPARE(mini->keyboardDay(), QDate(2027, 1, 27));
    bed.settle();
}

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it, at the end.
TESSALY_TEST_MAIN(MiniMonthTest)

#include "MiniMonthTest.moc"
