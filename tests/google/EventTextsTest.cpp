/*
 * Checks the texts and values derived from a calendar event: its time range, the time left, its
 * colour, its place and the title for joining its meeting. Each _data slot fills a table that the
 * slot of the same name runs through row by row. Where a whole event is needed, timed() builds a
 * plain one and the slot sets just the field under test, so a failing row points at that field.
 */
#include "google/EventTexts.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Local (Asia/Tokyo) wall-clock times of fixed dates.
QDateTime localAt(int month, int day, int hour, int minute)
{
    // The time is built in the local zone but handed over in UTC, so timeText() has to convert it
    // back: 9:05 in Tokyo is stored as 0:05 UTC.
    return QDateTime(QDate(2026, month, day), QTime(hour, minute)).toUTC();
}

CalendarEvent timed(const QDateTime& start, const QDateTime& end)
{
    CalendarEvent e;
    e.id = u"primary/e1"_s;
    e.title = u"打ち合わせ"_s;
    e.start = start;
    e.end = end;
    return e;
}

} // namespace

class EventTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeTexts_data();
    void timeTexts();
    void remaining_data();
    void remaining();
    void hexColours_data();
    void hexColours();
    void places_data();
    void places();
    void joinTitles_data();
    void joinTitles();
};

void EventTextsTest::timeTexts_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("text");
    // The hour has no leading zero, the minutes do.
    QTest::newRow("morning") << localAt(3, 10, 9, 5) << localAt(3, 10, 10, 0) << false << u"9:05–10:00"_s;
    QTest::newRow("afternoon") << localAt(3, 10, 14, 30) << localAt(3, 10, 15, 45) << false << u"14:30–15:45"_s;
    QTest::newRow("past midnight, no date") << localAt(3, 10, 23, 30) << localAt(3, 11, 0, 30) << false
                                            << u"23:30–0:30"_s;
    // The all-day flag decides, not the times: 9:00 to 10:00 still reads as all day.
    QTest::newRow("all day with times") << localAt(3, 10, 9, 0) << localAt(3, 10, 10, 0) << true << u"終日"_s;
    QTest::newRow("all day") << localAt(3, 10, 0, 0) << localAt(3, 11, 0, 0) << true << u"終日"_s;
}

void EventTextsTest::timeTexts()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QString, text);
    CalendarEvent e = timed(start, end);
    e.isAllDay = allDay;
    QCOMPARE(timeText(e), text);
    // An en dash is easily mistaken for a hyphen in the expected strings, so the code point is
    // checked by number as well.
    if (!allDay)
        QVERIFY(timeText(e).contains(QChar(0x2013)));
}

void EventTextsTest::remaining_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    // One minute is the least that is shown, also for an event that starts now or has already
    // begun.
    QTest::newRow("-3") << -3 << u"あと1分"_s;
    QTest::newRow("0") << 0 << u"あと1分"_s;
    QTest::newRow("1") << 1 << u"あと1分"_s;
    QTest::newRow("59") << 59 << u"あと59分"_s;
    QTest::newRow("60") << 60 << u"あと1時間"_s;
    QTest::newRow("61") << 61 << u"あと1時間1分"_s;
    QTest::newRow("119") << 119 << u"あと1時間59分"_s;
    QTest::newRow("120") << 120 << u"あと2時間"_s;
    QTest::newRow("135") << 135 << u"あと2時間15分"_s;
    // Hours do not roll over into days, unlike in EventReminders::label(): 1440 is 24 hours, and
    // 12345 is 205 × 60 + 45.
    QTest::newRow("1440") << 1440 << u"あと24時間"_s;
    QTest::newRow("12345") << 12345 << u"あと205時間45分"_s;
}

void EventTextsTest::remaining()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(remainingText(minutes), text);
}

void EventTextsTest::hexColours_data()
{
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<QColor>("colour"); // invalid: none
    // 66, 133 and 244 are 42, 85 and F4 in hexadecimal.
    const QColor google(66, 133, 244);
    QTest::newRow("hash upper") << std::optional<QString>(u"#4285F4"_s) << google;
    QTest::newRow("bare lower") << std::optional<QString>(u"4285f4"_s) << google;
    // Trimming covers the space, the tab and the ideographic space U+3000, but not the line break
    // two rows below.
    QTest::newRow("blanks around") << std::optional<QString>(u" \t#4285F4 \u3000"_s) << google;
    QTest::newRow("black") << std::optional<QString>(u"#000000"_s) << QColor(0, 0, 0);
    QTest::newRow("line break not trimmed") << std::optional<QString>(u"#4285F4\n"_s) << QColor();
    QTest::newRow("three digits") << std::optional<QString>(u"#abc"_s) << QColor();
    QTest::newRow("two hashes") << std::optional<QString>(u"##4285F4"_s) << QColor();
    QTest::newRow("eight digits") << std::optional<QString>(u"#4285F4FF"_s) << QColor();
    QTest::newRow("not hex") << std::optional<QString>(u"ghijkl"_s) << QColor();
    // Six characters long, so a check of the length alone would let it through, and a number
    // parser that takes a sign would read it.
    QTest::newRow("signed") << std::optional<QString>(u"+42851"_s) << QColor();
    QTest::newRow("blanks only") << std::optional<QString>(u"   "_s) << QColor();
    // A present but empty string, as opposed to the absent one in the next row; both give no
    // colour.
    QTest::newRow("empty") << std::optional<QString>(QString()) << QColor();
    QTest::newRow("none") << std::optional<QString>() << QColor();
}

void EventTextsTest::hexColours()
{
    QFETCH(std::optional<QString>, hex);
    QFETCH(QColor, colour);
    const auto got = colorFromHex(hex);
    QCOMPARE(got.has_value(), colour.isValid());
    // Rows that expect no colour end here, as there is no value to look into.
    if (got) {
        QCOMPARE(got->rgb(), colour.rgb());
        QCOMPARE(got->alpha(), 255);
        // Held as plain RGB: converting it again changes nothing.
        QCOMPARE(*got, got->toRgb());
    }
}

void EventTextsTest::places_data()
{
    QTest::addColumn<std::optional<QString>>("location");
    QTest::addColumn<QStringList>("rooms");
    QTest::addColumn<std::optional<QString>>("place");
    const QStringList ab{u"A"_s, u"B"_s};
    // A real location wins over the rooms. Only its ends are trimmed; the blanks inside stay.
    QTest::newRow("trimmed location") << std::optional<QString>(u"  \n本社 3F 会議室\n "_s) << ab
                                      << std::optional<QString>(u"本社 3F 会議室"_s);
    QTest::newRow("web address gives rooms") << std::optional<QString>(u"https://zoom.us/j/1"_s) << ab
                                             << std::optional<QString>(u"A・B"_s);
    // The scheme is recognised in capitals and behind a leading blank.
    QTest::newRow("web address in capitals") << std::optional<QString>(u" HTTPS://meet.example/x"_s) << ab
                                             << std::optional<QString>(u"A・B"_s);
    QTest::newRow("plain http") << std::optional<QString>(u"Http://x"_s) << QStringList{u"会議室1"_s}
                                << std::optional<QString>(u"会議室1"_s);
    QTest::newRow("no location, rooms") << std::optional<QString>() << ab << std::optional<QString>(u"A・B"_s);
    // A blank location counts as none, and with no rooms the result is absent rather than an empty
    // string.
    QTest::newRow("blank location, no rooms") << std::optional<QString>(u"  "_s) << QStringList{}
                                              << std::optional<QString>();
    QTest::newRow("web address, no rooms") << std::optional<QString>(u"http://x"_s) << QStringList{}
                                           << std::optional<QString>();
    QTest::newRow("nothing") << std::optional<QString>() << QStringList{} << std::optional<QString>();
}

void EventTextsTest::places()
{
    QFETCH(std::optional<QString>, location);
    QFETCH(QStringList, rooms);
    QFETCH(std::optional<QString>, place);
    CalendarEvent e = timed(localAt(3, 10, 9, 0), localAt(3, 10, 10, 0));
    e.location = location;
    e.rooms = rooms;
    // The namespace is needed because QFETCH has declared a local variable that is also called
    // place.
    QCOMPARE(tessaly::place(e), place);
}

void EventTextsTest::joinTitles_data()
{
    QTest::addColumn<std::optional<QUrl>>("url");
    QTest::addColumn<QString>("title");
    QTest::newRow("zoom") << std::optional<QUrl>(QUrl(u"https://zoom.us/j/123"_s)) << u"Zoom に参加"_s;
    // QUrl lower-cases the host, so ZOOM.us matches, and a sub-domain counts as the service
    // itself.
    QTest::newRow("zoom sub-domain") << std::optional<QUrl>(QUrl(u"https://us02web.ZOOM.us/j/1"_s))
                                     << u"Zoom に参加"_s;
    QTest::newRow("meet") << std::optional<QUrl>(QUrl(u"https://meet.google.com/abc-defg-hij"_s))
                          << u"Meet に参加"_s;
    QTest::newRow("zoom in the path only") << std::optional<QUrl>(QUrl(u"https://example.com/zoom.us"_s))
                                           << u"会議に参加"_s;
    // The match needs the whole host or a dot before zoom.us; a plain comparison of the ending
    // would accept this one.
    QTest::newRow("a host that only ends in zoom.us")
        << std::optional<QUrl>(QUrl(u"https://evilzoom.us/j/1"_s)) << u"会議に参加"_s;
    QTest::newRow("zoom.us inside another host")
        << std::optional<QUrl>(QUrl(u"https://zoom.us.example.com/j/1"_s)) << u"会議に参加"_s;
    QTest::newRow("other host") << std::optional<QUrl>(QUrl(u"https://teams.example.com/x"_s)) << u"会議に参加"_s;
    // With a single slash the address has a path but no host, so the general title is used.
    QTest::newRow("no host") << std::optional<QUrl>(QUrl(u"https:/x"_s)) << u"会議に参加"_s;
    QTest::newRow("none") << std::optional<QUrl>() << u"会議に参加"_s;
}

void EventTextsTest::joinTitles()
{
    QFETCH(std::optional<QUrl>, url);
    QFETCH(QString, title);
    CalendarEvent e = timed(localAt(3, 10, 9, 0), localAt(3, 10, 10, 0));
    e.meetingURL = url;
    QCOMPARE(joinTitle(e), title);
}

TESSALY_TEST_MAIN(EventTextsTest)
#include "EventTextsTest.moc"
