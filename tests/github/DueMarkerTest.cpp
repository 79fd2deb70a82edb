/*
 * Checks how a due day is kept as an HTML comment inside a body text, and how days become text and
 * back. Reading picks one marker out of a body; writing strips the markers it finds and appends at
 * most one; the two are then run against each other. The rest covers the local and the UTC
 * formatter, whose tests switch `TZ` for the length of a lambda. Expectations about local time
 * outside such a lambda count on the process running in Tokyo's zone.
 */
#include "github/DueMarker.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

#include <ctime>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {
using OptString = std::optional<QString>;
const QString day = u"2025-03-07"_s;
const QString marked = u"<!-- tessaly-due: 2025-03-07 -->"_s;

// Runs `check` with the system time zone set to `zone`, then restores it.
template <typename F>
void inZone(const char* zone, F check)
{
    // The C library caches the zone, so a changed `TZ` counts only after tzset(), on the way in
    // and on the way out. A failed QCOMPARE inside `check` returns from the lambda alone, so the
    // lines after the call still run.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    check();
    qputenv("TZ", saved);
    tzset();
}
} // namespace

class DueMarkerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot named X_data first and then X once per row; the pair is tied together by
    // name alone.
    void readsFirstMarker_data();
    void readsFirstMarker();
    void writes_data();
    void writes();
    void writeIsStableAndReadable_data();
    void writeIsStableAndReadable();
    void markerText();
    void localFormatterGivesLocalDay();
    void utcFormatterGivesUtcDay();
    void parseGivesStartOfDay();
    void parseRejectsWhatIsNoDay_data();
    void parseRejectsWhatIsNoDay();
};

void DueMarkerTest::readsFirstMarker_data()
{
    QTest::addColumn<OptString>("body");
    QTest::addColumn<OptString>("expected");
    // A value streamed into a row must have exactly the column's type, hence the explicit
    // OptString. An empty optional means no body going in and no day coming out.
    QTest::newRow("no body") << OptString() << OptString();
    QTest::newRow("no marker") << OptString(u"Fix the login page"_s) << OptString();
    QTest::newRow("at the end") << OptString(u"Text\n\n"_s + marked) << OptString(day);
    QTest::newRow("crlf body") << OptString(u"Line 1\r\nLine 2\r\n\r\n"_s + marked + u"\r\n"_s) << OptString(day);
    QTest::newRow("only a marker") << OptString(marked) << OptString(day);
    QTest::newRow("two markers: the first counts")
        << OptString(u"A\n<!-- tessaly-due: 2025-01-01 -->\nB\n\n<!--tessaly-due:2025-02-02-->"_s)
        << OptString(u"2025-01-01"_s);
    QTest::newRow("no blanks") << OptString(u"<!--tessaly-due:2025-02-02-->"_s) << OptString(u"2025-02-02"_s);
    QTest::newRow("line breaks inside")
        << OptString(u"x <!--\ntessaly-due:\r\n2025-02-02\n-->"_s) << OptString(u"2025-02-02"_s);
    QTest::newRow("without the blank line") << OptString(u"Done."_s + marked) << OptString(day);
    QTest::newRow("other letter case") << OptString(u"<!-- TESSALY-DUE: 2025-02-02 -->"_s) << OptString();
    QTest::newRow("short fields") << OptString(u"<!-- tessaly-due: 2025-2-2 -->"_s) << OptString();
    // Reading checks only the shape, four, two and two digits. The calendar is left to parse(),
    // which refuses month 13.
    QTest::newRow("no real date, read as is")
        << OptString(u"<!-- tessaly-due: 2025-13-45 -->"_s) << OptString(u"2025-13-45"_s);
    QTest::newRow("not ascii digits") << OptString(u"<!-- tessaly-due: ２０２５-03-07 -->"_s) << OptString();
    // The first opening has a day but no closing before the next opening, so the match must start
    // over there.
    QTest::newRow("unclosed, then a real one")
        << OptString(u"<!-- tessaly-due: 2025-01-01 <!-- tessaly-due: 2025-02-02 -->"_s)
        << OptString(u"2025-02-02"_s);
    // A lone surrogate is not valid UTF-16; the marker behind it must still be found.
    QTest::newRow("unpaired surrogate before")
        << OptString(QString(QChar(0xD800)) + u"\n\n"_s + marked) << OptString(day);
}

void DueMarkerTest::readsFirstMarker()
{
    QFETCH(OptString, body);
    QFETCH(OptString, expected);
    QCOMPARE(DueMarker::read(body), expected);
}

void DueMarkerTest::writes_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<OptString>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << u"Fix the login page"_s << OptString(day)
                                << u"Fix the login page\n\n"_s + marked;
    QTest::newRow("empty body") << QString() << OptString(day) << marked;
    QTest::newRow("only blanks and line feeds") << u"  \n \n\n"_s << OptString(day) << marked;
    QTest::newRow("remove") << u"Text\n\n"_s + marked << OptString() << u"Text"_s;
    QTest::newRow("remove from empty") << QString() << OptString() << QString();
    QTest::newRow("a body that is only a marker") << marked << OptString() << QString();
    QTest::newRow("replace in a body that is only a marker")
        << marked << OptString(u"2025-04-04"_s) << u"<!-- tessaly-due: 2025-04-04 -->"_s;
    // Line feeds before a marker go with it and those after it stay: "A\n", marker, "\nB" becomes
    // "A\nB". The blank line before the second marker goes too, and one is put back with the new
    // marker.
    QTest::newRow("two markers")
        << u"A\n<!-- tessaly-due: 2025-01-01 -->\nB\n\n<!--tessaly-due:2025-02-02-->"_s
        << OptString(u"2025-04-04"_s) << u"A\nB\n\n<!-- tessaly-due: 2025-04-04 -->"_s;
    QTest::newRow("marker with line breaks inside")
        << u"T\n<!--\ntessaly-due:\n2025-02-02\n-->"_s << OptString() << u"T"_s;
    QTest::newRow("blanks before a marker without the blank line")
        << u"Done.  "_s + marked << OptString(day) << u"Done.\n\n"_s + marked;
    // Blanks, line feeds and carriage returns are trimmed at the end, but a tab is not.
    QTest::newRow("trailing tab kept") << u"Text\t"_s << OptString() << u"Text\t"_s;
    QTest::newRow("not markers stay")
        << u"<!-- TESSALY-DUE: 2025-02-02 --> <!-- tessaly-due: 2025-2-2 -->"_s << OptString()
        << u"<!-- TESSALY-DUE: 2025-02-02 --> <!-- tessaly-due: 2025-2-2 -->"_s;
    QTest::newRow("line feeds after a marker stay")
        << u"A"_s + marked + u"\n\nB"_s << OptString() << u"A\n\nB"_s;
    QTest::newRow("crlf body, remove") << u"Text\r\nmore\r\n\r\n"_s + marked + u"\r\n"_s << OptString()
                                       << u"Text\r\nmore"_s;
    // The separator is written as two plain line feeds even when the body uses CRLF.
    QTest::newRow("crlf body, replace") << u"Text\r\n\r\n"_s + marked << OptString(u"2025-04-04"_s)
                                        << u"Text\n\n<!-- tessaly-due: 2025-04-04 -->"_s;
    QTest::newRow("trailing cr goes") << u"Text\n\r"_s << OptString() << u"Text"_s;
    QTest::newRow("cr before a marker goes") << u"Text\r"_s + marked << OptString() << u"Text"_s;
    // Taking out the inner marker joins its neighbours into "<!-- tessaly-due:" plus "2025-01-01
    // -->", a marker again, so one pass is not enough.
    QTest::newRow("marker formed by removing another")
        << u"X <!-- tessaly-due: "_s + marked + u"2025-01-01 -->"_s << OptString() << u"X"_s;
}

void DueMarkerTest::writes()
{
    QFETCH(QString, body);
    // Here `day` is the row's column and hides the constant of the same name.
    QFETCH(OptString, day);
    QFETCH(QString, expected);
    QCOMPARE(DueMarker::write(body, day), expected);
}

void DueMarkerTest::writeIsStableAndReadable_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("empty") << QString();
    QTest::newRow("text") << u"Fix it\nsoon"_s;
    QTest::newRow("crlf") << u"a\r\n\r\n"_s + marked + u"\r\n"_s;
    QTest::newRow("two markers") << u"<!--tessaly-due:2025-02-02-->x\n"_s + marked;
    // Three levels deep: each removal forms the next marker, until nothing is left.
    QTest::newRow("nested") << u"<!-- tessaly-due: <!-- tessaly-due: "_s + marked + u"2025-01-01 -->2025-01-01 -->"_s;
    QTest::newRow("unclosed comment") << u"<!-- tessaly-due:"_s;
    QTest::newRow("ends in a line feed and a cr") << u"X\n\r"_s;
}

void DueMarkerTest::writeIsStableAndReadable()
{
    QFETCH(QString, body);
    const QString withDay = DueMarker::write(body, u"2030-12-31"_s);
    QCOMPARE(DueMarker::read(withDay), OptString(u"2030-12-31"_s));
    // Writing the same day twice must change nothing, and removing first and then writing must end
    // in the same text as writing directly. Otherwise repeated saves would make the body drift.
    QCOMPARE(DueMarker::write(withDay, u"2030-12-31"_s), withDay);
    const QString plain = DueMarker::write(body, std::nullopt);
    QCOMPARE(DueMarker::read(plain), OptString());
    QCOMPARE(DueMarker::write(plain, u"2030-12-31"_s), withDay);
}

void DueMarkerTest::markerText()
{
    QCOMPARE(DueMarker::marker(day), marked);
}

void DueMarkerTest::localFormatterGivesLocalDay()
{
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "Pacific/Kiritimati", "UTC"}) {
        inZone(zone, [] {
            // Built inside the lambda, so that local time means the zone just set.
            const QDateTime lateEvening(QDate(2025, 3, 6), QTime(23, 30), Qt::LocalTime);
            QCOMPARE(DueMarker::formatter().format(lateEvening), u"2025-03-06"_s);
        });
    }
    const QDateTime utcLate(QDate(2025, 3, 6), QTime(23, 30), Qt::UTC);
    QCOMPARE(DueMarker::formatter().format(utcLate), u"2025-03-07"_s); // Tokyo is UTC+9
    QCOMPARE(DueMarker::formatter().format(QDateTime()), QString());
    // Year 10000 does not fit the four-digit field, so it gives an empty text, as an invalid time
    // does.
    QCOMPARE(DueMarker::formatter().format(QDateTime(QDate(10000, 1, 1), QTime(12, 0), Qt::UTC)), QString());
}

void DueMarkerTest::utcFormatterGivesUtcDay()
{
    const QDateTime utcLate(QDate(2025, 3, 6), QTime(23, 30), Qt::UTC);
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "Pacific/Kiritimati"})
        inZone(zone, [&] { QCOMPARE(DueMarker::utcFormatter().format(utcLate), u"2025-03-06"_s); });
    QCOMPARE(DueMarker::utcFormatter().format(QDateTime(QDate(987, 6, 5), QTime(0, 0), Qt::UTC)), u"0987-06-05"_s);
}

void DueMarkerTest::parseGivesStartOfDay()
{
    QCOMPARE(DueMarker::formatter().parse(u"2025-03-07"),
             std::optional(QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::LocalTime)));
    // Midnight in Tokyo is 15:00 UTC on the day before.
    QCOMPARE(DueMarker::formatter().parse(u"2025-03-07")->toUTC(),
             QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC));
    QCOMPARE(DueMarker::utcFormatter().parse(u"2025-03-07"),
             std::optional(QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC)));
    // A day whose midnight does not exist locally starts at the first valid time.
    inZone("America/Santiago", [] {
        // Clocks there jump from 00:00 to 01:00 on this day, so the check compares the day after a
        // round trip, not the hour.
        const auto start = DueMarker::formatter().parse(u"2024-09-08");
        QVERIFY(start.has_value());
        QCOMPARE(DueMarker::formatter().format(*start), u"2024-09-08"_s);
    });
}

void DueMarkerTest::parseRejectsWhatIsNoDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("month 13") << u"2025-13-01"_s;
    QTest::newRow("day 45") << u"2025-03-45"_s;
    QTest::newRow("29 February of a common year") << u"2025-02-29"_s;
    // QDate has no year zero, though the text has the right shape.
    QTest::newRow("year zero") << u"0000-01-01"_s;
    QTest::newRow("short fields") << u"2025-3-7"_s;
    QTest::newRow("slashes") << u"2025/03/07"_s;
    QTest::newRow("trailing text") << u"2025-03-07T00:00"_s;
    QTest::newRow("leading blank") << u" 2025-03-07"_s;
    // Unicode counts these as digits too; only the ASCII ones may pass.
    QTest::newRow("wide digits") << u"２０２５-03-07"_s;
}

void DueMarkerTest::parseRejectsWhatIsNoDay()
{
    QFETCH(QString, text);
    QVERIFY(!DueMarker::formatter().parse(text));
    QVERIFY(!DueMarker::utcFormatter().parse(text));
}

TESSALY_TEST_MAIN(DueMarkerTest)
#include "DueMarkerTest.moc"
