/*
 * Checks the date arithmetic behind a month calendar: the six-week grid, the first weekday read
 * from the settings, the marks on the cells and the step between months. Two weekday numberings
 * meet here: a first weekday runs from 1 for Sunday to 7 for Saturday, while a column's weekday
 * runs from 0 for Sunday to 6 for Saturday. Slots ending in _data fill a table, and the slot of
 * the same name runs once per row, fetching the columns by name. The tests share nothing but the
 * weekStart setting, which one of them writes and then removes.
 */
#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "week/JaFormat.h"
#include "week/MonthGrid.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class MonthGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixWeeksFromTheFirstWeekday_data();
    void sixWeeksFromTheFirstWeekday();
    void firstWeekdayOutsideTheWeekCountsAsSunday_data();
    void firstWeekdayOutsideTheWeekCountsAsSunday();
    void storedWeekStartIsGuarded();
    void weekdayRowFollowsTheFirstWeekday();
    void cellsCarryTheirMarks();
    void shiftMovesByWholeMonths_data();
    void shiftMovesByWholeMonths();
};

void MonthGridTest::sixWeeksFromTheFirstWeekday_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");

    // 1 May 2026 is a Friday.
    const QList<QDate> mayStarts{QDate(2026, 4, 26), QDate(2026, 4, 27), QDate(2026, 4, 28), QDate(2026, 4, 29),
                                 QDate(2026, 4, 30), QDate(2026, 5, 1),  QDate(2026, 4, 25)};
    // ws - 1 indexes the list. 1 May is weekday 6, so index 5 opens on the month itself, and
    // weekday 7 has the longest lead, six days back to 25 April. The grid holds 42 days, so the
    // last is the first plus 41.
    for (int ws = 1; ws <= 7; ++ws)
        QTest::addRow("May 2026, weekStart %d", ws)
            << QDate(2026, 5, 17) << ws << mayStarts[ws - 1] << mayStarts[ws - 1].addDays(41);

    // Across the turn of the year (1 January 2026 is a Thursday).
    QTest::newRow("Jan 2026, Sunday") << QDate(2026, 1, 1) << 1 << QDate(2025, 12, 28) << QDate(2026, 2, 7);
    // The month is given by its 31st here, so the grid must work from the month and not from the
    // day passed in. Weekday 5 is Thursday, so 1 January lands in the first column without any
    // lead days.
    QTest::newRow("Jan 2026, Thursday") << QDate(2026, 1, 31) << 5 << QDate(2026, 1, 1) << QDate(2026, 2, 11);
    // The opposite extreme: with Friday first, Thursday 1 January falls in the last column, behind
    // six days of December.
    QTest::newRow("Jan 2026, Friday") << QDate(2026, 1, 9) << 6 << QDate(2025, 12, 26) << QDate(2026, 2, 5);
    QTest::newRow("Dec 2025, Sunday") << QDate(2025, 12, 31) << 1 << QDate(2025, 11, 30) << QDate(2026, 1, 10);
    QTest::newRow("Dec 2025, Monday") << QDate(2025, 12, 1) << 2 << QDate(2025, 12, 1) << QDate(2026, 1, 11);

    // February 2026 starts on a Sunday and fills four weeks: still six rows.
    QTest::newRow("Feb 2026, Sunday") << QDate(2026, 2, 14) << 1 << QDate(2026, 2, 1) << QDate(2026, 3, 14);
    // 1 February is a Sunday, the last column when Monday comes first, so the first row holds a
    // single day of the month.
    QTest::newRow("Feb 2026, Monday") << QDate(2026, 2, 14) << 2 << QDate(2026, 1, 26) << QDate(2026, 3, 8);
    QTest::newRow("Feb 2024, leap") << QDate(2024, 2, 29) << 1 << QDate(2024, 1, 28) << QDate(2024, 3, 9);
}

void MonthGridTest::sixWeeksFromTheFirstWeekday()
{
    QFETCH(QDate, month);
    QFETCH(int, firstWeekday);
    QFETCH(QDate, first);
    QFETCH(QDate, last);

    const auto weeks = MonthGrid::weeks(month, firstWeekday);
    QCOMPARE(weeks.size(), 6);
    // Runs on across the row ends, so a gap or a repeated day between two weeks fails as well as
    // one inside a week.
    QDate expected = first;
    for (const auto& week : weeks) {
        QCOMPARE(week.size(), 7);
        // Qt counts Monday as 1 and Sunday as 7. The remainder plus one turns that into the
        // setting's numbering: Sunday 7 becomes 1, Monday 1 becomes 2, Saturday 6 becomes 7.
        QCOMPARE(week.first().dayOfWeek() % 7 + 1, firstWeekday);
        for (const QDate& day : week) {
            QCOMPARE(day, expected);
            expected = expected.addDays(1);
        }
    }
    QCOMPARE(weeks.last().last(), last);
    // The whole month is in the grid.
    QVERIFY(weeks.first().contains(QDate(month.year(), month.month(), 1)));
    const QDate monthEnd(month.year(), month.month(), month.daysInMonth());
    // The row of the last day varies, so all rows are searched: with Sunday first, 28 February
    // 2026 is in the fourth row and 31 May 2026 in the sixth.
    QVERIFY(std::any_of(weeks.cbegin(), weeks.cend(), [&](const auto& w) { return w.contains(monthEnd); }));
}

void MonthGridTest::firstWeekdayOutsideTheWeekCountsAsSunday_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("firstWeekday");
    QTest::newRow("1") << qint64(1) << 1;
    QTest::newRow("2") << qint64(2) << 2;
    QTest::newRow("7") << qint64(7) << 7;
    QTest::newRow("0") << qint64(0) << 1;
    QTest::newRow("8") << qint64(8) << 1;
    QTest::newRow("negative") << qint64(-3) << 1;
    // This is 2^32 + 2. Cut down to a 32-bit int it would become 2 and pass for Monday, so the
    // range has to be checked on the 64-bit value.
    QTest::newRow("overflowing int") << qint64(4294967298LL) << 1;
}

void MonthGridTest::firstWeekdayOutsideTheWeekCountsAsSunday()
{
    QFETCH(qint64, stored);
    QFETCH(int, firstWeekday);
    QCOMPARE(MonthGrid::firstWeekday(stored), firstWeekday);
    // weeks() and weekdayOfColumn() take an int. The overflowing row would reach them as 2 while
    // the table expects 1, so it stops after the check above.
    if (stored != int(stored))
        return;
    // The grid and the weekday row never index outside the week.
    const auto weeks = MonthGrid::weeks(QDate(2026, 5, 1), int(stored));
    QCOMPARE(weeks.first().first().dayOfWeek() % 7 + 1, firstWeekday);
    // With first weekday 2, column 0 gives (0 + 2 - 1) % 7 = 1, Monday, and column 6 gives 7 % 7 =
    // 0, Sunday.
    for (int column = 0; column < 7; ++column)
        QCOMPARE(MonthGrid::weekdayOfColumn(column, int(stored)), (column + firstWeekday - 1) % 7);
}

void MonthGridTest::storedWeekStartIsGuarded()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The key has to be absent for the first check, which covers the fallback to Sunday when
    // nothing is stored.
    defaults.remove(u"weekStart"_s);
    QCOMPARE(MonthGrid::storedFirstWeekday(), 1);
    defaults.setValue(u"weekStart"_s, 2);
    QCOMPARE(MonthGrid::storedFirstWeekday(), 2);
    defaults.setValue(u"weekStart"_s, -5);
    QCOMPARE(MonthGrid::storedFirstWeekday(), 1);
    defaults.setValue(u"weekStart"_s, 9);
    QCOMPARE(MonthGrid::storedFirstWeekday(), 1);
    // A string is not taken as a number, even when it holds a valid digit, so this falls back to 1
    // and not to 2.
    defaults.setValue(u"weekStart"_s, u"2"_s);
    QCOMPARE(MonthGrid::storedFirstWeekday(), 1);
    defaults.remove(u"weekStart"_s);
}

void MonthGridTest::weekdayRowFollowsTheFirstWeekday()
{
    const auto row = [](int firstWeekday) {
        QString text;
        for (int column = 0; column < 7; ++column)
            text += JaFormat::weekdaySymbol(MonthGrid::weekdayOfColumn(column, firstWeekday));
        return text;
    };
    QCOMPARE(row(1), u"日月火水木金土"_s);
    QCOMPARE(row(2), u"月火水木金土日"_s);
    QCOMPARE(row(7), u"土日月火水木金"_s);
    // Sunday (0) is the column drawn in red: last with weekStart 2.
    QCOMPARE(MonthGrid::weekdayOfColumn(6, 2), 0);
    QCOMPARE(MonthGrid::weekdayOfColumn(0, 1), 0);
}

void MonthGridTest::cellsCarryTheirMarks()
{
    const QDate month(2026, 5, 1);
    const auto rows = MonthGrid::cells(month, 1, QDate(2026, 5, 12), QDate(2026, 5, 12), QDate(2026, 5, 10));
    QHash<QDate, MonthGrid::Cell> byDay;
    for (const auto& row : rows)
        for (const auto& cell : row)
            byDay.insert(cell.day, cell);
    // The hash is keyed by date, so a day that appeared in two cells would leave fewer than 42
    // entries.
    QCOMPARE(byDay.size(), 42);

    // Selected and today at once: both marks (the picker draws it as selected).
    QVERIFY(byDay[QDate(2026, 5, 12)].selected);
    QVERIFY(byDay[QDate(2026, 5, 12)].today);
    // Iterating a QHash yields its values, so the lambda receives the cells and not the dates.
    QCOMPARE(std::count_if(byDay.cbegin(), byDay.cend(), [](const auto& c) { return c.selected; }), 1);

    QVERIFY(byDay[QDate(2026, 5, 9)].disabled);
    // The earliest day itself can still be picked; disabling starts the day before it.
    QVERIFY(!byDay[QDate(2026, 5, 10)].disabled);
    QVERIFY(byDay[QDate(2026, 4, 26)].disabled);
    QVERIFY(!byDay[QDate(2026, 4, 26)].inMonth);
    QVERIFY(byDay[QDate(2026, 5, 31)].inMonth);
    QVERIFY(!byDay[QDate(2026, 6, 1)].inMonth);
    // Lying outside the month does not disable a cell: 26 April is disabled because it comes
    // before 10 May, and 1 June is not.
    QVERIFY(!byDay[QDate(2026, 6, 1)].disabled);

    // Without an earliest day nothing is disabled.
    for (const auto& row : MonthGrid::cells(month, 2, QDate(2026, 5, 12), QDate(2026, 5, 3), std::nullopt))
        for (const auto& cell : row)
            QVERIFY(!cell.disabled);
}

void MonthGridTest::shiftMovesByWholeMonths_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("by");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("back over the year") << QDate(2026, 1, 1) << -1 << QDate(2025, 12, 1);
    QTest::newRow("forward over the year") << QDate(2025, 12, 1) << 1 << QDate(2026, 1, 1);
    // February has no 31st, so the day is cut back to the 28th instead of running over into March.
    QTest::newRow("31st into February") << QDate(2026, 1, 31) << 1 << QDate(2026, 2, 28);
    QTest::newRow("a year back") << QDate(2026, 5, 1) << -12 << QDate(2025, 5, 1);
}

void MonthGridTest::shiftMovesByWholeMonths()
{
    QFETCH(QDate, month);
    QFETCH(int, by);
    QFETCH(QDate, shown);
    QCOMPARE(MonthGrid::shift(month, by), shown);
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the metaobject that lists the slots has no definition.
TESSALY_TEST_MAIN(MonthGridTest)
#include "MonthGridTest.moc"
