/*
 * Checks how Google calendar JSON becomes the program's own event and calendar values, from the
 * parser to the finished fields. Most cases parse a small JSON text, build a RawEvent from it and
 * convert that with a CalendarInfo, which supplies the id prefix, name and fallback colour. Two
 * outcomes are kept apart throughout: data that is readable but not to be shown gives an empty
 * optional, while a wrong JSON type or broken JSON throws JsonError. The expected local times hold
 * only when the process runs in the Asia/Tokyo zone, nine hours ahead of UTC.
 */
#include "core/Json.h"
#include "google/CalendarInfo.h"
#include "google/RawEvent.h"
#include "google/RawEventPage.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;


namespace {

// Leaves summaryOverride unset, so the calendar name in converted events comes from the summary
// unless a test changes it.
CalendarInfo rawCalendar()
{
    CalendarInfo c;
    c.id = u"me@example.com"_s;
    c.summary = u"仕事"_s;
    c.backgroundColor = u"#123456"_s;
    return c;
}

// A timed event around `extra` members ("," + members, or empty).
QByteArray eventJson(const QByteArray& extra)
{
    // The base event is valid and shown on its own, so a difference in a test's result comes from
    // the extra members. The start equals 01:00 UTC.
    return R"({"id":"e1","start":{"dateTime":"2024-05-01T10:00:00+09:00"},)"
           R"("end":{"dateTime":"2024-05-01T11:00:00+09:00"})"
        + extra + "}";
}

// Runs the whole path in one call. An empty result means the event is hidden; a JsonError from
// parsing or decoding passes straight through to the test.
std::optional<CalendarEvent> convert(const QByteArray& json, const CalendarInfo& cal = rawCalendar())
{
    return RawEvent::fromJson(JsonObject::parse(json)).event(cal);
}

// Builds expected instants directly in UTC, so they do not depend on the local zone or on the
// parsing code under test.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// QtTest runs the private slots as tests and uses a slot ending in _data to fill the table for the
// slot of the same name without that ending. A new test must be declared here under Q_SLOTS, or it
// will not run.
class RawEventTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hiddenEvents_data();
    void hiddenEvents();
    void instants_data();
    void instants();
    void timedEventCrossingMidnight();
    void allDayEventSpansLocalDays();
    void fieldsOfAFullEvent();
    void titlesAndCalendarNames();
    void colours_data();
    void colours();
    void meetingLink_data();
    void meetingLink();
    void eventLinkIsWebOnly_data();
    void eventLinkIsWebOnly();
    void plainText_data();
    void plainText();
    void attendeesAndRooms();
    void reminders_data();
    void reminders();
    void badPagesFailToDecode_data();
    void badPagesFailToDecode();
    void unknownAndNullKeysAreIgnored();
    void pageWithoutItems();
    void calendarInfo();
    void calendarInfoRejectsBadEntries_data();
    void calendarInfoRejectsBadEntries();
    void isoFormat();
    void brokenUnicodeIsHarmless();
};

// Rows for the rules that decide whether an event is shown: its status, the user's own answer, and
// whether both times can be read.
void RawEventTest::hiddenEvents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("shown");
    const QByteArray times = R"("start":{"dateTime":"2024-05-01T10:00:00Z"},"end":{"dateTime":"2024-05-01T11:00:00Z"})";
    // Puts the members between the id and the times and adds the commas itself, so rows here pass
    // members without a leading comma, unlike the argument of eventJson.
    const auto with = [&](const QByteArray& members) { return "{\"id\":\"e\"," + members + "," + times + "}"; };
    // The user has accepted this one, which shows that cancellation hides an event whatever the
    // answer was.
    QTest::newRow("cancelled") << with(R"("status":"cancelled","summary":"x","attendees":[{"self":true,"responseStatus":"accepted"}])") << false;
    QTest::newRow("tentative") << with(R"("status":"tentative")") << true;
    QTest::newRow("confirmed") << with(R"("status":"confirmed")") << true;
    QTest::newRow("no status") << eventJson({}) << true;
    // The user's entry comes second, so the search must go on past guests until it meets one with
    // self set to true.
    QTest::newRow("declined by me") << with(R"("attendees":[{"email":"a@x"},{"self":true,"responseStatus":"declined"}])") << false;
    QTest::newRow("accepted by me") << with(R"("attendees":[{"self":true,"responseStatus":"accepted"}])") << true;
    QTest::newRow("tentative by me") << with(R"("attendees":[{"self":true,"responseStatus":"tentative"}])") << true;
    QTest::newRow("needsAction") << with(R"("attendees":[{"self":true,"responseStatus":"needsAction"}])") << true;
    QTest::newRow("no response") << with(R"("attendees":[{"self":true}])") << true;
    // The first entry marked self decides. Here it accepted, so the decline in the second one does
    // not hide the event.
    QTest::newRow("later self ignored") << with(R"("attendees":[{"self":true,"responseStatus":"accepted"},{"self":true,"responseStatus":"declined"}])") << true;
    QTest::newRow("guest declined") << with(R"("attendees":[{"self":false,"responseStatus":"declined"}])") << true;
    // A missing, empty or null time hides the event but does not throw, so one such event cannot
    // spoil the page it came in.
    QTest::newRow("no start") << R"({"id":"e","end":{"dateTime":"2024-05-01T11:00:00Z"}})"_ba << false;
    QTest::newRow("no end") << R"({"id":"e","start":{"dateTime":"2024-05-01T11:00:00Z"}})"_ba << false;
    QTest::newRow("empty start") << R"({"id":"e","start":{},"end":{"date":"2024-05-02"}})"_ba << false;
    QTest::newRow("null start") << R"({"id":"e","start":null,"end":{"date":"2024-05-02"}})"_ba << false;
}

void RawEventTest::hiddenEvents()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, shown);
    QCOMPARE(convert(json).has_value(), shown);
}

// Each row gives the start object and the UTC instant it should produce. The allDay value of a row
// with an invalid instant is never compared, because the test returns before that.
void RawEventTest::instants_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QDateTime>("instant"); // invalid: the event is not shown
    QTest::addColumn<bool>("allDay");
    const QDateTime one = utc(2024, 5, 1, 1);
    QTest::newRow("offset") << R"({"dateTime":"2024-05-01T10:00:00+09:00"})"_ba << one << false;
    QTest::newRow("Z") << R"({"dateTime":"2024-05-01T01:00:00Z"})"_ba << one << false;
    // 20:00 at five hours behind UTC is 01:00 UTC on the next day, so applying the offset also has
    // to move the date and here the month.
    QTest::newRow("negative offset") << R"({"dateTime":"2024-04-30T20:00:00-05:00"})"_ba << one << false;
    // Offsets need not be whole hours: 06:45 minus 5:45 gives 01:00 UTC.
    QTest::newRow("odd offset") << R"({"dateTime":"2024-05-01T06:45:00+05:45"})"_ba << one << false;
    QTest::newRow("timeZone member is not read")
        << R"({"dateTime":"2024-05-01T10:00:00+09:00","timeZone":"America/New_York"})"_ba << one << false;
    QTest::newRow("timeZone of another type")
        << R"({"dateTime":"2024-05-01T01:00:00Z","timeZone":5})"_ba << one << false;
    // 23:30 plus ten hours is 09:30 on the next day, which is already in 2025.
    QTest::newRow("offset crosses the year")
        << R"({"dateTime":"2024-12-31T23:30:00-10:00"})"_ba << utc(2025, 1, 1, 9, 30) << false;
    // A bare date means midnight in the local zone, not in UTC. Midnight of 1 May in Tokyo is
    // 15:00 UTC on 30 April.
    QTest::newRow("date: local midnight") << R"({"date":"2024-05-01"})"_ba << utc(2024, 4, 30, 15) << true;
    QTest::newRow("dateTime wins over date")
        << R"({"date":"2024-06-01","dateTime":"2024-05-01T01:00:00Z"})"_ba << one << false;
    // A null dateTime counts as absent, so the date is used and the event becomes an all-day one.
    QTest::newRow("null dateTime") << R"({"date":"2024-05-01","dateTime":null})"_ba << utc(2024, 4, 30, 15) << true;
    QTest::newRow("leap day") << R"({"date":"2024-02-29"})"_ba << utc(2024, 2, 28, 15) << true;
    // Unreadable times hide the event instead of failing the page.
    QTest::newRow("no zone") << R"({"dateTime":"2024-05-01T10:00:00"})"_ba << QDateTime() << false;
    // Fractions of a second are refused, so the text accepted here has whole seconds, which is
    // also what RawEvent::iso writes.
    QTest::newRow("fraction") << R"({"dateTime":"2024-05-01T10:00:00.000Z"})"_ba << QDateTime() << false;
    QTest::newRow("lower-case z") << R"({"dateTime":"2024-05-01T10:00:00z"})"_ba << QDateTime() << false;
    QTest::newRow("hour 24") << R"({"dateTime":"2024-05-01T24:00:00Z"})"_ba << QDateTime() << false;
    QTest::newRow("second 60") << R"({"dateTime":"2024-05-01T10:00:60Z"})"_ba << QDateTime() << false;
    // The offset has its own range check: the clock time in this row is valid, and 24 hours of
    // offset alone makes it unreadable.
    QTest::newRow("offset 24h") << R"({"dateTime":"2024-05-01T10:00:00+24:00"})"_ba << QDateTime() << false;
    QTest::newRow("30 February") << R"({"dateTime":"2024-02-30T10:00:00Z"})"_ba << QDateTime() << false;
    QTest::newRow("month 13") << R"({"date":"2024-13-01"})"_ba << QDateTime() << false;
    QTest::newRow("year 0") << R"({"date":"0000-01-01"})"_ba << QDateTime() << false;
    QTest::newRow("zeros") << R"({"date":"0000-00-00"})"_ba << QDateTime() << false;
    QTest::newRow("nines") << R"({"date":"9999-99-99"})"_ba << QDateTime() << false;
    QTest::newRow("short fields") << R"({"date":"2024-5-1"})"_ba << QDateTime() << false;
    QTest::newRow("five-digit year") << R"({"date":"12024-05-01"})"_ba << QDateTime() << false;
    // The text has the full ten characters with dashes in the right places, so a length check is
    // not enough. A lenient number conversion would read +024 as 24.
    QTest::newRow("signs") << R"({"date":"+024-05-01"})"_ba << QDateTime() << false;
    // The three bytes are the UTF-8 form of a full-width 2, which Unicode counts as a digit, yet
    // only ASCII digits are accepted. The literal is split because a hex escape would otherwise
    // take in the 024 that follows it.
    QTest::newRow("full-width digits") << "{\"date\":\"\xef\xbc\x92" "024-05-01\"}"_ba << QDateTime() << false;
    QTest::newRow("date as dateTime") << R"({"dateTime":"2024-05-01"})"_ba << QDateTime() << false;
    QTest::newRow("empty") << R"({"date":""})"_ba << QDateTime() << false;
}

void RawEventTest::instants()
{
    QFETCH(QByteArray, start);
    QFETCH(QDateTime, instant);
    QFETCH(bool, allDay);
    // The end is valid, timed and later than the starts in the table. A hidden event is therefore
    // due to its start, and an all-day result must come from the start as well.
    const QByteArray json = R"({"id":"e","start":)" + start + R"(,"end":{"dateTime":"2030-01-01T00:00:00Z"}})";
    const auto event = convert(json);
    QCOMPARE(event.has_value(), instant.isValid());
    if (!event)
        return;
    QCOMPARE(event->start, instant);
    // QDateTime compares equal for the same instant in different zones, so the line above would
    // also accept a local time. This one requires that the value is stored in UTC.
    QCOMPARE(event->start.timeSpec(), Qt::UTC);
    QCOMPARE(event->isAllDay, allDay);
}

// Both times fall on 1 May in UTC (14:30 and 16:15) but on two different days in Tokyo. Code that
// groups events by day must convert to local time first, or it would miss the crossing.
void RawEventTest::timedEventCrossingMidnight()
{
    const auto event = convert(R"({"id":"late","start":{"dateTime":"2024-05-01T23:30:00+09:00"},)"
                               R"("end":{"dateTime":"2024-05-02T01:15:00+09:00"}})");
    QVERIFY(event);
    QVERIFY(!event->isAllDay);
    QCOMPARE(event->start, utc(2024, 5, 1, 14, 30));
    QCOMPARE(event->end, utc(2024, 5, 1, 16, 15));
    QCOMPARE(event->start.toLocalTime().date(), QDate(2024, 5, 1));
    QCOMPARE(event->end.toLocalTime().date(), QDate(2024, 5, 2));
    QCOMPARE(event->end.toLocalTime().time(), QTime(1, 15));
}

void RawEventTest::allDayEventSpansLocalDays()
{
    // The end date is kept as given: it becomes midnight at the start of 2 May, so a one-day event
    // lasts from one local midnight to the next and no day is subtracted.
    const auto event = convert(R"({"id":"d","start":{"date":"2024-05-01"},"end":{"date":"2024-05-02"}})");
    QVERIFY(event);
    QVERIFY(event->isAllDay);
    QCOMPARE(event->start.toLocalTime(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    QCOMPARE(event->end.toLocalTime(), QDateTime(QDate(2024, 5, 2), QTime(0, 0)));

    // A start with both members is timed, whatever the end says.
    const auto mixed = convert(R"({"id":"d","start":{"date":"2024-05-01","dateTime":"2024-05-01T01:00:00Z"},)"
                               R"("end":{"date":"2024-05-02"}})");
    QVERIFY(mixed);
    QVERIFY(!mixed->isAllDay);
}

void RawEventTest::fieldsOfAFullEvent()
{
    const auto event = convert(eventJson(R"(,"summary":"定例","location":"","description":"<b>議題</b>",)"
                                         R"("htmlLink":"https://calendar.google.com/event?eid=abc")"));
    QVERIFY(event);
    // The event id joins the calendar id and the Google id with a slash, so equal Google ids in
    // two calendars stay distinct.
    QCOMPARE(event->id, u"me@example.com/e1"_s);
    QCOMPARE(event->calendarID, u"me@example.com"_s);
    QCOMPARE(event->googleEventID(), u"e1"_s);
    QCOMPARE(event->title, u"定例"_s);
    // An empty location stays a present but empty value and is not turned into an absent one,
    // unlike an empty description, which gives no notes.
    QCOMPARE(event->location, std::optional<QString>(QString()));
    QCOMPARE(event->notes, std::optional<QString>(u"議題"_s));
    // The description is kept twice: notes holds the text without tags, rawNotes the HTML exactly
    // as received.
    QCOMPARE(event->rawNotes, std::optional<QString>(u"<b>議題</b>"_s));
    QCOMPARE(event->link, std::optional<QUrl>(QUrl(u"https://calendar.google.com/event?eid=abc"_s)));
    // The event's own web page is not a meeting link, so htmlLink must not fill meetingURL.
    QCOMPARE(event->meetingURL, std::nullopt);
    QCOMPARE(event->calendarName, u"仕事"_s);
    QVERIFY(event->attendees.isEmpty());
    QVERIFY(event->rooms.isEmpty());
    QCOMPARE(event->reminders, EventReminders());

    // The Google id survives a calendar id that itself holds a "/".
    CalendarInfo odd = rawCalendar();
    odd.id = u"a/b#c@group.calendar.google.com"_s;
    QCOMPARE(convert(eventJson({}), odd)->googleEventID(), u"e1"_s);
}

void RawEventTest::titlesAndCalendarNames()
{
    // An empty, null or missing summary gives the same placeholder title. A single blank is not
    // trimmed and counts as a real title.
    QCOMPARE(convert(eventJson(R"(,"summary":"")"))->title, u"（タイトルなし）"_s);
    QCOMPARE(convert(eventJson(R"(,"summary":null)"))->title, u"（タイトルなし）"_s);
    QCOMPARE(convert(eventJson({}))->title, u"（タイトルなし）"_s);
    QCOMPARE(convert(eventJson(R"(,"summary":" ")"))->title, u" "_s);

    // The name is taken from the user's override, then the summary, then the calendar id, which is
    // required and so ends the chain.
    CalendarInfo c = rawCalendar();
    c.summaryOverride = u"わたしの"_s;
    QCOMPARE(convert(eventJson({}), c)->calendarName, u"わたしの"_s);
    c.summaryOverride.reset();
    c.summary.reset();
    QCOMPARE(convert(eventJson({}), c)->calendarName, c.id);
}

// A known colorId on the event wins over the calendar's colour. An unknown or missing one falls
// back to the calendar, and if that has no colour either, the result is empty.
void RawEventTest::colours_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("calendarHasColour");
    QTest::addColumn<std::optional<QString>>("colour");
    const std::optional<QString> calendarColour = u"#123456"_s;
    // QtTest needs the value to have exactly the column's type, hence the explicit optional around
    // the string.
    QTest::newRow("palette 11") << R"(,"colorId":"11")"_ba << true << std::optional<QString>(u"#D50000"_s);
    QTest::newRow("palette 1") << R"(,"colorId":"1")"_ba << false << std::optional<QString>(u"#7986CB"_s);
    QTest::newRow("unknown id") << R"(,"colorId":"12")"_ba << true << calendarColour;
    QTest::newRow("no id") << QByteArray() << true << calendarColour;
    QTest::newRow("unknown id, no calendar colour") << R"(,"colorId":"12")"_ba << false << std::optional<QString>();
}

void RawEventTest::colours()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, calendarHasColour);
    QFETCH(std::optional<QString>, colour);
    CalendarInfo c = rawCalendar();
    if (!calendarHasColour)
        c.backgroundColor.reset();
    QCOMPARE(convert(eventJson(extra), c)->colorHex, colour);
}

// The sources are tried in order: a video entry point, the Meet link, then a Zoom link in the
// location and at last in the description. The web-address check applies to the link that was
// picked.
void RawEventTest::meetingLink_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("url"); // empty: no meeting link
    const QByteArray hangout = R"(,"hangoutLink":"https://meet.google.com/abc-defg-hij")";
    const QString meet = u"https://meet.google.com/abc-defg-hij"_s;
    QTest::newRow("video entry point before Meet link")
        << R"(,"conferenceData":{"entryPoints":[{"entryPointType":"phone","uri":"tel:+81-3"},)"
           R"({"entryPointType":"video","uri":"https://meet.google.com/xyz"}]})" + hangout
        << u"https://meet.google.com/xyz"_s;
    // The first video entry point is the one that counts. It has no uri, so the search moves on to
    // the Meet link and does not try the second video entry.
    QTest::newRow("video without uri falls back to Meet link")
        << R"(,"conferenceData":{"entryPoints":[{"entryPointType":"video"},)"
           R"({"entryPointType":"video","uri":"https://other.example/"}]})" + hangout
        << meet;
    QTest::newRow("entry point without type is skipped")
        << R"(,"conferenceData":{"entryPoints":[{"uri":"https://a.example/"},)"
           R"({"entryPointType":"video","uri":"https://b.example/"}]})"_ba
        << u"https://b.example/"_s;
    QTest::newRow("other types are never used")
        << R"(,"conferenceData":{"entryPoints":[{"entryPointType":"more","uri":"https://more.example/"}]})"_ba
        << QString();
    QTest::newRow("Meet link before Zoom")
        << R"(,"location":"https://zoom.us/j/1")" + hangout << meet;
    QTest::newRow("Zoom in location before description")
        << R"(,"location":"会議室 https://us02web.zoom.us/j/111?pwd=x","description":"https://zoom.us/j/222")"_ba
        << u"https://us02web.zoom.us/j/111?pwd=x"_s;
    // The link appears only inside the href, so the search must use the raw HTML; plainText would
    // remove it with the tag. The match has to stop before the closing quote.
    QTest::newRow("Zoom in description")
        << R"(,"location":"本社","description":"<a href=\"https://zoom.us/j/222\">参加</a>")"_ba
        << u"https://zoom.us/j/222"_s;
    // The blank after the 3 is an ideographic space (U+3000), common in Japanese text, so ending
    // the link only at ASCII blanks would pull the next word into it.
    QTest::newRow("Zoom link ends at white space")
        << R"(,"description":"URL: https://zoom.us/j/3　パスコード")"_ba
        << u"https://zoom.us/j/3"_s;
    QTest::newRow("upper-case scheme is not found")
        << R"(,"location":"HTTPS://zoom.us/j/1")"_ba << QString();
    // The host must be zoom.us itself or end in ".zoom.us". Testing only for the ending "zoom.us"
    // would accept this one.
    QTest::newRow("host merely ending in the domain")
        << R"(,"location":"https://evilzoom.us/j/1")"_ba << QString();
    // A rejected host does not end the text search; it goes on to the next candidate in the same
    // field.
    QTest::newRow("look-alike skipped for a real link")
        << R"(,"location":"https://evilzoom.us/j/1 https://zoom.us/j/2")"_ba << u"https://zoom.us/j/2"_s;
    QTest::newRow("domain as a subdomain elsewhere")
        << R"(,"location":"https://zoom.us.evil.example/j/1")"_ba << QString();
    QTest::newRow("empty label") << R"(,"location":"https://a..zoom.us/j/1")"_ba << QString();
    QTest::newRow("bare domain without path") << R"(,"location":"https://zoom.us")"_ba << QString();
    // Unlike a missing uri, an unacceptable one does not fall back: the Meet link is there, yet
    // the result is empty. The literal uses the delimiter j because the text holds a closing
    // parenthesis followed by a quote, which would end a plain raw string.
    QTest::newRow("script uri is dropped and ends the search")
        << R"j(,"conferenceData":{"entryPoints":[{"entryPointType":"video","uri":"javascript:alert(1)"}]})j" + hangout
        << QString();
    QTest::newRow("app-scheme Meet link") << R"(,"hangoutLink":"zoommtg://zoom.us/join?confno=1")"_ba << QString();
    QTest::newRow("file Meet link") << R"(,"hangoutLink":"file:///etc/passwd")"_ba << QString();
    QTest::newRow("malformed uri") << R"(,"hangoutLink":"https://exa mple.com/")"_ba << QString();
    QTest::newRow("plain http kept") << R"(,"hangoutLink":"http://meet.example/x")"_ba << u"http://meet.example/x"_s;
    QTest::newRow("nothing") << R"(,"location":"3F 会議室","description":"https://example.com/")"_ba << QString();
}

void RawEventTest::meetingLink()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, url);
    const RawEvent raw = RawEvent::fromJson(JsonObject::parse(eventJson(extra)));
    const std::optional<QUrl> expected = url.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(url));
    // Checks the link on the raw event and again after conversion, so that the two cannot drift
    // apart.
    QCOMPARE(raw.meetingURL(), expected);
    QCOMPARE(raw.event(rawCalendar())->meetingURL, expected);
}

// A link is kept only with an http or https scheme and a host. The link text is pasted into the
// JSON unescaped, so rows must not contain quotes or backslashes.
void RawEventTest::eventLinkIsWebOnly_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<bool>("kept");
    QTest::newRow("https") << "https://www.google.com/calendar/event?eid=x"_ba << true;
    QTest::newRow("http") << "http://www.google.com/calendar/event?eid=x"_ba << true;
    QTest::newRow("javascript") << "javascript:alert(1)"_ba << false;
    QTest::newRow("custom scheme") << "scrivel://chat?repo=x"_ba << false;
    QTest::newRow("no host") << "https:///path"_ba << false;
    QTest::newRow("not a URL") << "%%%"_ba << false;
    QTest::newRow("empty") << ""_ba << false;
}

void RawEventTest::eventLinkIsWebOnly()
{
    QFETCH(QByteArray, link);
    QFETCH(bool, kept);
    const auto event = convert(eventJson(",\"htmlLink\":\"" + link + "\""));
    // The event itself must still be shown when its link is dropped; only the link becomes empty.
    QCOMPARE(event->link.has_value(), kept);
    if (kept)
        QCOMPARE(event->link->toString(), QString::fromUtf8(link));
}

// Rows for turning an HTML description into text: breaks and closing block tags become newlines,
// other tags vanish, a few entities are decoded, and the result is trimmed. If nothing is left,
// the result is empty rather than an empty string.
void RawEventTest::plainText_data()
{
    QTest::addColumn<std::optional<QString>>("description");
    QTest::addColumn<std::optional<QString>>("text");
    const auto t = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    QTest::newRow("absent") << none << none;
    QTest::newRow("empty") << t(u""_s) << none;
    QTest::newRow("plain") << t(u"そのまま"_s) << t(u"そのまま"_s);
    // The closing p also makes a newline, but it stands at the end and is trimmed away.
    QTest::newRow("breaks") << t(u"a<br>b<BR/>c</p>"_s) << t(u"a\nb\nc"_s);
    QTest::newRow("break with blanks") << t(u"a<br />b<br\t>c</DIV>d</li>e"_s) << t(u"a\nb\nc\nd\ne"_s);
    QTest::newRow("tags removed") << t(u"<p>議題</p><ul><li><a href=\"https://x.example/?a=1&amp;b=2\">資料</a></li></ul>"_s)
                                  << t(u"議題\n資料"_s);
    // Tags must be removed before entities are decoded. In the other order the decoded <b> would
    // be taken for a tag and lost.
    QTest::newRow("entities") << t(u"&lt;b&gt; &quot;q&quot; it&#39;s&nbsp;A&amp;B"_s) << t(u"<b> \"q\" it's A&B"_s);
    // Each entity is decoded once. If the ampersand were decoded first and the rest afterwards,
    // &amp;lt; would become &lt; and then a bare angle bracket.
    QTest::newRow("escaped entity stays an entity") << t(u"&amp;lt;b&amp;gt;"_s) << t(u"&lt;b&gt;"_s);
    QTest::newRow("escaped ampersand") << t(u"&amp;amp; &amp;nbsp;"_s) << t(u"&amp; &nbsp;"_s);
    QTest::newRow("escaped quote") << t(u"&amp;quot;&amp;#39;"_s) << t(u"&quot;&#39;"_s);
    QTest::newRow("other entities kept") << t(u"&copy; &#x27;"_s) << t(u"&copy; &#x27;"_s);
    QTest::newRow("only empty tags") << t(u"  <p></p>  "_s) << none;
    // Three or more newlines in a row shrink to two, which leaves one empty line between the
    // paragraphs.
    QTest::newRow("blank lines folded") << t(u"x\n\n\n\ny"_s) << t(u"x\n\ny"_s);
    QTest::newRow("two blank lines kept") << t(u"x\n\ny"_s) << t(u"x\n\ny"_s);
    // An angle bracket without a closing partner is ordinary text, so a comparison in a
    // description survives.
    QTest::newRow("unclosed angle kept") << t(u"a < b and <c"_s) << t(u"a < b and <c"_s);
    QTest::newRow("empty angle pair kept") << t(u"a <> b"_s) << t(u"a <> b"_s);
    QTest::newRow("tag spans a line") << t(u"a<span\nclass=x>b</span>"_s) << t(u"ab"_s);
    QTest::newRow("trimmed") << t(u"\n\u3000 text \n\t"_s) << t(u"text"_s);
    // Guards the running time as well as the result. With no closing bracket, a scan to the end
    // from each of the 200,000 opening ones would take about 20 billion steps.
    QTest::newRow("many angles") << t(QString(200000, u'<') + u"x"_s) << t(QString(200000, u'<') + u"x"_s);
}

void RawEventTest::plainText()
{
    QFETCH(std::optional<QString>, description);
    QFETCH(std::optional<QString>, text);
    QCOMPARE(RawEvent::plainText(description), text);
}

// Entries with resource set to true become room names and the others become attendees, both in
// input order. Guests who declined stay in the list, while a declined room is left out.
void RawEventTest::attendeesAndRooms()
{
    const auto event = convert(eventJson(R"(,"attendees":[)"
                                         R"({"email":"boss@x","displayName":"上司","organizer":true,"responseStatus":"accepted"},)"
                                         R"({"email":"me@x","self":true},)"
                                         R"({"email":"only@x","responseStatus":"declined"},)"
                                         R"({},)"
                                         R"({"email":"room1@resource","displayName":"大会議室","resource":true},)"
                                         R"({"email":"room2@resource","resource":true,"responseStatus":"accepted"},)"
                                         R"({"displayName":"断った部屋","resource":true,"responseStatus":"declined"},)"
                                         R"({"resource":true},)"
                                         R"({"email":"notroom@x","resource":false}])"));
    QVERIFY(event);
    // The last two flags are self and organizer. A missing display name is replaced by the email,
    // a missing answer by needsAction, and even an empty object counts as an attendee.
    const QList<EventAttendee> expected{
        {u"上司"_s, u"boss@x"_s, u"accepted"_s, false, true},
        {u"me@x"_s, u"me@x"_s, u"needsAction"_s, true, false},
        {u"only@x"_s, u"only@x"_s, u"declined"_s, false, false},
        {QString(), QString(), u"needsAction"_s, false, false},
        {u"notroom@x"_s, u"notroom@x"_s, u"needsAction"_s, false, false},
    };
    QCOMPARE(event->attendees, expected);
    // A room is named by its display name or else its email. The entry with neither is dropped,
    // since there would be nothing to show.
    QCOMPARE(event->rooms, (QStringList{u"大会議室"_s, u"room2@resource"_s}));

    // Equal attendees hash alike; each field takes part.
    EventAttendee a = expected[0];
    // The seed is part of the hash, so both calls must use the same one for the results to be
    // comparable.
    QCOMPARE(qHash(a, 7), qHash(expected[0], 7));
    a.isOrganizer = false;
    QVERIFY(a != expected[0]);
}

void RawEventTest::reminders_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<QList<EventReminders::Override>>("overrides");
    using O = EventReminders::Override;
    // Without a useDefault value the calendar's default reminders apply, whether the whole object
    // or just the member is missing.
    QTest::newRow("missing") << QByteArray() << true << QList<O>{};
    QTest::newRow("empty object") << R"(,"reminders":{})"_ba << true << QList<O>{};
    QTest::newRow("defaults") << R"(,"reminders":{"useDefault":true})"_ba << true << QList<O>{};
    // Three entries give two reminders: of the two half-filled ones, one is completed to a popup
    // at 10 minutes and the other is dropped without an error.
    QTest::newRow("overrides")
        << R"(,"reminders":{"useDefault":false,"overrides":[{"method":"email","minutes":30},{"minutes":10},{"method":"popup"}]})"_ba
        << false << QList<O>{{u"email"_s, 30}, {u"popup"_s, 10}};
}

void RawEventTest::reminders()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, useDefault);
    QFETCH(QList<EventReminders::Override>, overrides);
    const auto event = convert(eventJson(extra));
    QCOMPARE(event->reminders.useDefault, useDefault);
    QCOMPARE(event->reminders.overrides, overrides);
}

void RawEventTest::badPagesFailToDecode_data()
{
    QTest::addColumn<QByteArray>("page");
    // Places the bad item after a good one, so the rows built with it show that a single
    // undecodable item fails the whole page instead of being skipped.
    const auto item = [](const QByteArray& members) { return "{\"items\":[{\"id\":\"ok\"},{" + members + "}]}"; };
    QTest::newRow("not JSON") << "<html>502 Bad Gateway</html>"_ba;
    QTest::newRow("truncated") << R"({"items":[{"id":"a")"_ba;
    // The byte c3 opens a two-byte sequence, but 28 cannot continue one. The next row spells a
    // slash in two bytes, a longer form than UTF-8 allows.
    QTest::newRow("invalid UTF-8") << "{\"items\":[{\"id\":\"\xc3\x28\"}]}"_ba;
    QTest::newRow("overlong UTF-8") << "{\"items\":[{\"id\":\"\xc0\xaf\"}]}"_ba;
    QTest::newRow("array") << R"([{"id":"a"}])"_ba;
    QTest::newRow("items not an array") << R"({"items":{"id":"a"}})"_ba;
    QTest::newRow("item not an object") << R"({"items":["a"]})"_ba;
    QTest::newRow("null item") << R"({"items":[null]})"_ba;
    QTest::newRow("token a number") << R"({"items":[],"nextPageToken":5})"_ba;
    QTest::newRow("missing id") << item(R"("summary":"x")");
    QTest::newRow("null id") << item(R"("id":null)");
    QTest::newRow("numeric id") << item(R"("id":42)");
    QTest::newRow("summary number") << item(R"("id":"b","summary":1)");
    QTest::newRow("status bool") << item(R"("id":"b","status":false)");
    // A start of the wrong type fails the page, whereas a start object whose date text cannot be
    // read only hides the event.
    QTest::newRow("start a string") << item(R"("id":"b","start":"2024-05-01")");
    QTest::newRow("date a number") << item(R"("id":"b","start":{"date":20240501}})");
    QTest::newRow("dateTime an object") << item(R"("id":"b","end":{"dateTime":{}}})");
    QTest::newRow("attendees an object") << item(R"("id":"b","attendees":{"self":true}})");
    QTest::newRow("attendee a string") << item(R"("id":"b","attendees":["me@x"])");
    QTest::newRow("self a string") << item(R"("id":"b","attendees":[{"self":"true"}])");
    QTest::newRow("resource a number") << item(R"("id":"b","attendees":[{"resource":1}])");
    QTest::newRow("entryPoints an object") << item(R"("id":"b","conferenceData":{"entryPoints":{}})");
    QTest::newRow("uri a number") << item(R"("id":"b","conferenceData":{"entryPoints":[{"uri":1}]})");
    QTest::newRow("colorId a number") << item(R"("id":"b","colorId":11)");
    QTest::newRow("useDefault a string") << item(R"("id":"b","reminders":{"useDefault":"yes"})");
    QTest::newRow("minutes a string") << item(R"("id":"b","reminders":{"overrides":[{"minutes":"10"}]})");
    QTest::newRow("minutes fractional") << item(R"("id":"b","reminders":{"overrides":[{"minutes":1.5}]})");
    // This is 2 to the power of 32. Cut down to a 32-bit int it would become 0, a believable
    // reminder time, so the range must be checked before narrowing.
    QTest::newRow("minutes beyond int") << item(R"("id":"b","reminders":{"overrides":[{"minutes":4294967296}]})");
    QTest::newRow("minutes absurd") << item(R"("id":"b","reminders":{"overrides":[{"minutes":1e300}]})");
}

void RawEventTest::badPagesFailToDecode()
{
    QFETCH(QByteArray, page);
    QVERIFY_THROWS_EXCEPTION(JsonError, RawEventPage::parse(page));
}

// Members that are not read may have any type, such as the numeric kind or the array in etag. A
// null in a member that is read counts as absent, though a null id is still an error.
void RawEventTest::unknownAndNullKeysAreIgnored()
{
    const RawEventPage page = RawEventPage::parse(
        R"({"kind":5,"items":[{"id":"a","etag":[1],"summary":null,"start":{"date":"2024-05-01","timeZone":7},)"
        R"("end":{"date":"2024-05-02"},"attendees":null,"conferenceData":{"entryPoints":null,"x":1},)"
        R"("reminders":{"overrides":[{"method":null,"minutes":null}]},"recurrence":{"a":1}}],"nextPageToken":null})");
    QCOMPARE(page.items.size(), 1);
    QVERIFY(!page.nextPageToken);
    const auto event = page.items[0].event(rawCalendar());
    QVERIFY(event);
    QCOMPARE(event->title, u"（タイトルなし）"_s);
    QVERIFY(event->reminders.useDefault);
    // The override with neither method nor minutes is dropped, so no reminder with made-up values
    // appears.
    QVERIFY(event->reminders.overrides.isEmpty());
}

// A page may lack items and still carry a token, so an empty list must not be taken as the end of
// the paging.
void RawEventTest::pageWithoutItems()
{
    const RawEventPage page = RawEventPage::parse(R"({"nextPageToken":"p2"})");
    QVERIFY(page.items.isEmpty());
    QCOMPARE(page.nextPageToken, std::optional<QString>(u"p2"_s));
}

void RawEventTest::calendarInfo()
{
    // The numeric colorId is accepted here because a calendar entry does not read it, while in an
    // event the same type fails to decode.
    const CalendarInfo full = CalendarInfo::fromJson(JsonObject::parse(
        R"({"id":"c@x","summary":"S","summaryOverride":"O","backgroundColor":"#9fe1e7","selected":true,)"
        R"("primary":false,"accessRole":"owner","kind":"calendar#calendarListEntry","colorId":3})"));
    QCOMPARE(full, (CalendarInfo{u"c@x"_s, u"S"_s, u"O"_s, u"#9fe1e7"_s, true, false, u"owner"_s}));
    const CalendarInfo bare = CalendarInfo::fromJson(JsonObject::parse(R"({"id":"c","summary":null})"));
    // Only the id is required. The remaining fields must equal those of a default-built
    // CalendarInfo, so a null summary leaves no trace.
    CalendarInfo expected;
    expected.id = u"c"_s;
    QCOMPARE(bare, expected);
}

// A calendar entry follows the same strictness as an event: the id must be a string, and a member
// that is read must have the right type.
void RawEventTest::calendarInfoRejectsBadEntries_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("no id") << R"({"summary":"S"})"_ba;
    QTest::newRow("numeric id") << R"({"id":1})"_ba;
    QTest::newRow("selected a string") << R"({"id":"c","selected":"true"})"_ba;
    QTest::newRow("summary an array") << R"({"id":"c","summary":["S"]})"_ba;
}

void RawEventTest::calendarInfoRejectsBadEntries()
{
    QFETCH(QByteArray, entry);
    QVERIFY_THROWS_EXCEPTION(JsonError, CalendarInfo::fromJson(JsonObject::parse(entry)));
}

void RawEventTest::isoFormat()
{
    const QDateTime tokyo(QDate(2024, 5, 1), QTime(10, 0, 30, 999)); // local time
    // The local time is converted to UTC and the 999 milliseconds are cut off, not rounded up to
    // 31 seconds.
    QCOMPARE(RawEvent::iso(tokyo), u"2024-05-01T01:00:30Z"_s);
    QCOMPARE(RawEvent::iso(QDateTime()), QString());
    // The text can be read back by parseIso, but the round trip loses the milliseconds.
    QCOMPARE(RawEvent::parseIso(RawEvent::iso(tokyo)), std::optional<QDateTime>(utc(2024, 5, 1, 1, 0, 30)));
    // The day is that of the local zone. 15:00 UTC is already midnight of 1 May in Tokyo, while
    // one minute earlier is still 23:59 on 30 April.
    QCOMPARE(RawEvent::day(utc(2024, 4, 30, 15)), u"2024-05-01"_s);
    QCOMPARE(RawEvent::day(utc(2024, 4, 30, 14, 59)), u"2024-04-30"_s);
    QCOMPARE(RawEvent::timeZoneName(), u"Asia/Tokyo"_s);
}

void RawEventTest::brokenUnicodeIsHarmless()
{
    // A lone surrogate escaped in the JSON reaches the text handling intact.
    const auto event = convert(eventJson(R"(,"summary":"\ud800","location":"\udfff https://zoom.us/j/9 \ud800",)"
                                         R"("description":"<p>\ud800</p>&amp;\udc00")"));
    QVERIFY(event);
    QVERIFY(!event->title.isEmpty());
    QVERIFY(event->notes);
}

// Since the Q_OBJECT class is declared in a .cpp, the generated .moc must be included after it, or
// the class's meta-object code would be missing at link time.
TESSALY_TEST_MAIN(RawEventTest)
#include "RawEventTest.moc"
