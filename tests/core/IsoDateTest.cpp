/*
 * Checks IsoDate in both directions: parse() against a table of accepted and refused texts, and
 * format() against fixed output. parses_data() pairs each text with the moment it stands for, an
 * invalid QDateTime marking a text to refuse, and parses() runs once for each row.
 */
#include "core/IsoDate.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class IsoDateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parses_data();
    void parses();
    void formatsUtcWholeSeconds();
};

void IsoDateTest::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: refused
    const QDateTime quarterPast(QDate(2025, 3, 7), QTime(9, 15), Qt::UTC);
    QTest::newRow("Z") << u"2025-03-07T09:15:00Z"_s << quarterPast;
    // 18:15 at nine hours ahead of UTC is 09:15 UTC, so the offset is subtracted; the next row
    // adds eight hours to 01:15 and lands on the same moment.
    QTest::newRow("offset") << u"2025-03-07T18:15:00+09:00"_s << quarterPast;
    QTest::newRow("negative offset") << u"2025-03-07T01:15:00-08:00"_s << quarterPast;
    QTest::newRow("fraction") << u"2025-03-07T09:15:00.5Z"_s << quarterPast.addMSecs(500);
    // Digits past the milliseconds are cut off: .123456789 becomes 123 ms.
    QTest::newRow("long fraction") << u"2025-03-07T09:15:00.123456789Z"_s << quarterPast.addMSecs(123);
    QTest::newRow("no zone") << u"2025-03-07T09:15:00"_s << QDateTime();
    QTest::newRow("no seconds") << u"2025-03-07T09:15Z"_s << QDateTime();
    QTest::newRow("blank for T") << u"2025-03-07 09:15:00Z"_s << QDateTime();
    QTest::newRow("day only") << u"2025-03-07"_s << QDateTime();
    QTest::newRow("month 13") << u"2025-13-07T09:15:00Z"_s << QDateTime();
    QTest::newRow("hour 24") << u"2025-03-07T24:00:00Z"_s << QDateTime();
    QTest::newRow("empty fraction") << u"2025-03-07T09:15:00.Z"_s << QDateTime();
    QTest::newRow("trailing text") << u"2025-03-07T09:15:00Zx"_s << QDateTime();
    QTest::newRow("year zero") << u"0000-03-07T09:15:00Z"_s << QDateTime();
    QTest::newRow("empty") << QString() << QDateTime();
}

void IsoDateTest::parses()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto parsed = IsoDate::parse(text);
    // This runs first, so that a wrongly refused or wrongly accepted text fails here instead of
    // skipping the comparison below.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

void IsoDateTest::formatsUtcWholeSeconds()
{
    // The expected text holds only where local time is nine hours ahead of UTC: 17:15 becomes
    // 08:15. The 700 ms are dropped, not rounded up to 08:15:01.
    const QDateTime local(QDate(2025, 3, 1), QTime(17, 15, 0, 700), Qt::LocalTime); // Tokyo
    QCOMPARE(IsoDate::format(local), u"2025-03-01T08:15:00Z"_s);
    QCOMPARE(IsoDate::format(QDateTime()), QString());
}

TESSALY_TEST_MAIN(IsoDateTest)
#include "IsoDateTest.moc"
