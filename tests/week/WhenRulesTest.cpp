/*
 * Checks the arithmetic behind an event's start and end: moving either one, the length note, the
 * lists of times offered, and the Japanese labels. The timed and all-day tests work on a Span of
 * two local QDateTimes and compare what WhenRules returns with dates written out by hand. Two
 * further tests switch the process to New York and compare in UTC, so that a wrong offset on a
 * clock-change day can't hide behind a matching wall-clock time. The others run in the test's own
 * zone, which the label test needs to be Tokyo.
 */
#include "support/TestHome.h"
#include "week/JaFormat.h"
#include "week/LocalCalendar.h"
#include "week/WhenRules.h"

#include <QApplication>
#include <QtTest>

#include <ctime>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Local time, in whatever zone is in force when it is called. The year comes last, so only the
// rows that leave 2026 have to name it.
QDateTime whenAt(int month, int day, int hour = 0, int minute = 0, int year = 2026)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

using Span = WhenRules::Span;

// Runs a block with another system time zone, then restores the test's own.
class TimeZoneScope {
public:
    // The old value is read in the initialiser, before the body overwrites it. TZ belongs to the
    // whole process, and tzset() makes the C library read it again.
    explicit TimeZoneScope(const QByteArray& zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // A failing QCOMPARE returns from the test at once; restoring here keeps the zone from leaking
    // into the tests that follow.
    ~TimeZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

} // namespace

namespace QTest {
// Lets a failing QCOMPARE print both spans. Qt Test releases the text with delete[], hence
// qstrdup.
template <>
char* toString(const Span& span)
{
    return qstrdup(QByteArray(span.start.toString(Qt::ISODate).toUtf8() + " – "
                              + span.end.toString(Qt::ISODate).toUtf8()));
}
} // namespace QTest

// Qt Test runs the private slots in the order declared. A _data slot fills the table for the slot
// it is named after, which then runs once per row.
class WhenRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timedStartDayKeepsTimesAndLength();
    void timedStartTimeKeepsLength();
    void timedEndDayStaysAfterTheStart();
    void allDayStartKeepsTheNumberOfDays();
    void allDayEndDayNeverBeforeTheStart();
    void durationNote_data();
    void durationNote();
    void endChoicesFollowTheStart_data();
    void endChoicesFollowTheStart();
    void startChoicesAreTheQuarterHoursOfTheDay();
    void skippedTimeMovesToTheEndOfTheGap();
    void repeatedTimeTakesTheFirstOccurrence();
    void japaneseFormats();
};

// The bool is false for a timed event, true for an all-day one.
void WhenRulesTest::timedStartDayKeepsTimesAndLength()
{
    const Span span{whenAt(5, 8, 10), whenAt(5, 8, 11, 30)};
    QCOMPARE(WhenRules::setStartDay(span, false, whenAt(5, 12)), (Span{whenAt(5, 12, 10), whenAt(5, 12, 11, 30)}));
    // Over a month end, and seconds of the old start are dropped.
    const Span odd{whenAt(5, 8, 23, 0).addSecs(17), whenAt(5, 9, 0, 30)};
    // 23:00:17 to 0:30 is 5400 - 17 = 5383 seconds. The start loses its 17 seconds but the length
    // stays exact, so the end falls at 0:29:43 on 1 June.
    QCOMPARE(WhenRules::setStartDay(odd, false, whenAt(5, 31)),
             (Span{whenAt(5, 31, 23), whenAt(5, 31, 23).addSecs(5400 - 17)}));
}

void WhenRulesTest::timedStartTimeKeepsLength()
{
    const Span span{whenAt(5, 8, 10), whenAt(5, 8, 11, 30)};
    QCOMPARE(WhenRules::moveStart(span, false, whenAt(5, 8, 14, 15)), (Span{whenAt(5, 8, 14, 15), whenAt(5, 8, 15, 45)}));
    // An event that crosses midnight after the move.
    QCOMPARE(WhenRules::moveStart(span, false, whenAt(5, 8, 23)), (Span{whenAt(5, 8, 23), whenAt(5, 9, 0, 30)}));
}

void WhenRulesTest::timedEndDayStaysAfterTheStart()
{
    // The picked day brings only its date; the time is the end's own 1:00. In the last case 0:45
    // plus 15 minutes is that same 1:00, so nothing is pushed later.
    const Span span{whenAt(5, 8, 10), whenAt(5, 9, 1)};
    QCOMPARE(WhenRules::timedEndDay(span, whenAt(5, 11)), whenAt(5, 11, 1));
    // 01:00 on 8 May lies before the start: 15 minutes after the start instead.
    QCOMPARE(WhenRules::timedEndDay(span, whenAt(5, 8)), whenAt(5, 8, 10, 15));
    // Exactly the floor is the floor.
    QCOMPARE(WhenRules::timedEndDay({whenAt(5, 8, 0, 45), whenAt(5, 9, 1)}, whenAt(5, 8)), whenAt(5, 8, 1));
}

// The end moves by as many days as the start: 3 to 6 May is three days, so an end at 9:00 on 5 May
// goes to 9:00 on 8 May.
void WhenRulesTest::allDayStartKeepsTheNumberOfDays()
{
    const Span span{whenAt(5, 3), whenAt(5, 5)};
    QCOMPARE(WhenRules::setStartDay(span, true, whenAt(5, 10)), (Span{whenAt(5, 10), whenAt(5, 12)}));
    QCOMPARE(WhenRules::setStartDay(span, true, whenAt(4, 29)), (Span{whenAt(4, 29), whenAt(5, 1)}));
    // The start of the picked day, whatever time the pick carries.
    QCOMPARE(WhenRules::setStartDay(span, true, whenAt(5, 10, 15, 20)).start, whenAt(5, 10));
    // Moving the start by days keeps the end's own time of day.
    QCOMPARE(WhenRules::moveStart({whenAt(5, 3), whenAt(5, 5, 9)}, true, whenAt(5, 6)), (Span{whenAt(5, 6), whenAt(5, 8, 9)}));
}

void WhenRulesTest::allDayEndDayNeverBeforeTheStart()
{
    // The start is at noon on purpose: days are compared, not instants. Picking 3 May gives its
    // midnight although that is before noon, and 30 April is raised to the same midnight.
    const Span span{whenAt(5, 3, 12), whenAt(5, 5)};
    QCOMPARE(WhenRules::allDayEndDay(span, whenAt(5, 3)), whenAt(5, 3));
    QCOMPARE(WhenRules::allDayEndDay(span, whenAt(5, 9)), whenAt(5, 9));
    QCOMPARE(WhenRules::allDayEndDay(span, whenAt(4, 30)), whenAt(5, 3));
}

void WhenRulesTest::durationNote_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("note"); // empty: no note
    QTest::newRow("15 min") << qint64(15 * 60) << u"15分"_s;
    // Seconds are cut off, not rounded: 61 give one minute, 59 give none and so no note.
    QTest::newRow("one minute") << qint64(61) << u"1分"_s;
    QTest::newRow("under a minute") << qint64(59) << QString();
    QTest::newRow("60 min") << qint64(3600) << u"1時間"_s;
    QTest::newRow("90 min") << qint64(5400) << u"1時間30分"_s;
    QTest::newRow("2 h") << qint64(7200) << u"2時間"_s;
    QTest::newRow("23 h 45") << qint64(23 * 3600 + 45 * 60) << u"23時間45分"_s;
    // The last second with a note; from 86400 on there is none.
    QTest::newRow("23 h 59 min 59 s") << qint64(86399) << u"23時間59分"_s;
    QTest::newRow("24 h") << qint64(86400) << QString();
    QTest::newRow("two days") << qint64(2 * 86400) << QString();
    QTest::newRow("zero") << qint64(0) << QString();
    QTest::newRow("end before start") << qint64(-1800) << QString();
}

void WhenRulesTest::durationNote()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, note);
    const QDateTime start = whenAt(5, 8, 10);
    const std::optional<QString> got = WhenRules::duration(start, start.addSecs(seconds));
    QCOMPARE(got.value_or(QString()), note);
    // value_or() alone can't tell a missing note from an empty one.
    QCOMPARE(got.has_value(), !note.isEmpty());
}

void WhenRulesTest::endChoicesFollowTheStart_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<QDateTime>("last");
    QTest::newRow("10:00") << whenAt(5, 8, 10) << whenAt(5, 8, 10, 15) << whenAt(5, 8, 10, 30) << whenAt(5, 9, 10);
    // The steps count from the start itself and aren't rounded to the quarter hour: 10:05 gives
    // 10:20, not 10:15.
    QTest::newRow("10:05") << whenAt(5, 8, 10, 5) << whenAt(5, 8, 10, 20) << whenAt(5, 8, 10, 35) << whenAt(5, 9, 10, 5);
    QTest::newRow("23:50, over the year")
        << whenAt(12, 31, 23, 50) << whenAt(1, 1, 0, 5, 2027) << whenAt(1, 1, 0, 20, 2027) << whenAt(1, 1, 23, 50, 2027);
}

void WhenRulesTest::endChoicesFollowTheStart()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(QDateTime, last);
    const QList<QDateTime> choices = WhenRules::endChoices(start);
    // 96 steps of 15 minutes are 24 hours, so the last choice is the start's time a day later. A
    // wrong size ends the test here, before the indexing below.
    QCOMPARE(choices.size(), 96);
    QCOMPARE(choices[0], first);
    QCOMPARE(choices[1], second);
    QCOMPARE(choices.last(), last);
    for (int k = 1; k < choices.size(); ++k)
        QCOMPARE(choices[k - 1].secsTo(choices[k]), qint64(900));
}

void WhenRulesTest::startChoicesAreTheQuarterHoursOfTheDay()
{
    // The same list is expected for all three: only the start's day counts.
    for (const QDateTime& start : {whenAt(5, 8, 10, 5), whenAt(5, 8), whenAt(5, 8, 23, 59)}) {
        const QList<QDateTime> choices = WhenRules::times(start);
        QCOMPARE(choices.size(), 96);
        QCOMPARE(choices.first(), whenAt(5, 8));
        // 41 × 15 = 615 minutes after midnight, which is 10:15.
        QCOMPARE(choices[41], whenAt(5, 8, 10, 15));
        QCOMPARE(choices.last(), whenAt(5, 8, 23, 45));
    }
}

// Before the jump New York is at UTC-5, after it at UTC-4, so 1:59 is 6:59 UTC and 3:00 is 7:00
// UTC. Midnight is 5:00 UTC; going back twelve real hours from noon would land on 23:00 the
// evening before.
void WhenRulesTest::skippedTimeMovesToTheEndOfTheGap()
{
    TimeZoneScope zone("America/New_York");
    // Clocks jump from 2:00 to 3:00 on 8 March 2026.
    const QDate day(2026, 3, 8);
    QCOMPARE(LocalCalendar::at(day, QTime(2, 30))->toUTC(), QDateTime(day, QTime(7, 0), Qt::UTC));
    QCOMPARE(LocalCalendar::at(day, QTime(2, 30))->time(), QTime(3, 0));
    QCOMPARE(LocalCalendar::at(day, QTime(1, 59))->toUTC(), QDateTime(day, QTime(6, 59), Qt::UTC));
    QCOMPARE(LocalCalendar::at(day, QTime(3, 0))->toUTC(), QDateTime(day, QTime(7, 0), Qt::UTC));

    // A 2:30 start moved onto that day starts at 3:00 and keeps its length.
    const Span span{QDateTime(QDate(2026, 3, 7), QTime(2, 30)), QDateTime(QDate(2026, 3, 7), QTime(3, 30))};
    const Span moved = WhenRules::setStartDay(span, false, day.startOfDay());
    QCOMPARE(moved.start.toUTC(), QDateTime(day, QTime(7, 0), Qt::UTC));
    QCOMPARE(moved.start.secsTo(moved.end), qint64(3600));

    // That day has 23 hours: the start choices still begin at midnight.
    QCOMPARE(WhenRules::times(QDateTime(day, QTime(12, 0))).first().toUTC(), QDateTime(day, QTime(5, 0), Qt::UTC));
}

void WhenRulesTest::repeatedTimeTakesTheFirstOccurrence()
{
    TimeZoneScope zone("America/New_York");
    // 1:30 happens twice on 1 November 2026: first in summer time (UTC-4).
    const QDate day(2026, 11, 1);
    // The second 1:30, in winter time, would be 6:30 UTC.
    QCOMPARE(LocalCalendar::at(day, QTime(1, 30))->toUTC(), QDateTime(day, QTime(5, 30), Qt::UTC));
    QCOMPARE(LocalCalendar::at(day, QTime(0, 30))->toUTC(), QDateTime(day, QTime(4, 30), Qt::UTC));
    QCOMPARE(LocalCalendar::at(day, QTime(2, 30))->toUTC(), QDateTime(day, QTime(7, 30), Qt::UTC));
    // Adding days keeps the wall-clock time across the change.
    const QDateTime before(QDate(2026, 10, 31), QTime(9, 0));
    // 9:00 is 13:00 UTC before the change and 14:00 UTC after it, so these two days last 49 hours.
    QCOMPARE(LocalCalendar::addDays(before, 2)->toUTC(), QDateTime(QDate(2026, 11, 2), QTime(14, 0), Qt::UTC));
    // 48 real hours end at 8:00 on 2 November, only 47 hours on by the clock, and still count as
    // two days.
    QCOMPARE(LocalCalendar::daysBetween(before, before.addSecs(2 * 86400)), 2);
}

// Runs after the New York tests, so it also relies on their zone having been restored.
void WhenRulesTest::japaneseFormats()
{
    QCOMPARE(JaFormat::day(whenAt(5, 8, 13)), u"5月8日(金)"_s);
    QCOMPARE(JaFormat::day(whenAt(5, 11)), u"5月11日(月)"_s);
    QCOMPARE(JaFormat::day(whenAt(12, 31, 23, 59)), u"12月31日(木)"_s);
    // UTC instants are shown in local time (Tokyo here).
    QCOMPARE(JaFormat::day(QDateTime(QDate(2026, 5, 10), QTime(15, 30), Qt::UTC)), u"5月11日(月)"_s);
    // The hour has no leading zero, the minutes always have two digits.
    QCOMPARE(JaFormat::time(whenAt(5, 8, 9, 5)), u"9:05"_s);
    QCOMPARE(JaFormat::time(whenAt(5, 8, 13, 30)), u"13:30"_s);
    QCOMPARE(JaFormat::time(whenAt(5, 8, 0, 0)), u"0:00"_s);
    QCOMPARE(JaFormat::month(QDate(2026, 5, 20)), u"2026年5月"_s);
    QCOMPARE(JaFormat::month(QDate(2025, 12, 1)), u"2025年12月"_s);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
TESSALY_TEST_MAIN(WhenRulesTest)
#include "WhenRulesTest.moc"
