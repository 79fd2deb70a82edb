// The fake Google itself: enough to trust it as the other side of the
// Calendar API client's tests, which exercise it in depth.

#include "core/Http.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The id doubles as the owner's e-mail address, which roomsAndTheOrganizerAreMarked() relies on
// when it lists the owner among the attendees.
const QString primary = u"me@example.com"_s;
// A raw "#" would start the fragment of a URL and cut the path short, so this id goes into a path
// only through encoded().
const QString holidays = u"ja.japanese#holiday@group.v.calendar.google.com"_s;

// Leaves only letters, digits and "-._~" as they are, so an id stays one path segment: "a/b"
// becomes "a%2Fb". The result is plain ASCII, hence fromLatin1().
QString encoded(const QString& segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// Both times carry their offset but name no zone. That will do for a single event; a timed series
// needs a zone too, which series() adds.
QJsonObject fakeTimed(const QString& summary, const QString& start, const QString& end)
{
    return {{u"summary"_s, summary}, {u"start"_s, QJsonObject{{u"dateTime"_s, start}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, end}}}};
}

// Builds a recurring event, timed or all-day depending on the form of the start. The zone is used
// for timed events only, so all-day callers pass an empty one.
QJsonObject series(const QString& start, const QString& end, const QString& zone, const QStringList& rules)
{
    QJsonObject event{{u"summary"_s, u"定例"_s}, {u"recurrence"_s, QJsonArray::fromStringList(rules)}};
    // A bare date such as 2026-12-24 has ten characters; anything with a time is longer.
    const bool allDay = start.size() == 10;
    const auto when = [&](const QString& at) {
        return allDay ? QJsonObject{{u"date"_s, at}} : QJsonObject{{u"dateTime"_s, at}, {u"timeZone"_s, zone}};
    };
    event.insert(u"start"_s, when(start));
    event.insert(u"end"_s, when(end));
    return event;
}

// Keeps the order of the page, so a comparison checks the sorting too. An item without an id gives
// an empty string instead of being skipped, which keeps the length equal to the number of items.
QStringList ids(const QJsonObject& page)
{
    QStringList out;
    for (const QJsonValue& item : page.value(u"items"_s).toArray())
        out.append(item.toObject().value(u"id"_s).toString());
    return out;
}

// Used where the fake makes up the ids, so that the events can only be told apart by their titles.
QStringList summaries(const QJsonObject& page)
{
    QStringList out;
    for (const QJsonValue& item : page.value(u"items"_s).toArray())
        out.append(item.toObject().value(u"summary"_s).toString());
    return out;
}

} // namespace

// Works on the fake from two sides: call() sends requests as a client would, while calendar(),
// oauth() and script() set up or inspect its state directly. Most slots write on one side and
// check on the other. A new fake for each test row keeps events, tokens and recorded requests from
// leaking into the next.
class FakeGoogleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void apiNeedsAValidBearerToken();
    void calendarListPages();
    void eventsListFiltersSortsAndPages();
    void writesStayAndAreRecorded();
    void deleteAnswers204Then410AndAPatchRestores();
    void oddIdsTravelPercentEncoded();
    void scriptsReplaceTheNextAnswers();
    void demoWeekIsFull();
    void recurringEventExpandsIntoInstances();
    void recurrenceRules_data();
    void recurrenceRules();
    void oneInstanceMovesOrGoesAndStays();
    void seriesNeedARuleAndAZone();
    void timesComeBackInTheCalendarsZone();
    void roomsAndTheOrganizerAreMarked();
    void errorsNameGooglesDomainsAndReasons_data();
    void errorsNameGooglesDomainsAndReasons();
    void demoFillsTheWeekTheApplicationShows_data();
    void demoFillsTheWeekTheApplicationShows();

private:
    HttpResponse call(const QByteArray& method, const QString& pathAndQuery, const QJsonObject& body = {},
                      const QString& token = QString());
    QJsonObject json(const HttpResponse& response);

    std::unique_ptr<FakeGoogle> m_google;
    // Issued by the current m_google and of no use with another one, so init() sets both together.
    QString m_token;
};

// Qt Test calls this before every slot and every data row. If listen() fails, the test body is
// skipped.
void FakeGoogleTest::init()
{
    m_google = std::make_unique<FakeGoogle>();
    QVERIFY(m_google->listen());
    m_google->calendar().addCalendar({{u"id"_s, primary}, {u"primary"_s, true}});
    // The reader role is what makes a write to this calendar answer 403 in
    // writesStayAndAreRecorded().
    m_google->calendar().addCalendar({{u"id"_s, holidays}, {u"summary"_s, u"日本の祝日"_s}, {u"accessRole"_s, u"reader"_s}});
    m_token = m_google->oauth().issueAccessToken();
}

void FakeGoogleTest::cleanup()
{
    m_google.reset();
}

// Sends one request and waits for its answer, so the tests read from top to bottom. The path is
// relative to the API's base address and has to be percent-encoded already.
HttpResponse FakeGoogleTest::call(const QByteArray& method, const QString& pathAndQuery, const QJsonObject& body,
                                  const QString& token)
{
    // Strict mode does not repair a badly encoded path; a mistake in a test shows up instead of
    // being quietly corrected.
    QNetworkRequest request(QUrl(m_google->apiUrl().toString() + pathAndQuery, QUrl::StrictMode));
    // A null token stands for the valid one from init(); an empty one that is not null leaves the
    // Authorization header out altogether.
    const QString bearer = token.isNull() ? m_token : token;
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    QByteArray data;
    // An empty object means no body and no content type, which lets GET and DELETE share this
    // helper. It also means that a literal {} cannot be sent this way.
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return test::await(httpSend(request, method, data));
}

// A body that is not a JSON object gives an empty object here. Members then read as empty or zero,
// so the comparison fails with a message instead of crashing.
QJsonObject FakeGoogleTest::json(const HttpResponse& response)
{
    return QJsonDocument::fromJson(response.body).object();
}

// The same path is asked four times with a valid, a missing, an unknown and an expired token; only
// the first gets through.
void FakeGoogleTest::apiNeedsAValidBearerToken()
{
    const QString path = u"/users/me/calendarList"_s;
    QCOMPARE(call("GET", path).status, 200);

    const HttpResponse none = call("GET", path, {}, u""_s);
    QCOMPARE(none.status, 401);
    QCOMPARE(json(none)[u"error"_s][u"status"_s].toString(), u"UNAUTHENTICATED"_s);
    QCOMPARE(json(none)[u"error"_s][u"errors"_s][0][u"reason"_s].toString(), u"authError"_s);
    // A 401 names the scheme it expects in this header.
    QVERIFY(none.header("WWW-Authenticate").startsWith("Bearer"));
    QCOMPARE(call("GET", path, {}, u"ya29.unknown"_s).status, 401);

    // m_token itself does not change. The request that got 200 at the start is now refused because
    // the server no longer accepts the token.
    m_google->oauth().expireAccessTokens();
    QCOMPARE(call("GET", path).status, 401);
}

void FakeGoogleTest::calendarListPages()
{
    for (int i = 0; i < 3; ++i)
        m_google->calendar().addCalendar({{u"id"_s, u"extra%1@group.calendar.google.com"_s.arg(i)}});
    // The two calendars from init() and the three added here make five, which at two a page gives
    // pages of 2, 2 and 1. The limit holds although the requests ask for no size.
    m_google->calendar().setMaxPageSize(2);

    QStringList ids;
    QString pageToken;
    int pages = 0;
    // A page without nextPageToken ends the loop. The limit of ten keeps a server that always
    // sends another token from hanging the test.
    do {
        const QString query = pageToken.isEmpty() ? QString() : u"?pageToken="_s + encoded(pageToken);
        const QJsonObject page = json(call("GET", u"/users/me/calendarList"_s + query));
        QCOMPARE(page[u"kind"_s].toString(), u"calendar#calendarList"_s);
        for (const QJsonValue& item : page[u"items"_s].toArray())
            ids.append(item[u"id"_s].toString());
        pageToken = page[u"nextPageToken"_s].toString();
        ++pages;
    } while (!pageToken.isEmpty() && pages < 10);
    QCOMPARE(pages, 3);
    // Comparing the whole list shows that nothing is lost, repeated or reordered where one page
    // ends and the next begins.
    QCOMPARE(ids, m_google->calendar().calendarIds());
    QCOMPARE(call("GET", u"/users/me/calendarList?pageToken=bogus"_s).status, 400);
}

// Puts three events on 9 December and one on either side, then asks for that day with different
// options. The events are added out of order so that sorted and unsorted answers differ.
void FakeGoogleTest::eventsListFiltersSortsAndPages()
{
    auto& calendar = m_google->calendar();
    calendar.addEvent(primary, fakeTimed(u"late"_s, u"2026-12-09T15:00:00+09:00"_s, u"2026-12-09T16:00:00+09:00"_s));
    calendar.addEvent(primary, fakeTimed(u"early"_s, u"2026-12-09T09:00:00+09:00"_s, u"2026-12-09T10:00:00+09:00"_s));
    calendar.addEvent(primary, {{u"summary"_s, u"all day C++"_s}, {u"start"_s, QJsonObject{{u"date"_s, u"2026-12-09"_s}}},
                                {u"end"_s, QJsonObject{{u"date"_s, u"2026-12-10"_s}}}});
    calendar.addEvent(primary, fakeTimed(u"next day"_s, u"2026-12-10T09:00:00+09:00"_s, u"2026-12-10T10:00:00+09:00"_s));
    // Ends exactly at timeMin and must not be listed: an event has to end after the lower bound,
    // not at it.
    calendar.addEvent(primary, fakeTimed(u"ends at the start"_s, u"2026-12-08T23:00:00+09:00"_s, u"2026-12-09T00:00:00+09:00"_s));

    // The offset's plus sign is written as %2B, because a bare "+" in a query is read as a space
    // and would spoil the time.
    const QString day = u"/calendars/"_s + encoded(primary) + u"/events?timeMin=2026-12-09T00:00:00%2B09:00"
                                                             "&timeMax=2026-12-10T00:00:00%2B09:00"_s;
    // Without orderBy the events come in the order in which they were added, late before early.
    QCOMPARE(summaries(json(call("GET", day))), (QStringList{u"late"_s, u"early"_s, u"all day C++"_s}));
    // The all-day event sorts first, as its date counts from midnight.
    QCOMPARE(summaries(json(call("GET", day + u"&singleEvents=true&orderBy=startTime"_s))),
             (QStringList{u"all day C++"_s, u"early"_s, u"late"_s}));
    // Sorting by start time is accepted only together with singleEvents=true, since an unexpanded
    // series has no single start to sort by.
    QCOMPARE(call("GET", day + u"&orderBy=startTime"_s).status, 400);
    QCOMPARE(summaries(json(call("GET", day + u"&q=C%2B%2B"_s))), QStringList{u"all day C++"_s});
    // The search ignores case, and the "+" arrives as a space, so this looks for "ALL day".
    QCOMPARE(summaries(json(call("GET", day + u"&q=ALL+day"_s))), QStringList{u"all day C++"_s});
    // "+" in a query is a space, as at Google; only "%2B" is a plus.
    call("GET", day + u"&q=C++"_s);
    // Looks at the recorded request rather than the answer: both plus signs have become spaces.
    QCOMPARE(m_google->requests().last().queryValue(u"q"_s), u"C  "_s);

    const QJsonObject first = json(call("GET", day + u"&singleEvents=true&orderBy=startTime&maxResults=2"_s));
    QCOMPARE(summaries(first), (QStringList{u"all day C++"_s, u"early"_s}));
    const QString token = first[u"nextPageToken"_s].toString();
    QVERIFY(!token.isEmpty());
    // The second request repeats the whole query and adds the token. Three events at two a page
    // leave one for this page, and no token for another.
    const QJsonObject second = json(call("GET", day + u"&singleEvents=true&orderBy=startTime&maxResults=2&pageToken="_s
                                          + encoded(token)));
    QCOMPARE(summaries(second), QStringList{u"late"_s});
    QVERIFY(!second.contains(u"nextPageToken"_s));
    QCOMPARE(second[u"kind"_s].toString(), u"calendar#events"_s);
    // init() sets no zone for this calendar, so this is the one the fake falls back on.
    QCOMPARE(second[u"timeZone"_s].toString(), u"Asia/Tokyo"_s);
}

// Follows one event through an insert and a patch, then sends two writes that are refused.
// Answers, stored events and the record of writes are checked separately, because a correct answer
// alone does not prove that anything was kept.
void FakeGoogleTest::writesStayAndAreRecorded()
{
    const QString events = u"/calendars/"_s + encoded(primary) + u"/events"_s;
    const HttpResponse inserted = call("POST", events + u"?sendUpdates=none"_s,
                                       fakeTimed(u"新規"_s, u"2026-12-09T10:00:00+09:00"_s, u"2026-12-09T11:00:00+09:00"_s));
    QCOMPARE(inserted.status, 200);
    const QJsonObject event = json(inserted);
    const QString id = event[u"id"_s].toString();
    // Generated ids use only the letters a to v and digits, so this one can go into the path below
    // without encoding.
    QVERIFY(QRegularExpression(u"^[a-v0-9]{26}$"_s).match(id).hasMatch());
    QCOMPARE(event[u"status"_s].toString(), u"confirmed"_s);
    QVERIFY(event[u"htmlLink"_s].toString().startsWith(u"https://www.google.com/calendar/event?eid="_s));

    // Patch: members merge, null clears, the other form of the time goes.
    const HttpResponse patched = call("PATCH", events + u"/"_s + id + u"?sendUpdates=all"_s,
                                      QJsonObject{{u"location"_s, u"会議室"_s},
                                                  {u"start"_s, QJsonObject{{u"date"_s, u"2026-12-09"_s}, {u"dateTime"_s, QJsonValue()}}},
                                                  {u"end"_s, QJsonObject{{u"date"_s, u"2026-12-10"_s}, {u"dateTime"_s, QJsonValue()}}}});
    QCOMPARE(patched.status, 200);
    // Read straight from the store, not from the answer to the patch. The check before the
    // dereference stops the test if the event is not there.
    const auto stored = m_google->calendar().event(primary, id);
    QVERIFY(stored);
    QCOMPARE((*stored)[u"summary"_s].toString(), u"新規"_s);
    QCOMPARE((*stored)[u"location"_s].toString(), u"会議室"_s);
    // The whole object is compared, so a dateTime left beside the new date would be noticed.
    QCOMPARE((*stored)[u"start"_s].toObject(), (QJsonObject{{u"date"_s, u"2026-12-09"_s}}));
    // The patch has moved the event and raised its sequence number to 1.
    QCOMPARE((*stored)[u"sequence"_s].toInt(), 1);

    const auto& writes = m_google->calendar().writes();
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes[0].sendUpdates, u"none"_s);
    QCOMPARE(writes[1].method, "PATCH"_ba);
    QCOMPARE(writes[1].sendUpdates, u"all"_s);

    // Bad writes change nothing.
    QCOMPARE(call("POST", events, QJsonObject{{u"summary"_s, u"x"_s}}).status, 400);
    // The event itself is complete and valid here; the calendar's reader role is the reason for
    // the refusal.
    QCOMPARE(call("POST", u"/calendars/"_s + encoded(holidays) + u"/events"_s,
                  fakeTimed(u"x"_s, u"2026-12-09T10:00:00Z"_s, u"2026-12-09T11:00:00Z"_s)).status, 403);
    // Just the event inserted at the start is there; neither refused write has added one.
    QCOMPARE(m_google->calendar().events(primary).size(), 1);
}

void FakeGoogleTest::deleteAnswers204Then410AndAPatchRestores()
{
    const QJsonObject event = m_google->calendar().addEvent(
        primary, fakeTimed(u"x"_s, u"2026-12-09T10:00:00+09:00"_s, u"2026-12-09T11:00:00+09:00"_s));
    const QString path = u"/calendars/"_s + encoded(primary) + u"/events/"_s + event[u"id"_s].toString();
    const HttpResponse first = call("DELETE", path);
    QCOMPARE(first.status, 204);
    QVERIFY(first.body.isEmpty());
    // A deleted event is still known to the calendar, so deleting it again gives 410. The 404
    // below is for an id it never had.
    const HttpResponse again = call("DELETE", path);
    QCOMPARE(again.status, 410);
    QCOMPARE(json(again)[u"error"_s][u"errors"_s][0][u"reason"_s].toString(), u"deleted"_s);
    QCOMPARE(call("DELETE", path + u"x"_s).status, 404);
    QVERIFY(m_google->calendar().events(primary).isEmpty());
    // The second argument includes deleted events. The event is hidden rather than erased, which
    // is why the patch that follows can bring it back.
    QCOMPARE(m_google->calendar().events(primary, true).size(), 1);

    // A patch brings it back.
    QCOMPARE(call("PATCH", path, QJsonObject{{u"status"_s, u"confirmed"_s}}).status, 200);
    QCOMPARE(m_google->calendar().events(primary).size(), 1);
}

void FakeGoogleTest::oddIdsTravelPercentEncoded()
{
    // init() has added this calendar as read-only. Adding it again under the same id as owner lets
    // the patch below succeed.
    m_google->calendar().addCalendar({{u"id"_s, holidays}, {u"accessRole"_s, u"owner"_s}});
    // Each odd character would break a raw path in its own way: "/" splits the segment, "?" starts
    // the query and "#" starts the fragment.
    const QString odd = u"a#b@c/日本?x"_s;
    QJsonObject event = fakeTimed(u"odd"_s, u"2026-12-09T10:00:00+09:00"_s, u"2026-12-09T11:00:00+09:00"_s);
    event.insert(u"id"_s, odd);
    m_google->calendar().addEvent(holidays, event);

    const QString path = u"/calendars/"_s + encoded(holidays) + u"/events/"_s + encoded(odd);
    QCOMPARE(call("PATCH", path, QJsonObject{{u"summary"_s, u"renamed"_s}}).status, 200);
    QCOMPARE((*m_google->calendar().event(holidays, odd))[u"summary"_s].toString(), u"renamed"_s);
    // The path has to be split at its slashes before it is decoded; the other way round, the "/"
    // in the id would make two segments of it.
    QCOMPARE(m_google->requests().last().segments.last(), odd);
}

// Queues three scripts for one path. They are used up in the order given: 503 twice, then a body
// that breaks off, then the normal answer after a delay.
void FakeGoogleTest::scriptsReplaceTheNextAnswers()
{
    // Scripts and the request counter take the full path with the API's prefix, whereas call()
    // adds that prefix itself.
    const QString path = u"/calendar/v3/users/me/calendarList"_s;
    m_google->script(path, {.status = 503, .times = 2});
    m_google->script(path, {.body = "{\"items\": [tru"_ba});
    // With neither a status nor a body set, the ordinary answer is sent, only later.
    m_google->script(path, {.delay = std::chrono::milliseconds(300)});

    const HttpResponse failed = call("GET", u"/users/me/calendarList"_s);
    QCOMPARE(failed.status, 503);
    // A scripted failure without a body still gets an error object in Google's form.
    QCOMPARE(json(failed)[u"error"_s][u"status"_s].toString(), u"UNAVAILABLE"_s);
    QCOMPARE(call("GET", u"/users/me/calendarList"_s).status, 503);
    const HttpResponse malformed = call("GET", u"/users/me/calendarList"_s);
    QCOMPARE(malformed.status, 200);
    QCOMPARE(malformed.body, "{\"items\": [tru"_ba);
    // Started right before the delayed request, so the earlier three do not count towards the 300
    // milliseconds.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(call("GET", u"/users/me/calendarList"_s).status, 200);
    QVERIFY(timer.elapsed() >= 300);
    // Scripted answers are counted like ordinary ones: two failures, the broken body and the
    // delayed answer make four.
    QCOMPARE(m_google->count(path), 4);
}

void FakeGoogleTest::demoWeekIsFull()
{
    // This fake is separate from m_google and never listens. The seeded data is read from it
    // directly, without requests or tokens.
    FakeGoogle demo;
    const QTimeZone tokyo("Asia/Tokyo");
    GoogleDemoData::seed(demo, QDate(2026, 12, 7), tokyo);
    QCOMPARE(demo.calendar().calendarIds().size(), 5);
    const QString me = QString::fromLatin1(GoogleDemoData::PrimaryId);
    // "primary" works as an alias that leads to the entry with the real id.
    QCOMPARE(demo.calendar().calendarEntry(u"primary"_s)->value(u"id"_s).toString(), me);

    int events = 0;
    for (const QString& id : demo.calendar().calendarIds())
        events += static_cast<int>(demo.calendar().events(id).size());
    QVERIFY(events >= 30);
    bool crossesMidnight = false;
    for (const QJsonObject& e : demo.calendar().events(me)) {
        const QString start = e[u"start"_s][u"dateTime"_s].toString();
        const QString end = e[u"end"_s][u"dateTime"_s].toString();
        // All-day events have no dateTime and are passed over by the empty check. For the others
        // the first ten characters are the date, so two different dates mean an event that runs
        // past midnight.
        if (!start.isEmpty() && start.left(10) != end.left(10))
            crossesMidnight = true;
    }
    QVERIFY(crossesMidnight);
}

// Asks for one series in three ways: expanded over four weeks, as a whole, and expanded over its
// second week only.
void FakeGoogleTest::recurringEventExpandsIntoInstances()
{
    const QString id = m_google->calendar()
                           .addEvent(primary, series(u"2026-12-14T10:00:00+09:00"_s, u"2026-12-14T11:00:00+09:00"_s,
                                                     u"Asia/Tokyo"_s, {u"RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=4"_s}))
                           .value(u"id"_s)
                           .toString();
    // 15:00 UTC is midnight in Tokyo, so the range runs from the start of 14 December to the start
    // of 11 January there.
    const QString range = u"/calendars/"_s + encoded(primary)
        + u"/events?timeMin=2026-12-13T15:00:00Z&timeMax=2027-01-10T15:00:00Z"_s;

    const QJsonObject expanded = json(call("GET", range + u"&singleEvents=true&orderBy=startTime"_s));
    // An instance's id is the series' id, an underscore and the planned start in UTC: 10:00 on 14
    // December in Tokyo gives 20261214T010000Z. Clients can therefore address an instance that has
    // never been stored.
    QCOMPARE(ids(expanded), (QStringList{id + u"_20261214T010000Z"_s, id + u"_20261216T010000Z"_s,
                                         id + u"_20261221T010000Z"_s, id + u"_20261223T010000Z"_s}));
    const QJsonObject second = expanded[u"items"_s][1].toObject();
    QCOMPARE(second[u"recurringEventId"_s].toString(), id);
    // Holds the planned start, which for an unchanged instance equals its start.
    // oneInstanceMovesOrGoesAndStays() shows the two drifting apart.
    QCOMPARE(second[u"originalStartTime"_s].toObject(),
             (QJsonObject{{u"dateTime"_s, u"2026-12-16T10:00:00+09:00"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s}}));
    QCOMPARE(second[u"start"_s][u"dateTime"_s].toString(), u"2026-12-16T10:00:00+09:00"_s);
    QCOMPARE(second[u"end"_s][u"dateTime"_s].toString(), u"2026-12-16T11:00:00+09:00"_s);
    QCOMPARE(second[u"summary"_s].toString(), u"定例"_s);
    // An instance points to its series by recurringEventId and does not carry the rules itself.
    QVERIFY(!second.contains(u"recurrence"_s));

    // Not expanded: the series itself, once.
    const QJsonObject whole = json(call("GET", range));
    QCOMPARE(ids(whole), QStringList{id});
    QCOMPARE(whole[u"items"_s][0][u"recurrence"_s].toArray().size(), 1);

    // A range of its own: only what falls in it.
    const QJsonObject week = json(call("GET", u"/calendars/"_s + encoded(primary)
                                                  + u"/events?timeMin=2026-12-20T15:00:00Z&timeMax=2026-12-27T15:00:00Z"
                                                    "&singleEvents=true"_s));
    // These are the third and fourth instances. COUNT runs from the start of the series, not from
    // the start of the range; otherwise later weeks would seem to have instances too.
    QCOMPARE(ids(week), (QStringList{id + u"_20261221T010000Z"_s, id + u"_20261223T010000Z"_s}));
}

void FakeGoogleTest::recurrenceRules_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("rules");
    // Holds only the endings of the instance ids, because the series' id is not known until the
    // event is added. They are UTC times for timed events and bare dates for all-day ones.
    QTest::addColumn<QStringList>("instances");

    // UNTIL is inclusive: midnight UTC on 7 December is 9:00 in Tokyo, exactly the fourth
    // occurrence, which stays in.
    QTest::newRow("every other day until an instant")
        << u"2026-12-01T09:00:00+09:00"_s << u"2026-12-01T09:30:00+09:00"_s << u"Asia/Tokyo"_s
        << QStringList{u"RRULE:FREQ=DAILY;INTERVAL=2;UNTIL=20261207T000000Z"_s}
        << QStringList{u"20261201T000000Z"_s, u"20261203T000000Z"_s, u"20261205T000000Z"_s, u"20261207T000000Z"_s};
    // INTERVAL=2 skips whole weeks, so the 1st and 3rd are followed by the 15th and 17th. COUNT=5
    // counts instances, not weeks, and stops after the Tuesday of the third active week.
    QTest::newRow("every second week on Tuesday and Thursday")
        << u"2026-12-01T09:00:00+09:00"_s << u"2026-12-01T10:00:00+09:00"_s << u"Asia/Tokyo"_s
        << QStringList{u"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=5"_s}
        << QStringList{u"20261201T000000Z"_s, u"20261203T000000Z"_s, u"20261215T000000Z"_s, u"20261217T000000Z"_s,
                       u"20261229T000000Z"_s};
    // 4 December 2026 is a Friday. The weekend is left out without using up the count, so Monday
    // and Tuesday complete the three.
    QTest::newRow("daily on weekdays only") << u"2026-12-04T09:00:00+09:00"_s << u"2026-12-04T10:00:00+09:00"_s
                                            << u"Asia/Tokyo"_s
                                            << QStringList{u"RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=3"_s}
                                            << QStringList{u"20261204T000000Z"_s, u"20261207T000000Z"_s,
                                                           u"20261208T000000Z"_s};
    // The end date of an all-day event is exclusive: the 24th to the 25th is a single day.
    QTest::newRow("all-day, three days") << u"2026-12-24"_s << u"2026-12-25"_s << QString()
                                         << QStringList{u"RRULE:FREQ=DAILY;COUNT=3"_s}
                                         << QStringList{u"20261224"_s, u"20261225"_s, u"20261226"_s};
    // COUNT=3 covers the 7th, 14th and 21st. The excluded 14th keeps its place in the count, so
    // two are left and the 28th does not step in.
    QTest::newRow("an excluded Monday still counts")
        << u"2026-12-07T10:00:00+09:00"_s << u"2026-12-07T11:00:00+09:00"_s << u"Asia/Tokyo"_s
        << QStringList{u"RRULE:FREQ=WEEKLY;COUNT=3"_s, u"EXDATE;TZID=Asia/Tokyo:20261214T100000"_s}
        << QStringList{u"20261207T010000Z"_s, u"20261221T010000Z"_s};
    // New York leaves daylight saving on 1 November 2026. 9:00 there is 13:00 UTC before that date
    // and 14:00 UTC after it.
    QTest::newRow("the wall clock holds across daylight saving")
        << u"2026-10-30T09:00:00-04:00"_s << u"2026-10-30T10:00:00-04:00"_s << u"America/New_York"_s
        << QStringList{u"RRULE:FREQ=WEEKLY;BYDAY=FR;COUNT=2"_s}
        << QStringList{u"20261030T130000Z"_s, u"20261106T140000Z"_s};
}

void FakeGoogleTest::recurrenceRules()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, zone);
    QFETCH(QStringList, rules);
    QFETCH(QStringList, instances);
    const QString id = m_google->calendar().addEvent(primary, series(start, end, zone, rules))[u"id"_s].toString();
    // The range is wide enough to hold all instances of each row, so it is the rules that end a
    // series here and not the query.
    const QJsonObject page = json(call("GET", u"/calendars/"_s + encoded(primary)
                                                  + u"/events?timeMin=2026-10-01T00:00:00Z&timeMax=2027-03-01T00:00:00Z"
                                                    "&singleEvents=true&orderBy=startTime"_s));
    QStringList expected;
    for (const QString& suffix : instances)
        expected.append(id + u'_' + suffix);
    QCOMPARE(ids(page), expected);
}

// Changes two of three weekly instances, one by a move and one by a delete, and leaves the first
// alone. A changed instance is stored as an event of its own beside the series, which is what the
// final count of three rests on.
void FakeGoogleTest::oneInstanceMovesOrGoesAndStays()
{
    const QString id = m_google->calendar()
                           .addEvent(primary, series(u"2026-12-07T10:00:00+09:00"_s, u"2026-12-07T11:00:00+09:00"_s,
                                                     u"Asia/Tokyo"_s, {u"RRULE:FREQ=WEEKLY;COUNT=3"_s}))[u"id"_s]
                           .toString();
    const QString events = u"/calendars/"_s + encoded(primary) + u"/events"_s;
    // Put together by hand from the planned start: 10:00 in Tokyo is 01:00 UTC.
    const QString second = id + u"_20261214T010000Z"_s;
    const QString third = id + u"_20261221T010000Z"_s;

    // The second Monday moves to the afternoon, as the client sends a move.
    const HttpResponse moved = call("PATCH", events + u"/"_s + second + u"?sendUpdates=none"_s,
                                    QJsonObject{{u"start"_s, QJsonObject{{u"dateTime"_s, u"2026-12-14T05:00:00Z"_s},
                                                                          {u"timeZone"_s, u"Asia/Tokyo"_s}}},
                                                {u"end"_s, QJsonObject{{u"dateTime"_s, u"2026-12-14T06:00:00Z"_s},
                                                                        {u"timeZone"_s, u"Asia/Tokyo"_s}}}});
    QCOMPARE(moved.status, 200);
    // The id keeps the planned time even though the instance has moved, so a client can go on
    // using the id it knows.
    QCOMPARE(json(moved)[u"id"_s].toString(), second);
    QCOMPARE(json(moved)[u"recurringEventId"_s].toString(), id);
    // Sent as 05:00 UTC and returned in the calendar's zone, nine hours ahead, as 14:00.
    QCOMPARE(json(moved)[u"start"_s][u"dateTime"_s].toString(), u"2026-12-14T14:00:00+09:00"_s);
    QCOMPARE(json(moved)[u"originalStartTime"_s][u"dateTime"_s].toString(), u"2026-12-14T10:00:00+09:00"_s);

    // The third goes; a second delete finds it gone, as does a read.
    QCOMPARE(call("DELETE", events + u"/"_s + third).status, 204);
    QCOMPARE(call("DELETE", events + u"/"_s + third).status, 410);
    // Reading the deleted instance must not create it anew from the rule; the stored deletion
    // takes precedence.
    QCOMPARE(call("GET", events + u"/"_s + third).status, 410);
    // An instance the series does not have is not found.
    QCOMPARE(call("PATCH", events + u"/"_s + id + u"_20261215T010000Z"_s, QJsonObject{{u"summary"_s, u"x"_s}}).status,
             404);
    // Reading an unchanged instance stores nothing.
    QCOMPARE(json(call("GET", events + u"/"_s + id + u"_20261207T010000Z"_s))[u"recurringEventId"_s].toString(), id);

    const QString range = events + u"?timeMin=2026-12-06T15:00:00Z&timeMax=2027-01-03T15:00:00Z&singleEvents=true"
                                   "&orderBy=startTime"_s;
    const QJsonObject listed = json(call("GET", range));
    // The moved instance appears once, at its new time, and not a second time at the planned one.
    QCOMPARE(ids(listed), (QStringList{id + u"_20261207T010000Z"_s, second}));
    QCOMPARE(listed[u"items"_s][1][u"start"_s][u"dateTime"_s].toString(), u"2026-12-14T14:00:00+09:00"_s);
    // With showDeleted the deleted instance is back in the list, in its place by start time.
    QCOMPARE(ids(json(call("GET", range + u"&showDeleted=true"_s))),
             (QStringList{id + u"_20261207T010000Z"_s, second, third}));
    // The series and its two changed instances are what Google keeps.
    QCOMPARE(m_google->calendar().events(primary, true).size(), 3);
}

void FakeGoogleTest::seriesNeedARuleAndAZone()
{
    const QString events = u"/calendars/"_s + encoded(primary) + u"/events"_s;
    QJsonObject noZone = series(u"2026-12-07T10:00:00+09:00"_s, u"2026-12-07T11:00:00+09:00"_s, u"Asia/Tokyo"_s,
                                {u"RRULE:FREQ=WEEKLY"_s});
    // Replaces only the start, so the end still names its zone. The start's missing zone is enough
    // for a 400, since without it the wall clock of later instances would be open.
    noZone.insert(u"start"_s, QJsonObject{{u"dateTime"_s, u"2026-12-07T10:00:00+09:00"_s}});
    QCOMPARE(call("POST", events, noZone).status, 400);
    // A part of a rule that the fake does not take is refused rather than ignored, so a client
    // cannot get a wrong series without noticing.
    QCOMPARE(call("POST", events, series(u"2026-12-07"_s, u"2026-12-08"_s, {}, {u"RRULE:FREQ=YEARLY;BYEASTER=1"_s})).status,
             400);
    // An all-day series needs no zone, because its instances are dates and not instants.
    QCOMPARE(call("POST", events, series(u"2026-12-07"_s, u"2026-12-08"_s, {}, {u"RRULE:FREQ=WEEKLY;COUNT=2"_s})).status,
             200);
}

// Whatever offset a client sends, the answer uses the calendar's zone. The instant stays the same:
// 01:00 UTC returns as 10:00+09:00.
void FakeGoogleTest::timesComeBackInTheCalendarsZone()
{
    const QString events = u"/calendars/"_s + encoded(primary) + u"/events"_s;
    const QJsonObject inserted = json(call("POST", events, fakeTimed(u"x"_s, u"2026-12-09T01:00:00Z"_s, u"2026-12-09T02:00:00Z"_s)));
    QCOMPARE(inserted[u"start"_s][u"dateTime"_s].toString(), u"2026-12-09T10:00:00+09:00"_s);
    QCOMPARE(inserted[u"end"_s][u"dateTime"_s].toString(), u"2026-12-09T11:00:00+09:00"_s);

    m_google->calendar().addCalendar({{u"id"_s, u"utc@group.calendar.google.com"_s}, {u"timeZone"_s, u"UTC"_s}});
    // Goes the other way: sent with Tokyo's offset to a calendar in UTC, 10:00 returns as 01:00
    // with a "Z" instead of an offset.
    const QJsonObject utc = json(call("POST", u"/calendars/utc%40group.calendar.google.com/events"_s,
                                      fakeTimed(u"x"_s, u"2026-12-09T10:00:00+09:00"_s, u"2026-12-09T11:00:00+09:00"_s)));
    QCOMPARE(utc[u"start"_s][u"dateTime"_s].toString(), u"2026-12-09T01:00:00Z"_s);
}

void FakeGoogleTest::roomsAndTheOrganizerAreMarked()
{
    QJsonObject event = fakeTimed(u"会議"_s, u"2026-12-09T10:00:00+09:00"_s, u"2026-12-09T11:00:00+09:00"_s);
    // The request marks nobody; every flag checked below is added by the fake. The owner is known
    // by the calendar's id, and the room by its resource.calendar.google.com address.
    event.insert(u"attendees"_s, QJsonArray{
        QJsonObject{{u"email"_s, primary}},
        QJsonObject{{u"email"_s, u"kenji@example.com"_s}},
        QJsonObject{{u"email"_s, u"c_1889@resource.calendar.google.com"_s}, {u"displayName"_s, u"会議室 A"_s}},
    });
    const QJsonArray attendees =
        json(call("POST", u"/calendars/"_s + encoded(primary) + u"/events"_s, event))[u"attendees"_s].toArray();
    // Checked before the entries are read by position.
    QCOMPARE(attendees.size(), 3);
    QCOMPARE(attendees[0][u"organizer"_s].toBool(), true);
    QCOMPARE(attendees[0][u"self"_s].toBool(), true);
    // For the others the flags are absent, not false, so a client has to treat a missing flag as
    // false.
    QVERIFY(!attendees[1].toObject().contains(u"organizer"_s));
    QVERIFY(!attendees[1].toObject().contains(u"resource"_s));
    QCOMPARE(attendees[2][u"resource"_s].toBool(), true);
    QVERIFY(!attendees[2].toObject().contains(u"organizer"_s));
}

// Each row gives the status and reason to script, then the domain, reason and message that the
// fake has to supply for them.
void FakeGoogleTest::errorsNameGooglesDomainsAndReasons_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("expectedReason");
    QTest::addColumn<QString>("message");
    QTest::newRow("403 rate limit") << 403 << u"rateLimitExceeded"_s << u"usageLimits"_s << u"rateLimitExceeded"_s
                                    << u"Rate Limit Exceeded"_s;
    QTest::newRow("403 user rate limit") << 403 << u"userRateLimitExceeded"_s << u"usageLimits"_s
                                         << u"userRateLimitExceeded"_s << u"User Rate Limit Exceeded"_s;
    QTest::newRow("403 calendar usage limits") << 403 << u"quotaExceeded"_s << u"usageLimits"_s << u"quotaExceeded"_s
                                               << u"Calendar usage limits exceeded."_s;
    // Without a scripted reason the fake picks one to suit the status; for 429 that is
    // rateLimitExceeded.
    QTest::newRow("429 without a reason") << 429 << QString() << u"usageLimits"_s << u"rateLimitExceeded"_s
                                          << u"Rate Limit Exceeded"_s;
    QTest::newRow("403 scopes") << 403 << u"insufficientPermissions"_s << u"global"_s << u"insufficientPermissions"_s
                                << u"Request had insufficient authentication scopes."_s;
}

void FakeGoogleTest::errorsNameGooglesDomainsAndReasons()
{
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QString, domain);
    QFETCH(QString, expectedReason);
    QFETCH(QString, message);
    // The script names the path in its decoded form with a plain "@", while the request below
    // sends "%40". Scripts are thus matched against the decoded path.
    const QString path = u"/calendar/v3/calendars/"_s + primary + u"/events"_s;
    m_google->script(path, {.status = status, .reason = reason});
    const HttpResponse answer = call("GET", u"/calendars/"_s + encoded(primary) + u"/events"_s);
    QCOMPARE(answer.status, status);
    const QJsonObject error = json(answer)[u"error"_s].toObject();
    QCOMPARE(error[u"code"_s].toInt(), status);
    QCOMPARE(error[u"message"_s].toString(), message);
    QCOMPARE(error[u"errors"_s][0][u"domain"_s].toString(), domain);
    QCOMPARE(error[u"errors"_s][0][u"reason"_s].toString(), expectedReason);
    // Only missing scopes bring this extra entry with them, which lets a client tell them from
    // other 403 answers.
    if (reason == "insufficientPermissions"_L1)
        QCOMPARE(error[u"details"_s][0][u"reason"_s].toString(), u"ACCESS_TOKEN_SCOPE_INSUFFICIENT"_s);
}

void FakeGoogleTest::demoFillsTheWeekTheApplicationShows_data()
{
    // The application's week runs from Sunday to Saturday: 2026-12-13 to 19.
    QTest::addColumn<QDate>("day");
    // The Sunday is the awkward case. In weeks that begin on Monday, the 13th belongs to the week
    // of the 7th, but the week shown from that Sunday contains Monday the 14th.
    QTest::newRow("on its Sunday") << QDate(2026, 12, 13);
    QTest::newRow("midweek") << QDate(2026, 12, 16);
    QTest::newRow("on its Saturday") << QDate(2026, 12, 19);
}

// Seeds the demo from the Monday worked out for the given day and counts the events by the date on
// which they start. All three rows expect the same seven days to be filled.
void FakeGoogleTest::demoFillsTheWeekTheApplicationShows()
{
    QFETCH(QDate, day);
    FakeGoogle demo;
    const QTimeZone tokyo("Asia/Tokyo");
    GoogleDemoData::seed(demo, GoogleDemoData::mondayOfShownWeek(day), tokyo);

    // Every day of the shown week has something starting on it.
    QMap<QDate, int> perDay;
    for (const QString& id : demo.calendar().calendarIds()) {
        for (const QJsonObject& e : demo.calendar().events(id)) {
            const QJsonObject start = e[u"start"_s].toObject();
            // An all-day event counts on its own date. A timed one is converted to Tokyo first, as
            // its date there can differ from the date in the offset it is written with.
            const QDate first = start.contains(u"date"_s)
                                    ? QDate::fromString(start[u"date"_s].toString(), Qt::ISODate)
                                    : QDateTime::fromString(start[u"dateTime"_s].toString(), Qt::ISODate)
                                          .toTimeZone(tokyo)
                                          .date();
            // The operator creates a missing day with zero before adding one, so no day has to be
            // prepared.
            ++perDay[first];
        }
    }
    int inWeek = 0;
    for (QDate d(2026, 12, 13); d <= QDate(2026, 12, 19); d = d.addDays(1)) {
        // value() gives 0 for a day without events and adds no entry. The date is passed as the
        // message so that a failure names the empty day.
        QVERIFY2(perDay.value(d) > 0, qPrintable(d.toString(Qt::ISODate)));
        inWeek += perDay.value(d);
    }
    // The weekdays' stand-ups alone are five.
    QVERIFY(inWeek >= 25);
}

TESSALY_TEST_MAIN(FakeGoogleTest)
#include "FakeGoogleTest.moc"
