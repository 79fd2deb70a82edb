/*
 * Checks the JSON body an EventDraft produces for the calendar. A draft either starts from an
 * event, parsed from JSON through RawEvent into a CalendarEvent, or is filled in by hand as a new
 * one; a test may then change it and compares what body() returns. New and edited drafts differ:
 * an edited one sends null for the time form it doesn't use and leaves out a description or
 * reminders the user didn't touch. The expected instants count on the test's own zone being
 * Asia/Tokyo, nine hours ahead of UTC, except where ZoneScope sets another.
 */
#include "core/Json.h"
#include "google/EventDraft.h"
#include "google/RawEvent.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

#include <ctime>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// An event read the way the Calendar client reads it.
CalendarEvent eventFrom(const QByteArray& members)
{
    // The draft takes its calendarID from here, which draftOfATimedEvent checks.
    CalendarInfo calendar;
    calendar.id = u"me@example.com"_s;
    // `members` is pasted in after the id and its comma, so it must hold at least one member and
    // not begin with a comma of its own.
    const auto event = RawEvent::fromJson(JsonObject::parse("{\"id\":\"e1\"," + members + "}")).event(calendar);
    // A fixture that yields no event is a mistake in the test itself, so the run stops here.
    // QVERIFY can't be used, since it returns without a value and this function has to return one.
    if (!event)
        qFatal("test event not shown");
    return *event;
}

// A timed event from 10:00 to 11:00 at +09:00, which is 01:00 to 02:00 in UTC. `extra` goes
// straight behind the "end" member, so it has to bring its own leading comma, as in
// ,"summary":"定例".
CalendarEvent draftTimed(const QByteArray& extra = {})
{
    return eventFrom(R"("start":{"dateTime":"2024-05-01T10:00:00+09:00"},"end":{"dateTime":"2024-05-01T11:00:00+09:00"})"
                     + extra);
}

// Local time in the zone the process has at that moment. Inside a ZoneScope the same arguments
// therefore mean another instant.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Made without an event behind it, so body() has to write it as a new one. Location, notes and
// reminders keep their defaults, which lets a test set just the field it is about.
EventDraft newDraft(const QDateTime& start, const QDateTime& end, bool allDay = false)
{
    EventDraft d;
    d.calendarID = u"me@example.com"_s;
    d.title = u"打ち合わせ"_s;
    d.isAllDay = allDay;
    d.start = start;
    d.end = end;
    return d;
}

// QJsonObject keeps its keys sorted, so the text is stable and can be compared with a literal
// whose keys are in alphabetical order. A missing or null value comes out as {} and fails such a
// comparison.
QByteArray compact(const QJsonValue& v)
{
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Runs a block with another system time zone, then restores the test's own.
class ZoneScope {
public:
    // The old zone is read in the initializer, before the body overwrites it. tzset() makes the C
    // library take up the new value.
    explicit ZoneScope(const QByteArray& zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Restoring in the destructor also covers a QCOMPARE that fails, as that returns from the test
    // function early and would otherwise leave the wrong zone to the tests after it.
    ~ZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

} // namespace

class EventDraftTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void draftOfATimedEvent();
    void untitledEventIsSentWithEmptySummary();
    void allDayEventRoundTrip();
    void allDayRoundTripOverDaylightSaving();
    void zoneNameIsAnIanaName_data();
    void zoneNameIsAnIanaName();
    void shortestEvent_data();
    void shortestEvent();
    void newTimedBodyHasNoNulls();
    void editedTimedBodyNullsTheDate();
    void timedDraftCrossingMidnight();
    void allDayDays_data();
    void allDayDays();
    void editedEventBecomesAllDay();
    void description_data();
    void description();
    void reminders_data();
    void reminders();
};

void EventDraftTest::draftOfATimedEvent()
{
    const CalendarEvent event = draftTimed(
        R"(,"summary":"定例","location":"3F","description":"議題","reminders":{"useDefault":false,)"
        R"("overrides":[{"method":"popup","minutes":30},{"method":"email","minutes":60},{"method":"popup","minutes":10}]})");
    const EventDraft draft(event);
    QVERIFY(draft.original);
    QCOMPARE(draft.original->id, event.id);
    QCOMPARE(draft.calendarID, u"me@example.com"_s);
    QCOMPARE(draft.title, u"定例"_s);
    QVERIFY(!draft.isAllDay);
    QCOMPARE(draft.start, local(2024, 5, 1, 10));
    QCOMPARE(draft.end, local(2024, 5, 1, 11));
    QCOMPARE(draft.location, u"3F"_s);
    QCOMPARE(draft.notes, u"議題"_s);
    QVERIFY(!draft.addZoom);
    // The event has popups at 30 and 10 minutes and an email at 60. The draft holds the popups
    // alone, in ascending order, hence 10, 30.
    QCOMPARE(draft.reminderMinutes, std::optional<QList<int>>(QList<int>{10, 30}));
    QVERIFY(!draft.id.isNull());
    // The id belongs to the draft and not to the event: two drafts of one event still differ.
    QVERIFY(EventDraft(event).id != draft.id);
    QVERIFY(EventDraft().id != EventDraft().id);

    const EventDraft empty(draftTimed());
    QCOMPARE(empty.location, QString());
    QCOMPARE(empty.notes, QString());
    // No value means the event brought no reminders of its own. That is different from an empty
    // list, which reminders_data uses for "none at all".
    QCOMPARE(empty.reminderMinutes, std::nullopt);
}

void EventDraftTest::untitledEventIsSentWithEmptySummary()
{
    const EventDraft draft(draftTimed());
    // The placeholder title exists for display. The draft must start out empty instead, or saving
    // an untitled event would write the placeholder into it as a real title.
    QCOMPARE(draft.original->title, u"（タイトルなし）"_s);
    QCOMPARE(draft.title, QString());
    QCOMPARE(draft.body().value("summary"_L1), QJsonValue(u""_s));
    QCOMPARE(draft.body().value("location"_L1), QJsonValue(u""_s));
}

void EventDraftTest::allDayEventRoundTrip()
{
    const EventDraft draft(eventFrom(R"("start":{"date":"2024-05-01"},"end":{"date":"2024-05-03"})"));
    QVERIFY(draft.isAllDay);
    // The calendar's end date is exclusive and the draft's is not: 05-03 is read as 05-02 and goes
    // out as 05-03 again.
    QCOMPARE(draft.end, local(2024, 5, 2)); // the inclusive last day
    const QJsonObject body = draft.body();
    QCOMPARE(compact(body.value("start"_L1)), R"({"date":"2024-05-01","dateTime":null})"_ba);
    QCOMPARE(compact(body.value("end"_L1)), R"({"date":"2024-05-03","dateTime":null})"_ba);
}

void EventDraftTest::allDayRoundTripOverDaylightSaving()
{
    // Days of 23 and 25 hours, and a zone whose clocks skipped midnight.
    const struct {
        const char* zone;
        QByteArray first, end;
    } cases[] = {
        {"America/New_York", "2024-03-09", "2024-03-11"},
        {"America/New_York", "2024-11-02", "2024-11-04"},
        {"America/Sao_Paulo", "2018-11-04", "2018-11-05"},
        {"America/Sao_Paulo", "2018-11-03", "2018-11-05"},
    };
    // The days have to be counted on the calendar, not in steps of 24 hours. In New York 10 March
    // 2024 has 23 hours, so 24 hours back from midnight on the 11th is 23:00 on the 9th. 3
    // November has 25 hours, so 24 hours on from its midnight is still the 3rd.
    for (const auto& c : cases) {
        const ZoneScope zone(c.zone);
        // Makes sure the switch took effect; otherwise the round trips could pass in the test's
        // usual zone and prove nothing.
        QCOMPARE(RawEvent::timeZoneName().toLatin1(), QByteArray(c.zone));
        const EventDraft draft(
            eventFrom(R"("start":{"date":")" + c.first + R"("},"end":{"date":")" + c.end + R"("})"));
        const QJsonObject body = draft.body();
        QCOMPARE(body.value("start"_L1).toObject().value("date"_L1).toString().toLatin1(), c.first);
        QCOMPARE(body.value("end"_L1).toObject().value("date"_L1).toString().toLatin1(), c.end);
    }
    {
        // Where midnight does not exist, the day begins at the first moment it has.
        const ZoneScope zone("America/Sao_Paulo");
        // Clocks there went from 00:00 to 01:00 on that day. The first moment is 01:00 at -02:00,
        // which is 03:00 UTC.
        QCOMPARE(RawEvent::parseDay(u"2018-11-04"_s), std::optional<QDateTime>(QDateTime(QDate(2018, 11, 4), QTime(3, 0), Qt::UTC)));
    }
}

void EventDraftTest::zoneNameIsAnIanaName_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("sent");
    QTest::newRow("canonical") << "Europe/Berlin"_ba << u"Europe/Berlin"_s;
    // A link name is sent as it is set, not resolved to the zone it points to.
    QTest::newRow("link") << "Japan"_ba << u"Japan"_s;
    QTest::newRow("Etc") << "Etc/UTC"_ba << u"Etc/UTC"_s;
    // JST-9 is a valid TZ value but no IANA name, so UTC is sent in its place. The instants stay
    // right, because dateTime is written in UTC with a Z.
    QTest::newRow("POSIX rule") << "JST-9"_ba << u"UTC"_s;
}

void EventDraftTest::zoneNameIsAnIanaName()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, sent);
    // Has to come before the draft is built, since local() and body() both go by the current zone.
    const ZoneScope zone(tz);
    const QJsonObject body = newDraft(local(2024, 5, 1, 10), local(2024, 5, 1, 11)).body();
    QCOMPARE(body.value("start"_L1).toObject().value("timeZone"_L1).toString(), sent);
    QCOMPARE(body.value("end"_L1).toObject().value("timeZone"_L1).toString(), sent);
}

void EventDraftTest::shortestEvent_data()
{
    QTest::addColumn<int>("minutes");     // draft end - start
    QTest::addColumn<QString>("sentEnd");
    // An event lasts at least 15 minutes. The start is 10:00 in Tokyo, 01:00 UTC, so any shorter
    // draft ends at 01:15.
    QTest::newRow("same time") << 0 << u"2024-05-01T01:15:00Z"_s;
    QTest::newRow("ten minutes") << 10 << u"2024-05-01T01:15:00Z"_s;
    QTest::newRow("fifteen minutes") << 15 << u"2024-05-01T01:15:00Z"_s;
    // Above the minimum the length is kept as it is, not rounded up to the next quarter: 16
    // minutes end at 01:16.
    QTest::newRow("sixteen minutes") << 16 << u"2024-05-01T01:16:00Z"_s;
    // An end at 09:00, an hour before the start, is moved to 15 minutes after it. The start stays
    // where it is.
    QTest::newRow("end before start") << -60 << u"2024-05-01T01:15:00Z"_s;
}

void EventDraftTest::shortestEvent()
{
    QFETCH(int, minutes);
    QFETCH(QString, sentEnd);
    const QDateTime start = local(2024, 5, 1, 10);
    const QJsonObject body = newDraft(start, start.addSecs(minutes * 60)).body();
    QCOMPARE(body.value("end"_L1).toObject().value("dateTime"_L1).toString(), sentEnd);
    QCOMPARE(body.value("start"_L1).toObject().value("dateTime"_L1).toString(), u"2024-05-01T01:00:00Z"_s);
}

void EventDraftTest::newTimedBodyHasNoNulls()
{
    // Milliseconds are dropped: whole seconds on the wire.
    EventDraft draft = newDraft(local(2024, 5, 1, 10, 0, 0).addMSecs(250), local(2024, 5, 1, 11, 30));
    draft.location = u"本社"_s;
    draft.notes = u"メモ"_s;
    draft.addZoom = true; // the model's business, never part of the body
    // Compares the whole body, so a stray null, a "reminders" member or anything about Zoom would
    // fail here as well.
    QCOMPARE(QJsonDocument(draft.body()).toJson(QJsonDocument::Compact),
             R"({"description":"メモ",)"
             R"("end":{"dateTime":"2024-05-01T02:30:00Z","timeZone":"Asia/Tokyo"},"location":"本社",)"
             R"("start":{"dateTime":"2024-05-01T01:00:00Z","timeZone":"Asia/Tokyo"},"summary":"打ち合わせ"})"_ba);
}

void EventDraftTest::editedTimedBodyNullsTheDate()
{
    // The unused form goes out as an explicit null for an edited event, unlike in the body of a
    // new one.
    const QJsonObject body = EventDraft(draftTimed()).body();
    for (const char* key : {"start", "end"}) {
        const QJsonObject time = body.value(QLatin1StringView(key)).toObject();
        QVERIFY(time.contains("date"_L1));
        QVERIFY(time.value("date"_L1).isNull()); // a real JSON null, not an empty text
        QCOMPARE(time.value("timeZone"_L1).toString(), u"Asia/Tokyo"_s);
    }
    QCOMPARE(compact(body.value("start"_L1)),
             R"({"date":null,"dateTime":"2024-05-01T01:00:00Z","timeZone":"Asia/Tokyo"})"_ba);
    // The event has no title, place or notes. Summary and location are sent empty all the same,
    // while the untouched description and reminders are left out.
    QCOMPARE(QJsonDocument(body).toJson(QJsonDocument::Compact),
             R"({"end":{"date":null,"dateTime":"2024-05-01T02:00:00Z","timeZone":"Asia/Tokyo"},"location":"",)"
             R"("start":{"date":null,"dateTime":"2024-05-01T01:00:00Z","timeZone":"Asia/Tokyo"},"summary":""})"_ba);
}

void EventDraftTest::timedDraftCrossingMidnight()
{
    // 23:30 and 00:45 in Tokyo are two local days but the same day in UTC, 14:30 and 15:45.
    const QJsonObject body = newDraft(local(2024, 5, 1, 23, 30), local(2024, 5, 2, 0, 45)).body();
    QCOMPARE(body.value("start"_L1).toObject().value("dateTime"_L1).toString(), u"2024-05-01T14:30:00Z"_s);
    QCOMPARE(body.value("end"_L1).toObject().value("dateTime"_L1).toString(), u"2024-05-01T15:45:00Z"_s);

    // An event read back across midnight keeps its instants through a draft.
    const EventDraft draft(eventFrom(R"("start":{"dateTime":"2024-05-01T23:30:00+09:00"},)"
                                     R"("end":{"dateTime":"2024-05-02T00:45:00+09:00"})"));
    QCOMPARE(draft.body().value("end"_L1).toObject().value("dateTime"_L1).toString(), u"2024-05-01T15:45:00Z"_s);
}

void EventDraftTest::allDayDays_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("sentEnd");
    QTest::newRow("one day") << local(2024, 5, 1) << local(2024, 5, 1) << u"2024-05-01"_s << u"2024-05-02"_s;
    // The times of day are ignored. 1 May 23:59 to 3 May 00:01 lasts little over a day but touches
    // three, so the exclusive end is 4 May.
    QTest::newRow("times inside the days") << local(2024, 5, 1, 23, 59) << local(2024, 5, 3, 0, 1)
                                           << u"2024-05-01"_s << u"2024-05-04"_s;
    // An end before the start gives a single day, the start's: 5 May, with 6 May as the exclusive
    // end.
    QTest::newRow("end before start") << local(2024, 5, 5, 12) << local(2024, 5, 1) << u"2024-05-05"_s
                                      << u"2024-05-06"_s;
    QTest::newRow("month end") << local(2024, 4, 30) << local(2024, 4, 30) << u"2024-04-30"_s << u"2024-05-01"_s;
    QTest::newRow("year end") << local(2024, 12, 31) << local(2024, 12, 31) << u"2024-12-31"_s << u"2025-01-01"_s;
    // 15:30 UTC on 30 April is 00:30 on 1 May in Tokyo, and the local day is the one to send.
    QTest::newRow("local day, not UTC day") << QDateTime(QDate(2024, 4, 30), QTime(15, 30), Qt::UTC)
                                            << QDateTime(QDate(2024, 4, 30), QTime(15, 30), Qt::UTC)
                                            << u"2024-05-01"_s << u"2024-05-02"_s;
}

void EventDraftTest::allDayDays()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, first);
    QFETCH(QString, sentEnd);
    const QJsonObject body = newDraft(start, end, true).body();
    // Comparing the whole object also proves that a new all-day event carries no "dateTime": null.
    QCOMPARE(body.value("start"_L1).toObject(), (QJsonObject{{u"date"_s, first}}));
    QCOMPARE(body.value("end"_L1).toObject(), (QJsonObject{{u"date"_s, sentEnd}}));
}

void EventDraftTest::editedEventBecomesAllDay()
{
    EventDraft draft(draftTimed());
    // Only the flag changes; start and end still hold 10:00 and 11:00 on 1 May. Both fall on one
    // day, so the body runs from 05-01 to the exclusive 05-02.
    draft.isAllDay = true;
    const QJsonObject body = draft.body();
    QCOMPARE(compact(body.value("start"_L1)), R"({"date":"2024-05-01","dateTime":null})"_ba);
    QCOMPARE(compact(body.value("end"_L1)), R"({"date":"2024-05-02","dateTime":null})"_ba);
}

void EventDraftTest::description_data()
{
    QTest::addColumn<QByteArray>("event"); // extra members of the edited event; "new" for a new draft
    QTest::addColumn<std::optional<QString>>("notes"); // what the user leaves in the notes; none: untouched
    QTest::addColumn<std::optional<QString>>("sent");  // the "description" member; none: left out
    const auto t = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    const QByteArray html = R"(,"description":"<p>資料: <a href=\"https://docs.example/x\">リンク</a></p>")";
    // A new draft sends its description even when it is empty; leaving it out is for edited events
    // only.
    QTest::newRow("new, empty") << "new"_ba << t(u""_s) << t(u""_s);
    QTest::newRow("new, with notes") << "new"_ba << t(u"メモ"_s) << t(u"メモ"_s);
    QTest::newRow("edited, had none, still none") << QByteArray() << none << none;
    // The draft's notes are plain text, so sending them back untouched would replace the event's
    // markup and lose the link. Leaving the member out avoids that.
    QTest::newRow("edited, HTML untouched") << html << none << none;
    QTest::newRow("edited, HTML changed") << html << t(u"資料: リンク\n追記"_s) << t(u"資料: リンク\n追記"_s);
    // Cleared notes have to be sent as an empty text, because a missing member stands for "not
    // touched".
    QTest::newRow("edited, cleared") << html << t(u""_s) << t(u""_s);
    QTest::newRow("edited, notes added") << QByteArray() << t(u"新しい"_s) << t(u"新しい"_s);
    // Markup without any text counts as untouched too, so opening and saving such an event doesn't
    // send a description.
    QTest::newRow("edited, only empty markup") << R"(,"description":"<p></p>")"_ba << none << none;
    QTest::newRow("edited, plain untouched") << R"(,"description":"ただの文")"_ba << none << none;
}

void EventDraftTest::description()
{
    QFETCH(QByteArray, event);
    QFETCH(std::optional<QString>, notes);
    QFETCH(std::optional<QString>, sent);
    EventDraft draft = event == "new" ? newDraft(local(2024, 5, 1, 10), local(2024, 5, 1, 11))
                                      : EventDraft(draftTimed(event));
    if (notes)
        draft.notes = *notes;
    const QJsonObject body = draft.body();
    // Whether the member is there is checked on its own, since left out and sent empty mean
    // different things here.
    QCOMPARE(body.contains("description"_L1), sent.has_value());
    if (sent)
        QCOMPARE(body.value("description"_L1), QJsonValue(*sent));
}

void EventDraftTest::reminders_data()
{
    using Minutes = std::optional<QList<int>>;
    QTest::addColumn<QByteArray>("event"); // extra members of the edited event; "new" for a new draft
    // Needed beside `minutes`, because no value is itself something a user can choose: it puts the
    // event back on the calendar's defaults.
    QTest::addColumn<bool>("change");      // set the draft's minutes to `minutes`
    QTest::addColumn<Minutes>("minutes");
    QTest::addColumn<QByteArray>("sent");   // compact "reminders" member; empty: left out
    // The email is there to show that it survives a change of the popups, though the draft's
    // minutes never list it.
    const QByteArray own = R"(,"reminders":{"useDefault":false,"overrides":[)"
                           R"({"method":"popup","minutes":30},{"method":"email","minutes":60},{"method":"popup","minutes":10}]})";
    QTest::newRow("new, defaults") << "new"_ba << false << Minutes() << QByteArray();
    QTest::newRow("new, chosen") << "new"_ba << true << Minutes(QList<int>{10})
                                 << R"({"overrides":[{"method":"popup","minutes":10}],"useDefault":false})"_ba;
    // An empty list switches the defaults off and puts nothing in their place, so it must be sent.
    // No value in a new draft leaves the member out.
    QTest::newRow("new, none at all") << "new"_ba << true << Minutes(QList<int>{})
                                      << R"({"overrides":[],"useDefault":false})"_ba;
    QTest::newRow("edited, untouched") << own << false << Minutes() << QByteArray();
    // 10, 30 is just how the draft reads this event, so setting it again is no change.
    QTest::newRow("edited, same list") << own << true << Minutes(QList<int>{10, 30}) << QByteArray();
    // The lists are compared in order, so 30, 10 differs from the 10, 30 that was read. The body
    // then has the event's email first, followed by the popups in ascending order.
    QTest::newRow("edited, other order counts as changed")
        << own << true << Minutes(QList<int>{30, 10})
        << R"({"overrides":[{"method":"email","minutes":60},{"method":"popup","minutes":10},{"method":"popup","minutes":30}],"useDefault":false})"_ba;
    // Going back to the defaults also sends null for the overrides, so the event's own list
    // doesn't stay beside useDefault.
    QTest::newRow("edited, back to defaults") << own << true << Minutes()
                                              << R"({"overrides":null,"useDefault":true})"_ba;
    QTest::newRow("edited, defaults untouched") << QByteArray() << false << Minutes() << QByteArray();
    QTest::newRow("edited, defaults to own") << QByteArray() << true << Minutes(QList<int>{5})
                                             << R"({"overrides":[{"method":"popup","minutes":5}],"useDefault":false})"_ba;
}

void EventDraftTest::reminders()
{
    using Minutes = std::optional<QList<int>>;
    QFETCH(QByteArray, event);
    QFETCH(bool, change);
    QFETCH(Minutes, minutes);
    QFETCH(QByteArray, sent);
    EventDraft draft = event == "new" ? newDraft(local(2024, 5, 1, 10), local(2024, 5, 1, 11))
                                      : EventDraft(draftTimed(event));
    if (change)
        draft.reminderMinutes = minutes;
    const QJsonObject body = draft.body();
    // An empty `sent` expects the member to be missing altogether, not present with an empty
    // value.
    QCOMPARE(body.contains("reminders"_L1), !sent.isEmpty());
    if (!sent.isEmpty())
        QCOMPARE(compact(body.value("reminders"_L1)), sent);
}

TESSALY_TEST_MAIN(EventDraftTest)
#include "EventDraftTest.moc"
