/*
 * Checks how typed text becomes a date and time, and how a list of choices finds its nearest row,
 * its current row and the length shown beside a row. The text goes through TypedTime::resolve()
 * together with a list from WhenRules, which supplies the day. A start list holds the quarter
 * hours of one day; an end list begins 15 minutes after the start and runs to 24 hours after it,
 * so an early time of day falls on the next date. The tests share no state and can run in any
 * order.
 */
#include "support/TestHome.h"
#include "week/TimeChoices.h"
#include "week/TypedTime.h"
#include "week/WhenRules.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Local time on a day of May 2026; the tests differ only in day, hour and minute.
QDateTime typedAt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 5, day), QTime(hour, minute));
}

} // namespace

class TypedTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startChip_data();
    void startChip();
    void endChip_data();
    void endChip();
    void noChoicesRefuseEverything();
    void nearestPrefersTheEarlierOnATie_data();
    void nearestPrefersTheEarlierOnATie();
    void currentRowIsWithinAMinute();
    void rowLengths();
    void length_data();
    void length();
};

void TypedTimeTest::startChip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("result"); // invalid: refused, nothing changes

    // A default-constructed QDateTime is invalid, which startChip() takes as the sign for refused
    // text.
    const QDateTime refused;
    QTest::newRow("7") << u"7"_s << typedAt(8, 7);
    // Without a separator the last two digits are the minutes: 930 is 9 and 30, 1230 is 12 and 30.
    // One or two digits alone are an hour.
    QTest::newRow("930") << u"930"_s << typedAt(8, 9, 30);
    QTest::newRow("1230") << u"1230"_s << typedAt(8, 12, 30);
    QTest::newRow("0030") << u"0030"_s << typedAt(8, 0, 30);
    QTest::newRow("10:30") << u"10:30"_s << typedAt(8, 10, 30);
    // A single digit after the colon counts as whole minutes: 9:05, not 9:50.
    QTest::newRow("9：5 (full-width colon)") << u"9：5"_s << typedAt(8, 9, 5);
    QTest::newRow("10:") << u"10:"_s << typedAt(8, 10);
    // The doubled colon counts as one separator.
    QTest::newRow("10::30") << u"10::30"_s << typedAt(8, 10, 30);
    // A third part does not by itself refuse the text: here the result is 1:02, while 1:23:45 and
    // 10:30:45 below are refused.
    QTest::newRow("1:2:3") << u"1:2:3"_s << typedAt(8, 1, 2);
    QTest::newRow("10 30") << u"10 30"_s << typedAt(8, 10, 30);
    // The minutes need not match a choice: the list gives the day and does not round the time.
    QTest::newRow("10:07, off the quarter hours") << u"10:07"_s << typedAt(8, 10, 7);
    QTest::newRow("surrounding space") << u" 9:45 "_s << typedAt(8, 9, 45);
    // Hours run from 0 to 23, so 24 is not taken as the end of the day.
    QTest::newRow("24") << u"24"_s << refused;
    QTest::newRow("2400") << u"2400"_s << refused;
    QTest::newRow("99") << u"99"_s << refused;
    // Minutes may be left out after a colon, as in "10:" above, but the hour may not.
    QTest::newRow(":30") << u":30"_s << refused;
    // Splits into 9 and 60, and the next row into 12 and 75: minutes past 59 are refused and not
    // carried into the hour.
    QTest::newRow("960") << u"960"_s << refused;
    QTest::newRow("1275") << u"1275"_s << refused;
    QTest::newRow("1:23:45") << u"1:23:45"_s << refused;
    QTest::newRow("10:30:45") << u"10:30:45"_s << refused;
    QTest::newRow("abc") << u"abc"_s << refused;
    QTest::newRow(":") << u":"_s << refused;
    QTest::newRow("empty") << QString() << refused;

    // What a Japanese input method types: full-width digits, colon and space.
    QTest::newRow("１０：３０") << u"１０：３０"_s << typedAt(8, 10, 30);
    QTest::newRow("９３０") << u"９３０"_s << typedAt(8, 9, 30);
    QTest::newRow("１０　３０ (ideographic space)") << u"１０　３０"_s << typedAt(8, 10, 30);
    QTest::newRow("7：０５ (mixed)") << u"7：０５"_s << typedAt(8, 7, 5);
    QTest::newRow("２４：００") << u"２４：００"_s << refused;
    QTest::newRow("１２３４５") << u"１２３４５"_s << refused;

    // Other text that is not a time leaves the value alone (never 0:00).
    QTest::newRow("Arabic-Indic digits") << u"١٠:٣٠"_s << refused;
    // Unicode classes ① and ² as numbers, so a loose test for number characters would let them
    // through.
    QTest::newRow("circled digit") << u"①"_s << refused;
    QTest::newRow("superscript") << u"10:3²"_s << refused;
    QTest::newRow("letters after the colon") << u"10:ab"_s << refused;
    QTest::newRow("letters before the colon") << u"ab:30"_s << refused;
    QTest::newRow("space after the colon") << u"10: "_s << typedAt(8, 10);
}

void TypedTimeTest::startChip()
{
    QFETCH(QString, typed);
    QFETCH(QDateTime, result);
    // The start chip of an event at 10:00 on 8 May: the quarter hours of that day.
    const QList<QDateTime> choices = WhenRules::times(typedAt(8, 10));
    const std::optional<QDateTime> got = TypedTime::resolve(typed, choices);
    if (!result.isValid()) {
        // On failure the message shows the time that was wrongly accepted.
        QVERIFY2(!got, qPrintable(got ? got->toString(Qt::ISODate) : QString()));
        // parse() sees no choices, so this proves that the text itself is refused and not its
        // place in the list.
        QVERIFY(!TypedTime::parse(typed));
    } else {
        // Returns from the test on failure, before the empty optional would be dereferenced.
        QVERIFY(got);
        QCOMPARE(*got, result);
    }
}

void TypedTimeTest::endChip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("result");
    QTest::newRow("1130") << u"1130"_s << typedAt(8, 11, 30);
    QTest::newRow("0930, next day") << u"0930"_s << typedAt(9, 9, 30);
    // 10:10 is after the start but before the first choice, 10:15, so it already goes to the next
    // day.
    QTest::newRow("1010, next day") << u"1010"_s << typedAt(9, 10, 10);
    QTest::newRow("1015, the first choice") << u"1015"_s << typedAt(8, 10, 15);
    QTest::newRow("0:00, next day") << u"0:00"_s << typedAt(9, 0, 0);
}

void TypedTimeTest::endChip()
{
    QFETCH(QString, typed);
    QFETCH(QDateTime, result);
    // The end chip of an event starting at 10:00 on 8 May: first choice 10:15.
    const std::optional<QDateTime> got = TypedTime::resolve(typed, WhenRules::endChoices(typedAt(8, 10)));
    QVERIFY(got);
    QCOMPARE(*got, result);
}

void TypedTimeTest::noChoicesRefuseEverything()
{
    // 10:30 is a good time, but without choices there is no day to put it on. nearest() instead
    // hands the given time back unchanged.
    QVERIFY(!TypedTime::resolve(u"10:30"_s, {}));
    QCOMPARE(TimeChoices::nearest({}, typedAt(8, 10, 5)), typedAt(8, 10, 5));
}

void TypedTimeTest::nearestPrefersTheEarlierOnATie_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QDateTime>("nearest");
    QTest::newRow("on a choice") << typedAt(8, 10) << typedAt(8, 10);
    QTest::newRow("10:05") << typedAt(8, 10, 5) << typedAt(8, 10);
    // 10:07:30 is 450 seconds from both 10:00 and 10:15; the earlier one wins. At 10:08 it is 8
    // minutes against 7, so 10:15 does.
    QTest::newRow("10:07:30, a tie") << typedAt(8, 10, 7).addSecs(30) << typedAt(8, 10);
    QTest::newRow("10:08") << typedAt(8, 10, 8) << typedAt(8, 10, 15);
    // Times outside the list, even on another date, land on its first or last row.
    QTest::newRow("before the first") << typedAt(7, 20) << typedAt(8, 0);
    QTest::newRow("after the last") << typedAt(9, 3) << typedAt(8, 23, 45);
}

void TypedTimeTest::nearestPrefersTheEarlierOnATie()
{
    QFETCH(QDateTime, time);
    QFETCH(QDateTime, nearest);
    QCOMPARE(TimeChoices::nearest(WhenRules::times(typedAt(8, 10)), time), nearest);
}

void TypedTimeTest::currentRowIsWithinAMinute()
{
    QVERIFY(TimeChoices::isCurrent(typedAt(8, 10), typedAt(8, 10)));
    // The limit is exclusive: 59 seconds off still counts as the current row, 60 no longer does.
    QVERIFY(TimeChoices::isCurrent(typedAt(8, 10), typedAt(8, 10).addSecs(59)));
    QVERIFY(!TimeChoices::isCurrent(typedAt(8, 10), typedAt(8, 10).addSecs(60)));
    QVERIFY(!TimeChoices::isCurrent(typedAt(8, 10), typedAt(8, 10, 5)));
}

void TypedTimeTest::rowLengths()
{
    // End chip of an event starting at 10:00: the rows read 15分 … 24時間.
    const QList<QDateTime> end = WhenRules::endChoices(typedAt(8, 10));
    QStringList texts;
    // Lengths count from 10:00, which is 15 minutes before the list's first choice. A row without
    // a length becomes "-", so the indexes below stay in step with the choices.
    for (const QDateTime& choice : end)
        texts << TimeChoices::rowLength(end, choice).value_or(u"-"_s);
    QCOMPARE(texts.first(), u"15分"_s);
    QCOMPARE(texts[1], u"30分"_s);
    QCOMPARE(texts[3], u"1時間"_s);
    QCOMPARE(texts[4], u"1時間15分"_s);
    // Row i is (i + 1) × 15 minutes long: 95 × 15 = 1425 minutes, or 23 hours 45.
    QCOMPARE(texts[94], u"23時間45分"_s);
    QCOMPARE(texts.last(), u"24時間"_s);
    // A row at or before the base has no length.
    QVERIFY(!TimeChoices::rowLength(end, typedAt(8, 10)));
}

void TypedTimeTest::length_data()
{
    // QTest requires a row's values to have exactly the column's type, hence the qint64 around
    // each number.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("45 min") << qint64(2700) << u"45分"_s;
    // Left-over seconds are dropped, not rounded up to the full hour.
    QTest::newRow("59 min 59 s") << qint64(3599) << u"59分"_s;
    QTest::newRow("1 h") << qint64(3600) << u"1時間"_s;
    QTest::newRow("1 h 30") << qint64(5400) << u"1時間30分"_s;
    QTest::newRow("2 h") << qint64(7200) << u"2時間"_s;
    QTest::newRow("24 h") << qint64(86400) << u"24時間"_s;
    // 93900 seconds. Hours go on past 24 without turning into days.
    QTest::newRow("26 h 5") << qint64(26 * 3600 + 300) << u"26時間5分"_s;
}

void TypedTimeTest::length()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimeChoices::length(seconds), text);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
TESSALY_TEST_MAIN(TypedTimeTest)
#include "TypedTimeTest.moc"
