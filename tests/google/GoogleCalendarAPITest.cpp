/*
 * Runs GoogleCalendarAPI against local HTTP servers and checks both what it returns or throws and
 * what went over the wire. Before each test function and data row, init builds a new FakeGoogle,
 * stores a refresh token in a replaced keychain and creates the GoogleAuth that the client takes
 * as a plain pointer. A test then adds calendars or events, or scripts an answer for a path,
 * drives the client's coroutine through await or awaitError, and looks at the requests the fake
 * recorded. Three tests start a RawHttpServer instead and point TESSALY_GOOGLE_API_URL at it
 * before the client is built.
 */
#include "core/Http.h"
#include "core/Json.h"
#include "core/PageLimit.h"
#include "core/Problem.h"
#include "fakes/FakeGoogle.h"
#include "fakes/RawHttpServer.h"
#include "google/GoogleAuth.h"
#include "google/GoogleCalendarAPI.h"
#include "google/GoogleError.h"
#include "google/RawEvent.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Added to the fake by init, so tests can use it without adding a calendar first.
const QString primaryCalendar = u"me@example.com"_s;

// The result is in the machine's local time. Tests that compare it with UTC strings expect a zone
// nine hours ahead: localDay(5, 1) has to come out as 2024-04-30T15:00:00Z.
QDateTime localDay(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

// Start and end are date-time strings that carry their own offset or "Z", so they don't depend on
// the local zone. No id is set; the fake's addEvent returns the stored object with one.
QJsonObject timedJson(const QString& summary, const QString& start, const QString& end)
{
    return {{u"summary"_s, summary}, {u"start"_s, QJsonObject{{u"dateTime"_s, start}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, end}}}};
}

// Takes the object by value, so the caller's object stays as it was. An existing key is replaced.
QJsonObject withField(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

// The end date is exclusive, as in Google's format: a single day off on 29 April has first
// 2024-04-29 and next 2024-04-30.
QJsonObject allDay(const QString& summary, const QString& first, const QString& next)
{
    return {{u"summary"_s, summary}, {u"start"_s, QJsonObject{{u"date"_s, first}}},
            {u"end"_s, QJsonObject{{u"date"_s, next}}}};
}

// Keeps the order of the events, so comparing the result with a list also checks the sorting.
QStringList titles(const QList<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& e : events)
        out.append(e.title);
    return out;
}

// Puts the id in without percent-encoding. That fits primaryCalendar, whose "@" stays plain in a
// path; the test of odd ids spells out its encoded targets itself.
QString eventsPath(const QString& calendarId)
{
    return u"/calendar/v3/calendars/"_s + calendarId + u"/events"_s;
}

// The names of a request target's query items, in order.
QStringList queryNames(const QByteArray& target)
{
    QStringList names;
    // Expects a target with a query. Without a "?", indexOf gives -1, mid starts at 0 and the path
    // itself would be taken as the first item.
    const QByteArray query = target.mid(target.indexOf('?') + 1);
    for (const QByteArray& item : query.split('&'))
        names.append(QString::fromLatin1(item.left(item.indexOf('='))));
    return names;
}

// Runs a task that is expected to fail and gives the HTTP status of its API error. A task that
// throws no GoogleError, or one of another kind such as NotSignedIn, gives nullopt, which never
// equals a status, so a comparison with 401 fails in those cases too.
template <typename T>
std::optional<int> apiFailureStatus(QCoro::Task<T> task)
{
    const auto error = test::awaitError<GoogleError>(std::move(task));
    if (!error || error->kind() != GoogleError::Kind::Api)
        return std::nullopt;
    return error->failure().status;
}

} // namespace

// One write of an existing event, as each operation sends it.
using EventWriteCall = std::function<QCoro::Task<>(const GoogleCalendarAPI&, const CalendarEvent&)>;
// Lets the std::function travel through a test data column: addColumn and QFETCH need the type to
// be known to Qt's meta-type system.
Q_DECLARE_METATYPE(EventWriteCall)

class GoogleCalendarAPITest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before each test function and again before each data row, and cleanup
    // after it, so rows of one table share no server state or recorded requests.
    void init();
    void cleanup();

    void calendarListFollowsEveryPage();
    void eventsRequestCarriesItsQueryInOrder();
    void searchTextIsEncodedWhole_data();
    void searchTextIsEncodedWhole();
    void searchReadsAtMostEightPages();
    void pageWithoutItemsStillPages();
    void repeatedPageTokenFails_data();
    void repeatedPageTokenFails();
    void undecodablePageFailsTheRead();
    void endlessPagingStopsAtItsBounds_data();
    void endlessPagingStopsAtItsBounds();
    void redirectToAnotherHostKeepsTheToken();
    void oddIdsArePercentEncodedPathSegments_data();
    void oddIdsArePercentEncodedPathSegments();

    void readIsRepeatedOnceAfter401();
    void twoUnauthorizedReadsFail();
    void writeIsNeverRepeated();
    void noSignInSendsNothing();
    void slowAnswerTimesOut();

    void createReturnsTheNewId();
    void createWithUnreadableReplyStillSucceeds();
    void writeOfAGoneEventFails_data();
    void writeOfAGoneEventFails();
    void deletingADeletedEventSucceeds_data();
    void deletingADeletedEventSucceeds();
    void deletionAnswered404FailsWithTheApiError_data();
    void deletionAnswered404FailsWithTheApiError();
    void patchThatRestoresADeletedEventSucceeds();
    void notifyChoosesSendUpdates();
    void moveSendsDatesOrDateTimes();
    void updateSendsTheDraftBody();
    void failuresNameGoogleAndItsHost_data();
    void failuresNameGoogleAndItsHost();

private:
    CalendarInfo calendar(const QString& id) const;

    // Holds the calendars, the scripted answers and the record of requests for the running test.
    // Replaced in init and dropped in cleanup.
    std::unique_ptr<FakeGoogle> m_google;
    // Clients get this as a plain pointer and don't own it, so it has to outlive each client and
    // each awaited task of a test.
    std::unique_ptr<GoogleAuth> m_auth;
};

// The order matters: the store is replaced before the refresh token is written, so the token lands
// in the test's own store, and the server listens before its addresses are exported. The export
// also puts back what an earlier test may have changed with qputenv.
void GoogleCalendarAPITest::init()
{
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    m_google = std::make_unique<FakeGoogle>();
    QVERIFY(m_google->listen());
    m_google->exportEnvironment();
    // The summary set here is what events of this calendar later report as calendarName.
    m_google->calendar().addCalendar({{u"id"_s, primaryCalendar}, {u"primary"_s, true}, {u"summary"_s, u"自分"_s}});
    QVERIFY(Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), m_google->oauth().issueRefreshToken()));
    m_auth = std::make_unique<GoogleAuth>(
        GoogleClientConfig{m_google->oauth().clientID(), m_google->oauth().clientSecret()});
}

// GoogleAuth goes first, while the server it was set up for still exists.
void GoogleCalendarAPITest::cleanup()
{
    m_auth.reset();
    m_google.reset();
}

// Turns the fake's stored entry into the CalendarInfo that events() takes. The entry is
// dereferenced without a check, so the id must already have been added.
CalendarInfo GoogleCalendarAPITest::calendar(const QString& id) const
{
    return CalendarInfo::fromJson(JsonObject(*m_google->calendar().calendarEntry(id)));
}

void GoogleCalendarAPITest::calendarListFollowsEveryPage()
{
    m_google->calendar().addCalendar({{u"id"_s, u"b@group.calendar.google.com"_s}, {u"accessRole"_s, u"reader"_s}});
    m_google->calendar().addCalendar({{u"id"_s, u"c@group.calendar.google.com"_s}, {u"selected"_s, true}});
    // The fake then serves one entry a page whatever maxResults asks for, so three calendars take
    // three requests.
    m_google->calendar().setMaxPageSize(1);

    const auto list = test::await(GoogleCalendarAPI(m_auth.get()).calendars());
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].id, primaryCalendar);
    QCOMPARE(list[0].primary, true);
    QCOMPARE(list[1].accessRole, u"reader"_s);
    QCOMPARE(list[2].selected, true);

    const auto requests = m_google->requests(u"/calendar/v3/users/me/calendarList"_s, "GET");
    QCOMPARE(requests.size(), 3);
    // The first request carries no page token at all, not an empty one. The following request
    // keeps maxResults and adds pageToken after it.
    QCOMPARE(requests[0].query, (Pairs{{u"maxResults"_s, u"250"_s}}));
    QCOMPARE(queryNames(requests[1].target), (QStringList{u"maxResults"_s, u"pageToken"_s}));
    QVERIFY(requests[2].header("Authorization").startsWith("Bearer ya29."));
}

void GoogleCalendarAPITest::eventsRequestCarriesItsQueryInOrder()
{
    m_google->calendar().addEvent(primaryCalendar, timedJson(u"朝会"_s, u"2024-05-01T10:00:00+09:00"_s, u"2024-05-01T10:30:00+09:00"_s));
    // Lies inside the requested day and differs from the first event in being cancelled, so its
    // absence from the result comes from its status and not from its time.
    m_google->calendar().addEvent(primaryCalendar, withField(timedJson(u"gone"_s, u"2024-05-01T11:00:00+09:00"_s, u"2024-05-01T12:00:00+09:00"_s),
                                                u"status"_s, u"cancelled"_s));
    const auto events = test::await(GoogleCalendarAPI(m_auth.get()).events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 2)));
    QCOMPARE(titles(events), QStringList{u"朝会"_s});
    // An event's own id joins the calendar id and Google's event id with a slash, which keeps
    // equal event ids from two calendars apart.
    QCOMPARE(events[0].id, primaryCalendar + u"/"_s + events[0].googleEventID());
    QCOMPARE(events[0].calendarName, u"自分"_s);

    const FakeRequest request = m_google->requests(eventsPath(primaryCalendar)).first();
    QCOMPARE(queryNames(request.target),
             (QStringList{u"timeMin"_s, u"timeMax"_s, u"singleEvents"_s, u"orderBy"_s, u"maxResults"_s}));
    // The bounds go out in UTC. Local midnight on 1 May, nine hours ahead of UTC, is 15:00 on 30
    // April, and the end of the range is 15:00 on 1 May.
    QCOMPARE(request.queryValue(u"timeMin"_s), u"2024-04-30T15:00:00Z"_s);
    QCOMPARE(request.queryValue(u"timeMax"_s), u"2024-05-01T15:00:00Z"_s);
    QCOMPARE(request.queryValue(u"singleEvents"_s), u"true"_s);
    QCOMPARE(request.queryValue(u"orderBy"_s), u"startTime"_s);
    QCOMPARE(request.queryValue(u"maxResults"_s), u"250"_s);
    // The "@" of the calendar id stays as it is in the path.
    QVERIFY(request.target.startsWith("/calendar/v3/calendars/me@example.com/events?"));
}

// These texts hold characters with a meaning of their own in a query. A bare "+" is commonly read
// as a space, and a bare "&" would end the value, so "R&D=1" would search for "R" and add a stray
// item "D".
void GoogleCalendarAPITest::searchTextIsEncodedWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("onTheWire");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("plus signs") << u"C++"_s << "q=C%2B%2B"_ba << QStringList{u"C++ 勉強会"_s};
    QTest::newRow("ampersand and equals") << u"R&D=1"_s << "q=R%26D%3D1"_ba << QStringList{u"R&D=1 review"_s};
    // The words are matched one by one and in any order: "C++ 勉強会" has them the other way round
    // from the search text and is still found.
    QTest::newRow("Japanese and a space") << u"勉強会 C"_s << "q=%E5%8B%89%E5%BC%B7%E4%BC%9A%20C"_ba
                                          << QStringList{u"C++ 勉強会"_s, u"C 勉強会"_s};
    QTest::newRow("empty text is still sent") << u""_s << "q="_ba
                                              << QStringList{u"C++ 勉強会"_s, u"C 勉強会"_s, u"R&D=1 review"_s};
}

void GoogleCalendarAPITest::searchTextIsEncodedWhole()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, onTheWire);
    QFETCH(QStringList, found);
    // The start times rise in the order of adding, so the expected lists follow both.
    m_google->calendar().addEvent(primaryCalendar, timedJson(u"C++ 勉強会"_s, u"2024-05-01T10:00:00Z"_s, u"2024-05-01T11:00:00Z"_s));
    m_google->calendar().addEvent(primaryCalendar, timedJson(u"C 勉強会"_s, u"2024-05-02T10:00:00Z"_s, u"2024-05-02T11:00:00Z"_s));
    m_google->calendar().addEvent(primaryCalendar, timedJson(u"R&D=1 review"_s, u"2024-05-03T10:00:00Z"_s, u"2024-05-03T11:00:00Z"_s));

    const auto events = test::await(GoogleCalendarAPI(m_auth.get()).events(calendar(primaryCalendar), localDay(4, 1), localDay(6, 1), text));
    QCOMPARE(titles(events), found);
    const FakeRequest request = m_google->requests(eventsPath(primaryCalendar)).first();
    // Checks the raw target, because a decoded value would hide how the text was written. The
    // leading "&" makes sure the match starts at an item's name, and matching at the end shows
    // that nothing follows the search text.
    QVERIFY2(request.target.endsWith("&" + onTheWire), request.target.constData());
    QCOMPARE(queryNames(request.target).last(), u"q"_s);
}

// A search stops after eight pages and returns what it has without an error, while a read without
// a search text goes on to the last page. The same twelve events are read both ways to show the
// difference.
void GoogleCalendarAPITest::searchReadsAtMostEightPages()
{
    for (int i = 0; i < 12; ++i) {
        // Pads the hour to two digits, so i = 3 gives 2024-05-01T03:00:00Z and the twelve events
        // start on the hour from 00 to 11.
        const QString start = u"2024-05-01T%1:00:00Z"_s.arg(i, 2, 10, QLatin1Char('0'));
        const QString end = u"2024-05-01T%1:30:00Z"_s.arg(i, 2, 10, QLatin1Char('0'));
        m_google->calendar().addEvent(primaryCalendar, timedJson(u"review %1"_s.arg(i), start, end));
    }
    m_google->calendar().setMaxPageSize(1);
    const GoogleCalendarAPI api(m_auth.get());

    const auto found = test::await(api.events(calendar(primaryCalendar), localDay(4, 1), localDay(6, 1), u"review"_s));
    QCOMPARE(found.size(), 8);
    QCOMPARE(m_google->count(eventsPath(primaryCalendar)), 8);

    // Drops the eight requests of the search. Without this the second count would be 20 instead of
    // 12.
    m_google->clearRequests();
    const auto all = test::await(api.events(calendar(primaryCalendar), localDay(4, 1), localDay(6, 1)));
    QCOMPARE(all.size(), 12);
    QCOMPARE(m_google->count(eventsPath(primaryCalendar)), 12);
    // From the second page on, the token comes before nothing else.
    QCOMPARE(queryNames(m_google->requests(eventsPath(primaryCalendar))[1].target).last(), u"pageToken"_s);
}

void GoogleCalendarAPITest::pageWithoutItemsStillPages()
{
    const QString path = eventsPath(primaryCalendar);
    // The first answer has a token but no "items" key. A missing list counts as an empty page, and
    // the token alone decides whether reading goes on. A scripted answer serves one request by
    // default, so the second script answers the second page.
    m_google->script(path, {.body = R"({"nextPageToken":"t-2"})"_ba});
    // Has no nextPageToken, which ends the read. The start is a plain date without a time, and
    // that is what makes the event an all-day one.
    m_google->script(path, {.body = R"({"items":[{"id":"a1","summary":"後のページ","start":{"date":"2024-05-01"},"end":{"date":"2024-05-02"}}]})"_ba});
    const auto events = test::await(GoogleCalendarAPI(m_auth.get()).events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 8)));
    QCOMPARE(titles(events), QStringList{u"後のページ"_s});
    QVERIFY(events[0].isAllDay);
    QCOMPARE(m_google->requests(path)[1].queryValue(u"pageToken"_s), u"t-2"_s);
}

void GoogleCalendarAPITest::repeatedPageTokenFails_data()
{
    QTest::addColumn<bool>("calendarList");
    QTest::newRow("events") << false;
    QTest::newRow("calendar list") << true;
}

// The first answer hands out "again", the second request sends it and gets "again" back. Following
// it once more could go on forever, so the read fails after exactly two requests instead of
// returning a partial list.
void GoogleCalendarAPITest::repeatedPageTokenFails()
{
    QFETCH(bool, calendarList);
    const QString path = calendarList ? u"/calendar/v3/users/me/calendarList"_s : eventsPath(primaryCalendar);
    // A server that keeps answering with the same token.
    m_google->script(path, {.body = R"({"items":[],"nextPageToken":"again"})"_ba, .times = 100});
    const GoogleCalendarAPI api(m_auth.get());
    if (calendarList)
        QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api.calendars()));
    else
        QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api.events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 8))));
    QCOMPARE(m_google->count(path), 2);
}

// An event without an id fails the whole read with a JsonError; it isn't skipped, so the caller
// never takes a shortened list for a complete one.
void GoogleCalendarAPITest::undecodablePageFailsTheRead()
{
    const QString path = eventsPath(primaryCalendar);
    m_google->script(path, {.body = R"({"items":[{"summary":"no id"}]})"_ba});
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(GoogleCalendarAPI(m_auth.get()).events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 8))));
}

void GoogleCalendarAPITest::endlessPagingStopsAtItsBounds_data()
{
    QTest::addColumn<bool>("calendarList");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("requests");
    // A server that hands out a fresh token with every page: at most 100
    // pages, and at most 25,000 entries in all (13 pages of 2,000 go past it).
    QTest::newRow("events, empty pages") << false << 0 << 100;
    // Empty pages never add to the number of entries, so the bound on pages is what ends these
    // reads.
    QTest::newRow("calendar list, empty pages") << true << 0 << 100;
    // A hundred pages of 250 make exactly 25,000 entries, so both bounds meet at the last allowed
    // page and neither may stop the read before it.
    QTest::newRow("events, full pages") << false << 250 << 100;
    // Twelve pages hold 24,000 entries and pass; the thirteenth brings the sum to 26,000 and ends
    // the read.
    QTest::newRow("events, oversized pages") << false << 2000 << 13;
    QTest::newRow("calendar list, oversized pages") << true << 2000 << 13;
}

// Each answer offers one more page, so the client's own bounds are the sole end of the read. Going
// past them is a failure, unlike the eight pages of a search, which end quietly.
void GoogleCalendarAPITest::endlessPagingStopsAtItsBounds()
{
    QFETCH(bool, calendarList);
    QFETCH(int, perPage);
    QFETCH(int, requests);
    // Counts the answers given. It also goes into the ids and tokens, so it must be raised once a
    // page: the first page has ids such as "e0-0" and hands out "token-1".
    int served = 0;
    RawHttpServer api([&](const RawRequest&) {
        QJsonArray items;
        for (int i = 0; i < perPage; ++i) {
            const QString id = u"e%1-%2"_s.arg(served).arg(i);
            items.append(calendarList ? QJsonObject{{u"id"_s, id}}
                                      : withField(allDay(id, u"2024-05-01"_s, u"2024-05-02"_s), u"id"_s, id));
        }
        // Raised before the token is built, so no token comes twice. A repeated one would end the
        // read with the JsonError of repeatedPageTokenFails before a bound is reached.
        ++served;
        const QJsonObject page{{u"items"_s, items}, {u"nextPageToken"_s, u"token-%1"_s.arg(served)}};
        return RawReply::json(200, QJsonDocument(page).toJson(QJsonDocument::Compact));
    });
    QVERIFY(api.listen());
    // Moves the calendar calls alone to the raw server, which knows no sign-in; access tokens
    // still come from m_google.
    qputenv("TESSALY_GOOGLE_API_URL", api.url().toEncoded() + "/calendar/v3");

    const GoogleCalendarAPI client(m_auth.get());
    // Kept past the catch block, because problemFrom below works on an exception_ptr. Just the
    // page limit is caught: another exception leaves the test function and can't pass for the
    // expected failure.
    std::exception_ptr failure;
    try {
        if (calendarList)
            test::await(client.calendars(), std::chrono::seconds(60));
        else
            test::await(client.events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 8)), std::chrono::seconds(60));
    } catch (const PageLimit::Exceeded&) {
        failure = std::current_exception();
    }
    QVERIFY(failure);
    QCOMPARE(served, requests);
    // The port belongs to the message. The raw server gets its port at run time, so the text is
    // put together here.
    QCOMPARE(problemFrom(failure).message, u"Google カレンダー（127.0.0.1:"_s + QString::number(api.port())
                                               + u"）から届くデータの件数が多すぎるため、読み込みをやめました。"_s);
}

void GoogleCalendarAPITest::failuresNameGoogleAndItsHost_data()
{
    QTest::addColumn<RawReply>("answer");
    QTest::addColumn<QString>("message"); // "%1" stands for the host that answered
    QTest::newRow("500") << RawReply::json(500, "{}")
                         << u"Google（%1）側で一時的な失敗がありました。少し待ってから読み直してください。"_s;
    // The body is HTML, yet the message is that of a plain 500: for a failed status the status
    // decides, and an unreadable body doesn't turn it into a complaint about the format.
    QTest::newRow("502 page of a proxy") << RawReply::json(502, "<html>Bad Gateway</html>")
                                         << u"Google（%1）側で一時的な失敗がありました。少し待ってから読み直してください。"_s;
    QTest::newRow("429") << RawReply::json(429, "{}")
                         << u"Google（%1）への問い合わせが多すぎました。少し待ってから読み直してください。"_s;
    QTest::newRow("400") << RawReply::json(400, R"({"error":{"status":"INVALID_ARGUMENT"}})")
                         << u"Google（%1）から失敗が返りました（400）。「詳細をコピー」を押して、中身を送ってください。"_s;
    // With status 200 the body counts, so the same kind of HTML page is now reported as data in
    // the wrong form.
    QTest::newRow("200 that is no JSON")
        << RawReply::json(200, "<html>proxy login</html>")
        << u"Google カレンダー（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("200 with an entry without id")
        << RawReply::json(200, R"({"items":[{"summary":"x"}]})")
        << u"Google カレンダー（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    // One page far over the 25,000 entries and without a next token. It shows that the bound also
    // holds inside a single page and not just when another page is about to be asked for.
    QByteArray many = R"({"items":[)";
    // The first item goes in without a comma, since i is 0 there; the others bring theirs along.
    for (int i = 0; i < 60000; ++i)
        many += i ? R"(,{"id":"c"})" : R"({"id":"c"})";
    QTest::newRow("200 of 60,000 items in one page")
        << RawReply::json(200, many + "]}")
        << u"Google カレンダー（%1）から届くデータの件数が多すぎるため、読み込みをやめました。"_s;
}

// Every failure of an answer names Google and the host that answered.
void GoogleCalendarAPITest::failuresNameGoogleAndItsHost()
{
    QFETCH(RawReply, answer);
    QFETCH(QString, message);
    // Gives the same answer to each request, so a client that asked again would meet the same
    // failure.
    RawHttpServer api([&](const RawRequest&) { return answer; });
    QVERIFY(api.listen());
    qputenv("TESSALY_GOOGLE_API_URL", api.url().toEncoded() + "/calendar/v3");
    try {
        test::await(GoogleCalendarAPI(m_auth.get()).calendars());
        QFAIL("no failure");
    } catch (...) {
        QCOMPARE(problemFrom(std::current_exception()).message,
                 message.arg(u"127.0.0.1:"_s + QString::number(api.port())));
    }
}

// An API answer that sends the client elsewhere is not followed: the
// token would go with it.
void GoogleCalendarAPITest::redirectToAnotherHostKeepsTheToken()
{
    // Declared before the server whose handler fills it, so it's still there as long as that
    // server can be called. The api server in turn refers to other and comes after it.
    QList<RawRequest> elsewhere;
    RawHttpServer other([&](const RawRequest& request) {
        elsewhere.append(request);
        return RawReply::json(200, R"({"items":[]})");
    });
    QVERIFY(other.listen());
    RawHttpServer api([&](const RawRequest& request) {
        RawReply reply = RawReply::json(302, {});
        // Points to the same path on the second server, which would answer with a valid empty
        // list. A client that followed the redirect would therefore succeed, and the missing error
        // would give it away.
        reply.headers.append({"Location", other.url().toEncoded() + request.target});
        return reply;
    });
    QVERIFY(api.listen());
    qputenv("TESSALY_GOOGLE_API_URL", api.url().toEncoded() + "/calendar/v3");

    const auto error = test::awaitError<NetworkError>(GoogleCalendarAPI(m_auth.get()).calendars());
    QVERIFY(error);
    // Runs the event loop a little longer, so a request sent after the error was reported would
    // still arrive and be counted.
    QTest::qWait(50);
    QVERIFY(elsewhere.isEmpty());
}

void GoogleCalendarAPITest::oddIdsArePercentEncodedPathSegments_data()
{
    QTest::addColumn<QString>("calendarId");
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<QByteArray>("encodedCalendar");
    QTest::addColumn<QByteArray>("encodedEvent");
    // "#" must be encoded, since it would otherwise start a fragment and cut the path off there.
    // "@" is allowed in a path segment and stays plain.
    QTest::newRow("hash and at") << u"ja.japanese#holiday@group.v.calendar.google.com"_s << u"ev#1@x"_s
                                 << "ja.japanese%23holiday@group.v.calendar.google.com"_ba << "ev%231@x"_ba;
    QTest::newRow("Japanese") << u"家族"_s << u"予定"_s << "%E5%AE%B6%E6%97%8F"_ba << "%E4%BA%88%E5%AE%9A"_ba;
    // A bare "/" would split the id into two segments and a bare "?" would start the query. "%"
    // becomes "%25", so the "%e" in the id isn't taken for the start of an escape.
    QTest::newRow("reserved characters") << u"a/b+c:d%e f"_s << u"x?y&z=1"_s << "a%2Fb%2Bc%3Ad%25e%20f"_ba
                                         << "x%3Fy%26z%3D1"_ba;
}

void GoogleCalendarAPITest::oddIdsArePercentEncodedPathSegments()
{
    QFETCH(QString, calendarId);
    QFETCH(QString, eventId);
    QFETCH(QByteArray, encodedCalendar);
    QFETCH(QByteArray, encodedEvent);
    m_google->calendar().addCalendar({{u"id"_s, calendarId}});
    m_google->calendar().addEvent(
        calendarId, withField(timedJson(u"odd"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s), u"id"_s, eventId));
    const GoogleCalendarAPI api(m_auth.get());

    const auto events = test::await(api.events(calendar(calendarId), localDay(5, 1), localDay(5, 2)));
    QCOMPARE(events.size(), 1);
    const CalendarEvent event = events.first();
    QCOMPARE(event.googleEventID(), eventId);
    // Reaches the event only if both ids decode back to what was stored, so the new summary shows
    // the round trip and the targets below show the exact bytes.
    test::await(api.patch(event, QJsonObject{{u"summary"_s, u"renamed"_s}}, false));
    QCOMPARE(m_google->calendar().event(calendarId, eventId)->value(u"summary"_s).toString(), u"renamed"_s);

    const auto requests = m_google->requests();
    // The last two requests are the listing and the patch. Counting from the end leaves out the
    // token request that came before them.
    QVERIFY(requests[requests.size() - 2].target.startsWith("/calendar/v3/calendars/" + encodedCalendar + "/events?"));
    QCOMPARE(requests.last().target,
             "/calendar/v3/calendars/" + encodedCalendar + "/events/" + encodedEvent + "?sendUpdates=none");
}

void GoogleCalendarAPITest::readIsRepeatedOnceAfter401()
{
    const QString path = eventsPath(primaryCalendar);
    m_google->calendar().addEvent(primaryCalendar, timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s));
    const GoogleCalendarAPI api(m_auth.get());
    // Fetches an access token first, so the events read starts with one already held and a second
    // call of "/token" can come from nothing but the 401.
    test::await(api.calendars());
    QCOMPARE(m_google->count(u"/token"_s), 1);

    // Refuses one request; the next one on this path gets the fake's normal answer.
    m_google->script(path, {.status = 401});
    QCOMPARE(test::await(api.events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 2))).size(), 1);
    const auto tries = m_google->requests(path);
    QCOMPARE(tries.size(), 2);
    // The repeat went out with a token refreshed for it.
    QCOMPARE(m_google->count(u"/token"_s), 2);
    QVERIFY(tries[0].header("Authorization") != tries[1].header("Authorization"));
    QCOMPARE(tries[1].header("Authorization"), "Bearer " + m_auth->accessToken()->toLatin1());
}

void GoogleCalendarAPITest::twoUnauthorizedReadsFail()
{
    const QString path = u"/calendar/v3/users/me/calendarList"_s;
    // Refuses exactly two requests. A third would succeed, so the 401 and the count of two
    // together show that a read is repeated once and no more.
    m_google->script(path, {.status = 401, .times = 2});
    QCOMPARE(apiFailureStatus(GoogleCalendarAPI(m_auth.get()).calendars()), 401);
    QCOMPARE(m_google->count(path), 2);
}

// A 401 on a write goes straight to the caller, without the refresh and repeat that a read gets.
void GoogleCalendarAPITest::writeIsNeverRepeated()
{
    const QJsonObject stored = m_google->calendar().addEvent(
        primaryCalendar, timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s));
    const QString path = eventsPath(primaryCalendar) + u"/"_s + stored.value(u"id"_s).toString();
    // Just the first request is refused. A repeated patch would go through and set the summary to
    // "b", so the unchanged "a" at the end rules out a repeat as well as the count does.
    m_google->script(path, {.status = 401});
    QCOMPARE(apiFailureStatus(GoogleCalendarAPI(m_auth.get())
                                  .patch(primaryCalendar, stored.value(u"id"_s).toString(), {{u"summary"_s, u"b"_s}}, true)),
             401);
    QCOMPARE(m_google->count(path), 1);
    QCOMPARE(m_google->count(u"/token"_s), 1);
    QCOMPARE(m_google->calendar().event(primaryCalendar, stored.value(u"id"_s).toString())->value(u"summary"_s).toString(), u"a"_s);
}

void GoogleCalendarAPITest::noSignInSendsNothing()
{
    // GoogleAuth already exists at this point, so the refresh token is looked up when a call needs
    // it and not kept from construction. With none there, the call fails before even "/token" is
    // asked.
    Keychain::remove(QString::fromLatin1(GoogleAuth::RefreshTokenKey));
    const auto error = test::awaitError<GoogleError>(GoogleCalendarAPI(m_auth.get()).calendars());
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::NotSignedIn);
    QVERIFY(m_google->requests().isEmpty());
}

void GoogleCalendarAPITest::slowAnswerTimesOut()
{
    m_google->script(u"/calendar/v3/users/me/calendarList"_s, {.delay = std::chrono::milliseconds(3000)});
    // The answer takes ten times as long as the client waits, which leaves room for a slow
    // machine. The failure is a NetworkError of kind TimedOut and not a GoogleError, since no
    // answer came.
    const GoogleCalendarAPI api(m_auth.get(), {.cancel = {}, .timeout = std::chrono::milliseconds(300)});
    const auto error = test::awaitError<NetworkError>(api.calendars());
    QVERIFY(error);
    QCOMPARE(error->kind(), NetworkError::Kind::TimedOut);
}

void GoogleCalendarAPITest::createReturnsTheNewId()
{
    EventDraft draft;
    draft.calendarID = primaryCalendar;
    draft.title = u"新しい予定"_s;
    draft.start = localDay(5, 1, 10);
    draft.end = localDay(5, 1, 11);
    const auto id = test::await(GoogleCalendarAPI(m_auth.get()).create(draft));
    QVERIFY(id);
    const auto stored = m_google->calendar().event(primaryCalendar, *id);
    QVERIFY(stored);
    QCOMPARE(stored->value(u"summary"_s).toString(), u"新しい予定"_s);
    const FakeRequest request = m_google->requests().last();
    QCOMPARE(request.method, "POST"_ba);
    // Compared as a whole, which shows that create sends no query and so makes no choice about
    // sendUpdates, unlike patch, update and move.
    QCOMPARE(request.target, "/calendar/v3/calendars/me@example.com/events"_ba);
    QCOMPARE(request.header("Content-Type"), "application/json"_ba);
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), draft.body());
}

// An empty body with a successful status means the event was made but its id can't be read. The
// result is then nullopt; an exception would tell the caller that nothing was saved and invite a
// second, duplicate event.
void GoogleCalendarAPITest::createWithUnreadableReplyStillSucceeds()
{
    // Limited to POST, because listing the events of the calendar uses the same path.
    m_google->script(eventsPath(primaryCalendar), {.body = ""_ba, .method = "POST"});
    EventDraft draft;
    draft.calendarID = primaryCalendar;
    draft.start = localDay(5, 1, 10);
    draft.end = localDay(5, 1, 11);
    QCOMPARE(test::await(GoogleCalendarAPI(m_auth.get()).create(draft)), std::nullopt);
}

void GoogleCalendarAPITest::writeOfAGoneEventFails_data()
{
    QTest::addColumn<EventWriteCall>("write");
    QTest::addColumn<bool>("known"); // deleted at Google (kept cancelled), else never there

    // Typed as EventWriteCall and not auto: a test row accepts just the type of its column, and a
    // bare lambda has a type of its own.
    const EventWriteCall patch = [](const GoogleCalendarAPI& api, const CalendarEvent& e) {
        return api.patch(e, {{u"summary"_s, u"新しい題名"_s}}, false);
    };
    const EventWriteCall patchById = [](const GoogleCalendarAPI& api, const CalendarEvent& e) {
        return api.patch(e.calendarID, e.googleEventID(), {{u"location"_s, u"会議室"_s}}, true);
    };
    const EventWriteCall update = [](const GoogleCalendarAPI& api, const CalendarEvent& e) {
        EventDraft draft(e);
        draft.title = u"直した題名"_s;
        return api.update(draft, e.googleEventID(), false);
    };
    const EventWriteCall move = [](const GoogleCalendarAPI& api, const CalendarEvent& e) {
        return api.move(e, e.start.addSecs(3600), e.end.addSecs(3600), false);
    };
    // Makes eight rows: the four ways to write, once for a deleted event and once for an id that
    // never existed.
    for (const bool known : {true, false}) {
        const char* state = known ? "deleted" : "unknown";
        QTest::addRow("patch, %s", state) << patch << known;
        QTest::addRow("patch by id, %s", state) << patchById << known;
        QTest::addRow("update, %s", state) << update << known;
        QTest::addRow("move, %s", state) << move << known;
    }
}

void GoogleCalendarAPITest::writeOfAGoneEventFails()
{
    // Google keeps a deleted event as "cancelled": a patch of it is answered
    // 200 with that event or 410; an id it never had is 404. None of them
    // changed anything the user sees, so none is a success.
    QFETCH(EventWriteCall, write);
    QFETCH(bool, known);
    const GoogleCalendarAPI api(m_auth.get());
    QJsonObject raw = timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s);
    if (known)
        raw = m_google->calendar().addEvent(primaryCalendar, raw);
    else
        raw.insert(u"id"_s, u"neverthere1"_s);
    const std::optional<CalendarEvent> event = RawEvent::fromJson(JsonObject(raw)).event(calendar(primaryCalendar));
    QVERIFY(event);
    // Deletes behind the back of event, which was decoded before and still looks like a live one
    // to the write that follows.
    if (known)
        test::await(api.deleteEvent(*event, false)); // on another device

    const auto error = test::awaitError<GoogleError>(write(api, *event));
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::EventGone);
    QCOMPARE(error->message(), u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されています）。"
                               "変更は保存されていません。"_s);
    // What Google answered is there to copy.
    QVERIFY(error->detail());
    // The two cases reach the same error by different answers: the deleted event comes back with
    // its cancelled status, the unknown id is answered with a notFound error.
    QVERIFY(error->detail()->contains(known ? u"cancelled"_s : u"notFound"_s));
    // Exactly one request: a write is never repeated.
    QCOMPARE(m_google->count(eventsPath(primaryCalendar) + u"/"_s + event->googleEventID()), known ? 2 : 1);
    if (known)
        QCOMPARE(m_google->calendar().event(primaryCalendar, event->googleEventID())->value(u"status"_s).toString(),
                 u"cancelled"_s);
}

void GoogleCalendarAPITest::deletionAnswered404FailsWithTheApiError_data()
{
    QTest::addColumn<bool>("byId");
    QTest::newRow("delete") << false;
    QTest::newRow("delete by id") << true;
}

// The same unknown id that turns a write into EventGone stays a plain API error here.
void GoogleCalendarAPITest::deletionAnswered404FailsWithTheApiError()
{
    // 404 is no word that the event was deleted (the answer may come from
    // anything on the way): the API error of that status, with its text.
    QFETCH(bool, byId);
    const GoogleCalendarAPI api(m_auth.get());
    QJsonObject raw = timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s);
    raw.insert(u"id"_s, u"neverthere1"_s);
    const std::optional<CalendarEvent> event = RawEvent::fromJson(JsonObject(raw)).event(calendar(primaryCalendar));
    QVERIFY(event);
    const auto error = test::awaitError<GoogleError>(byId ? api.deleteEvent(event->calendarID, event->googleEventID())
                                                          : api.deleteEvent(*event, false));
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::Api);
    QCOMPARE(error->status(), 404);
    // The wording speaks of the calendar and not the event, because it goes with the status 404
    // and a missing event is just one of its possible causes.
    QCOMPARE(error->message(),
             u"カレンダーが見つかりませんでした。Google カレンダーで、そのカレンダーが残っているか確かめてください。"_s);
    QVERIFY(error->detail() && error->detail()->contains(u"notFound"_s));
    QCOMPARE(m_google->count(eventsPath(primaryCalendar) + u"/"_s + event->googleEventID()), 1);
}

void GoogleCalendarAPITest::deletingADeletedEventSucceeds_data()
{
    QTest::addColumn<bool>("byId");
    QTest::newRow("delete") << false;
    QTest::newRow("delete by id") << true;
}

void GoogleCalendarAPITest::deletingADeletedEventSucceeds()
{
    // Deleted on another device: Google answers the second delete 410, and
    // the event is deleted, as asked.
    QFETCH(bool, byId);
    const GoogleCalendarAPI api(m_auth.get());
    const QJsonObject raw = m_google->calendar().addEvent(
        primaryCalendar, timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s));
    const std::optional<CalendarEvent> event = RawEvent::fromJson(JsonObject(raw)).event(calendar(primaryCalendar));
    QVERIFY(event);
    // The first delete really takes place; the second, further down, is the one under test. Its
    // success shows in await returning without an exception.
    test::await(api.deleteEvent(*event, false));

    const QString path = eventsPath(primaryCalendar) + u"/"_s + event->googleEventID();
    // Both deletes go to the same path, so the first has to be forgotten before the requests are
    // counted.
    m_google->clearRequests();
    if (byId)
        test::await(api.deleteEvent(event->calendarID, event->googleEventID()));
    else
        test::await(api.deleteEvent(*event, true));
    const QList<FakeRequest> sent = m_google->requests(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, "DELETE"_ba);
    QCOMPARE(m_google->calendar().event(primaryCalendar, event->googleEventID())->value(u"status"_s).toString(),
             u"cancelled"_s);
}

// Shows that a cancelled event isn't refused as such: other patches of one fail with EventGone,
// but this one brings the status itself back to confirmed and counts as a success.
void GoogleCalendarAPITest::patchThatRestoresADeletedEventSucceeds()
{
    // Undoing a deletion patches the status back: Google answers with the
    // event confirmed again.
    const GoogleCalendarAPI api(m_auth.get());
    const QString id = m_google->calendar()
                           .addEvent(primaryCalendar, timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s))
                           .value(u"id"_s)
                           .toString();
    test::await(api.deleteEvent(primaryCalendar, id));
    test::await(api.patch(primaryCalendar, id, {{u"status"_s, u"confirmed"_s}}, false));
    QCOMPARE(m_google->calendar().event(primaryCalendar, id)->value(u"status"_s).toString(), u"confirmed"_s);
}

void GoogleCalendarAPITest::notifyChoosesSendUpdates()
{
    auto& fake = m_google->calendar();
    // Adds one more event with the same title and times and returns the id the fake gave it.
    const auto add = [&] {
        return fake.addEvent(primaryCalendar, timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s))
            .value(u"id"_s)
            .toString();
    };
    const GoogleCalendarAPI api(m_auth.get());
    const auto events = [&] { return test::await(api.events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 2))); };
    const QString first = add();
    const QString second = add();
    const QString third = add();
    const QList<CalendarEvent> listed = events();
    // The three events start together, so the checks below rely on the listing keeping the order
    // of adding: listed[0] is first, listed[1] second and listed[2] third.
    QCOMPARE(listed.size(), 3);

    test::await(api.patch(listed[0], QJsonObject{{u"location"_s, u"会議室"_s}}, true));
    test::await(api.deleteEvent(listed[1], false));
    test::await(api.deleteEvent(listed[2], true));
    // Goes to the one event not deleted above, and by id, so both forms of patch are covered.
    test::await(api.patch(primaryCalendar, first, QJsonObject{{u"location"_s, u""_s}}, false));

    const auto& writes = fake.writes();
    // The fake's record holds the writes that came in over HTTP; the three events added directly
    // aren't in it.
    QCOMPARE(writes.size(), 4);
    QCOMPARE(writes[0].eventId, first);
    QCOMPARE(writes[0].sendUpdates, u"all"_s);
    QCOMPARE(writes[1].eventId, second);
    QCOMPARE(writes[1].sendUpdates, u"none"_s);
    QCOMPARE(writes[2].eventId, third);
    QCOMPARE(writes[2].sendUpdates, u"all"_s);
    QCOMPARE(writes[3].sendUpdates, u"none"_s);
}

void GoogleCalendarAPITest::moveSendsDatesOrDateTimes()
{
    auto& fake = m_google->calendar();
    fake.addEvent(primaryCalendar, allDay(u"休み"_s, u"2024-04-29"_s, u"2024-04-30"_s));
    fake.addEvent(primaryCalendar, timedJson(u"会議"_s, u"2024-04-29T10:00:00+09:00"_s, u"2024-04-29T11:00:00+09:00"_s));
    const GoogleCalendarAPI api(m_auth.get());
    const auto listed = test::await(api.events(calendar(primaryCalendar), localDay(4, 29), localDay(4, 30)));
    // An all-day event comes before a timed one of the same day, and the indexes below depend on
    // that.
    QCOMPARE(titles(listed), (QStringList{u"休み"_s, u"会議"_s}));

    // Move takes date-times for both kinds of event and sends plain dates for an all-day one. The
    // end stays exclusive, so 1 May to 3 May covers two days.
    test::await(api.move(listed[0], localDay(5, 1), localDay(5, 3), false));
    QCOMPARE(QJsonDocument::fromJson(m_google->requests().last().body).object(),
             (QJsonObject{{u"start"_s, QJsonObject{{u"date"_s, u"2024-05-01"_s}}},
                          {u"end"_s, QJsonObject{{u"date"_s, u"2024-05-03"_s}}}}));

    test::await(api.move(listed[1], localDay(5, 1, 9, 30), localDay(5, 1, 10, 45), true));
    const FakeRequest request = m_google->requests().last();
    QCOMPARE(request.method, "PATCH"_ba);
    QCOMPARE(request.queryValue(u"sendUpdates"_s), u"all"_s);
    // Times go out in UTC with the zone named beside them: 09:30 in Tokyo is 00:30Z and 10:45 is
    // 01:45Z. The body holds just start and end, so the patch leaves the title and other fields
    // alone.
    QCOMPARE(QJsonDocument::fromJson(request.body).object(),
             (QJsonObject{{u"start"_s, QJsonObject{{u"dateTime"_s, u"2024-05-01T00:30:00Z"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s}}},
                          {u"end"_s, QJsonObject{{u"dateTime"_s, u"2024-05-01T01:45:00Z"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s}}}}));
    // Google took both.
    const auto moved = test::await(api.events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 3)));
    QCOMPARE(titles(moved), (QStringList{u"休み"_s, u"会議"_s}));
    QCOMPARE(moved[1].start, localDay(5, 1, 9, 30));
}

void GoogleCalendarAPITest::updateSendsTheDraftBody()
{
    const QString id = m_google->calendar()
                           .addEvent(primaryCalendar, timedJson(u"a"_s, u"2024-05-01T01:00:00Z"_s, u"2024-05-01T02:00:00Z"_s))
                           .value(u"id"_s)
                           .toString();
    const GoogleCalendarAPI api(m_auth.get());
    const auto listed = test::await(api.events(calendar(primaryCalendar), localDay(5, 1), localDay(5, 2)));
    // Starts from the listed event, so the fields that aren't edited go out with the values they
    // had.
    EventDraft draft(listed.first());
    draft.title = u"b"_s;
    test::await(api.update(draft, id, true));
    const FakeRequest request = m_google->requests().last();
    QCOMPARE(request.method, "PATCH"_ba);
    QCOMPARE(request.queryValue(u"sendUpdates"_s), u"all"_s);
    // The whole draft is sent and not just the changed title, but as a PATCH, which leaves fields
    // the draft doesn't hold as they are at Google.
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), draft.body());
    QCOMPARE(m_google->calendar().event(primaryCalendar, id)->value(u"summary"_s).toString(), u"b"_s);
}

// The moc output is included right below because the Q_OBJECT class is defined in this source file
// and not in a header; without it the class would lack its meta-object and QtTest couldn't find
// the slots.
TESSALY_TEST_MAIN(GoogleCalendarAPITest)
#include "GoogleCalendarAPITest.moc"
