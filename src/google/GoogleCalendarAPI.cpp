/*
 * Builds the URL, bearer header and JSON body of each calendar request, sends it through httpSend
 * and turns the status into a result or a GoogleError. The public calendar operations only copy
 * the client and their arguments into static coroutines: by-value parameters live in the
 * coroutine's frame, whereas `this` could be gone after the first suspension. Reads pass through
 * get() and writes through send(), and both obtain their access token from token() first. The two
 * listings call get() page by page until a page brings no further token, guarded by PageLimit and
 * the set of tokens already seen.
 */
#include "google/GoogleCalendarAPI.h"

#include "core/AnswerDecoder.h"
#include "core/DayFormatter.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/PageLimit.h"
#include "google/CalendarListPage.h"
#include "google/GoogleAPIFailure.h"
#include "google/GoogleAuth.h"
#include "google/GoogleError.h"
#include "google/RawEvent.h"
#include "google/RawEventPage.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The options of every request to Google Calendar: the caller's idle time-out, and
// the service a connection failure names.
HttpOptions httpOptions(std::chrono::milliseconds timeout)
{
    HttpOptions options;
    options.timeout = timeout;
    options.service = u"Google カレンダー"_s;
    return options;
}

// Whether a write's answer is an event Google keeps as deleted.
bool isCancelled(const QByteArray& reply)
{
    // An answer that is not a JSON object counts as not deleted, so an accepted status still
    // stands as success.
    const QJsonDocument doc = json::document(reply);
    return doc.isObject() && doc.object().value("status"_L1) == "cancelled"_L1;
}

// A repeated token would page through the same results for ever.
void rememberPageToken(QSet<QString>& seen, const QString& token, const AnswerOrigin& origin)
{
    // `seen` holds the tokens of the whole listing, not just the last one, so a cycle such as A,
    // B, A is caught when A comes back.
    if (seen.contains(token)) {
        JsonError error(u"nextPageToken"_s, u"repeats an earlier page token"_s);
        error.setOrigin(origin);
        throw error;
    }
    seen.insert(token);
}

// Who sends the listings: Google Calendar at its API host.
AnswerOrigin calendarOrigin()
{
    return {u"Google カレンダー"_s, endpoints::googleApi()};
}

// One page of a calendar's events, made into events off the GUI thread
// when it is large.
struct EventsPage {
    QList<CalendarEvent> events; // those the conversion keeps
    // Counted apart from `events` because the item limit applies to what Google sent: a page of
    // 250 raw events of which 10 are dropped has 240 events but counts as 250.
    qsizetype received = 0;      // raw events, shown or not
    std::optional<QString> nextPageToken;
};

} // namespace

GoogleCalendarAPI::GoogleCalendarAPI(GoogleAuth* auth)
    : GoogleCalendarAPI(auth, Options())
{
}

// `auth` is not owned. The QPointer becomes null when the object is destroyed, which token()
// reports as Cancelled.
GoogleCalendarAPI::GoogleCalendarAPI(GoogleAuth* auth, Options options)
    : m_auth(auth)
    , m_options(std::move(options))
{
}

GoogleCalendarAPI GoogleCalendarAPI::withCancel(CancelFlag cancel) const
{
    // Only the copy gets the new flag. Operations already running hold their own copy of the
    // client and keep the flag they started with.
    GoogleCalendarAPI copy = *this;
    copy.m_options.cancel = std::move(cancel);
    return copy;
}

QString GoogleCalendarAPI::pathSegment(const QString& part)
{
    // Encoding "/", "?" and "#" keeps an id from splitting the path or starting a query: "a/b#c@x"
    // becomes "a%2Fb%23c@x". The result is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(part.toUtf8().toPercentEncoding("@"_ba));
}

QString GoogleCalendarAPI::query(const QueryItems& items)
{
    // Names are not encoded, so callers must pass names that need no escaping. For example, ("a",
    // "1") and ("b", "x y") give "a=1&b=x%20y".
    QByteArray out;
    for (const auto& [name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += name.toUtf8() + '=' + value.toUtf8().toPercentEncoding();
    }
    return QString::fromLatin1(out);
}

QUrl GoogleCalendarAPI::url(const QString& path, const QueryItems& items)
{
    QUrl result = endpoints::join(endpoints::googleApi(), path);
    // The query is percent-encoded already, so it is set strictly instead of letting QUrl repair
    // it. Ids inside `path` must likewise have gone through pathSegment() before they get here.
    if (!items.isEmpty())
        result.setQuery(query(items), QUrl::StrictMode);
    return result;
}

QString GoogleCalendarAPI::eventPath(const QString& calendarID, const QString& eventID)
{
    return u"calendars/"_s + pathSegment(calendarID) + u"/events/"_s + pathSegment(eventID);
}

GoogleCalendarAPI::QueryItems GoogleCalendarAPI::notifyItem(bool notify)
{
    // Both choices are spelled out, so the outcome does not hang on the server's default. Changes
    // and deletions of existing events carry this item; create() does not.
    return {{u"sendUpdates"_s, notify ? u"all"_s : u"none"_s}};
}

QJsonObject GoogleCalendarAPI::moveBody(const CalendarEvent& event, const QDateTime& start, const QDateTime& end)
{
    // The event's present kind decides the form, so a move never turns an all-day event into a
    // timed one. An all-day event on 5 May only, with `end` at midnight of 6 May, sends the 5th as
    // start and the 6th as end.
    if (event.isAllDay) {
        const DayFormatter& days = DayFormatter::local();
        return {{u"start"_s, QJsonObject{{u"date"_s, days.format(start)}}},
                {u"end"_s, QJsonObject{{u"date"_s, days.format(end)}}}};
    }
    // The zone name goes along because a UTC instant does not say in which zone a recurring event
    // repeats.
    const QString zone = RawEvent::timeZoneName();
    return {{u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(start)}, {u"timeZone"_s, zone}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(end)}, {u"timeZone"_s, zone}}}};
}

QCoro::Task<QString> GoogleCalendarAPI::token(GoogleCalendarAPI api, bool forceRefresh)
{
    if (!api.m_auth)
        throw Cancelled();
    QString token = co_await api.m_auth->validAccessToken(forceRefresh, api.m_options.cancel);
    // The flag may have fired while the token was being refreshed; checking here keeps the request
    // from being sent at all.
    api.m_options.cancel.check();
    co_return token;
}

QCoro::Task<HttpResponse> GoogleCalendarAPI::get(GoogleCalendarAPI api, QString path, QueryItems items)
{
    const QUrl target = url(path, items);
    const HttpOptions http = httpOptions(api.m_options.timeout);
    GoogleAPIFailure failure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The second attempt only follows a 401, with a token refreshed anyway.
        const QString bearer = co_await token(api, attempt == 2);
        // Built anew on each attempt, since the second one carries a different bearer token.
        QNetworkRequest request(target);
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        HttpResponse reply = co_await httpSend(request, "GET"_ba, {}, api.m_options.cancel, http);
        api.m_options.cancel.check();
        if (reply.status == 200)
            co_return reply;
        // Keeps the latest failure: a 401 followed by a 404 reports the 404, and two 401s report
        // the second. Any status other than 200 and 401 leaves the loop without a repeat.
        failure = GoogleAPIFailure(reply.status, reply.body, reply.url);
        if (reply.status != 401)
            break;
    }
    throw GoogleError::api(failure);
}

QCoro::Task<QByteArray> GoogleCalendarAPI::send(GoogleCalendarAPI api, QByteArray method, QUrl target,
                                                std::optional<QJsonObject> body, QList<int> accepted,
                                                EventWrite kind, QString unknownOutcome)
{
    // Without a forced refresh, a token known to be stale is still renewed before sending, but a
    // 401 on the write itself is not repeated and ends as GoogleError::api.
    const QString bearer = co_await token(api, false);
    QNetworkRequest request(target);
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    // Stays empty for a write without a body, such as a DELETE, which then sends no Content-Type
    // either.
    QByteArray bytes;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    HttpOptions http = httpOptions(api.m_options.timeout);
    http.unknownOutcome = unknownOutcome;
    const HttpResponse reply = co_await httpSend(request, method, bytes, api.m_options.cancel, http);
    // The answer has arrived by now, so Cancelled thrown here does not mean that the write had no
    // effect at Google.
    api.m_options.cancel.check();
    // The caller's list decides first: a DELETE lists 410 and returns normally, while a PATCH
    // lists only 200 and takes the same 410 to eventGone below.
    if (accepted.contains(reply.status)) {
        if (kind == EventWrite::Change && isCancelled(reply.body))
            throw GoogleError::eventGone(GoogleAPIFailure(reply.status, reply.body, reply.url));
        co_return reply.body;
    }
    // A deletion answered 404 is Google's failure like any other: it says
    // nothing of whether the event is there.
    if (kind == EventWrite::Change && (reply.status == 404 || reply.status == 410))
        throw GoogleError::eventGone(GoogleAPIFailure(reply.status, reply.body, reply.url));
    throw GoogleError::api(GoogleAPIFailure(reply.status, reply.body, reply.url));
}

QCoro::Task<> GoogleCalendarAPI::write(GoogleCalendarAPI api, QByteArray method, QUrl target,
                                       std::optional<QJsonObject> body, QList<int> accepted, EventWrite kind)
{
    // Drops the reply body for callers that need only success or an exception; what send() throws
    // passes through unchanged.
    co_await send(std::move(api), std::move(method), std::move(target), std::move(body), std::move(accepted), kind);
}

QCoro::Task<QList<CalendarInfo>> GoogleCalendarAPI::calendars() const
{
    return calendarsOf(*this);
}

QCoro::Task<QList<CalendarInfo>> GoogleCalendarAPI::calendarsOf(GoogleCalendarAPI api)
{
    QList<CalendarInfo> result;
    QSet<QString> seen;
    // 100 pages of 250 entries make exactly the 25000 allowed, so a listing of full pages reaches
    // both bounds together.
    PageLimit limit(MaxPages, MaxItems, calendarOrigin());
    std::optional<QString> pageToken;
    for (;;) {
        QueryItems items{{u"maxResults"_s, QString::number(PageSize)}};
        if (pageToken)
            items.append({u"pageToken"_s, *pageToken});
        HttpResponse reply = co_await get(api, u"users/me/calendarList"_s, items);
        const qsizetype room = limit.remaining(result.size());
        // `room` is captured by value because the decoding may run on a worker thread while this
        // coroutine is suspended.
        const auto decode = [room](const JsonObject& json) { return CalendarListPage::fromJson(json, room); };
        const CalendarListPage page =
            co_await answer::decodeJson(std::move(reply.body), answer::originOf(reply), decode);
        api.m_options.cancel.check();
        result.append(page.items);
        limit.items(result.size());
        pageToken = page.nextPageToken;
        // Tested before nextPage(), so a listing that ends on its last permitted page is not
        // counted as asking for one more.
        if (!pageToken)
            break;
        rememberPageToken(seen, *pageToken, calendarOrigin());
        limit.nextPage();
    }
    co_return result;
}

QCoro::Task<QList<CalendarEvent>> GoogleCalendarAPI::events(CalendarInfo calendar, QDateTime from, QDateTime to,
                                                            std::optional<QString> query) const
{
    return eventsOf(*this, std::move(calendar), std::move(from), std::move(to), std::move(query));
}

QCoro::Task<QList<CalendarEvent>> GoogleCalendarAPI::eventsOf(GoogleCalendarAPI api, CalendarInfo calendar,
                                                              QDateTime from, QDateTime to,
                                                              std::optional<QString> query)
{
    const QString path = u"calendars/"_s + pathSegment(calendar.id) + u"/events"_s;
    QList<CalendarEvent> result;
    QSet<QString> seen;
    PageLimit limit(MaxPages, MaxItems, calendarOrigin());
    qsizetype received = 0; // shown or not
    std::optional<QString> pageToken;
    for (int pages = 1;; ++pages) {
        // Rebuilt in full for each page, because Google expects a page token together with the
        // same parameters that produced it. Ordering by startTime is accepted only with
        // singleEvents set.
        QueryItems items{
            {u"timeMin"_s, RawEvent::iso(from)},
            {u"timeMax"_s, RawEvent::iso(to)},
            {u"singleEvents"_s, u"true"_s},
            {u"orderBy"_s, u"startTime"_s},
            {u"maxResults"_s, QString::number(PageSize)},
        };
        if (pageToken)
            items.append({u"pageToken"_s, *pageToken});
        if (query)
            items.append({u"q"_s, *query});
        HttpResponse reply = co_await get(api, path, items);
        const qsizetype room = limit.remaining(received);
        const auto decode = [room, calendar](const JsonObject& json) {
            const RawEventPage raw = RawEventPage::fromJson(json, room);
            EventsPage out;
            out.received = raw.items.size();
            out.nextPageToken = raw.nextPageToken;
            for (const RawEvent& item : raw.items) {
                // Events the conversion declines are skipped here, yet they are already counted in
                // `received`. The others keep Google's order.
                if (auto event = item.event(calendar))
                    out.events.append(std::move(*event));
            }
            return out;
        };
        EventsPage page = co_await answer::decodeJson(std::move(reply.body), answer::originOf(reply), decode);
        api.m_options.cancel.check();
        result.append(std::move(page.events));
        received += page.received;
        limit.items(received);
        // A text search stops here without an error even if Google has more: 8 pages of 250 cover
        // at most 2000 raw events. The test comes before the next token is looked at, so neither
        // paging guard can fail a search that is finished anyway.
        if (query && pages >= MaxSearchPages)
            break;
        pageToken = page.nextPageToken;
        if (!pageToken)
            break;
        rememberPageToken(seen, *pageToken, calendarOrigin());
        limit.nextPage();
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> GoogleCalendarAPI::create(EventDraft draft) const
{
    return createWith(*this, std::move(draft));
}

QCoro::Task<std::optional<QString>> GoogleCalendarAPI::createWith(GoogleCalendarAPI api, EventDraft draft)
{
    const QUrl target = url(u"calendars/"_s + pathSegment(draft.calendarID) + u"/events"_s);
    // (Arguments built before the co_await: GCC 12 cannot keep a braced
    // list alive across a suspension.)
    QList<int> accepted{200};
    QJsonObject body = draft.body();
    // Sent once: a second insert would make a second event.
    const QByteArray reply = co_await send(api, "POST"_ba, target, std::move(body), std::move(accepted),
                                           EventWrite::None,
                                           u"予定が作られたかもしれません。二つ目を作らないよう、カレンダーを読み直して"
                                           "確かめてから、もう一度試してください。"_s);
    // The event exists now; a reply without a readable id only means the
    // caller cannot refer to it.
    co_return createdEventID(reply);
}

std::optional<QString> GoogleCalendarAPI::createdEventID(const QByteArray& reply)
{
    const QJsonDocument doc = json::document(reply);
    // object() of a document that is not an object is an empty one, so this lookup merely yields
    // an undefined value. {"id":"abc"} gives "abc"; {"id":7} and [] give none.
    const QJsonValue id = doc.object().value("id"_L1);
    if (doc.isObject() && id.isString())
        return id.toString();
    return std::nullopt;
}

QCoro::Task<> GoogleCalendarAPI::update(EventDraft draft, QString eventID, bool notify) const
{
    // This is a plain function, not a coroutine: `{200}` becomes write()'s own parameter before
    // anything suspends, so it needs no named list as in createWith().
    return write(*this, "PATCH"_ba, url(eventPath(draft.calendarID, eventID), notifyItem(notify)), draft.body(),
                 {200}, EventWrite::Change);
}

QCoro::Task<> GoogleCalendarAPI::patch(QString calendarID, QString eventID, QJsonObject body, bool notify) const
{
    return write(*this, "PATCH"_ba, url(eventPath(calendarID, eventID), notifyItem(notify)), std::move(body), {200},
                 EventWrite::Change);
}

QCoro::Task<QByteArray> GoogleCalendarAPI::patchReply(QString calendarID, QString eventID, QJsonObject body,
                                                      bool notify) const
{
    // Calls send() directly because write() discards the body. A reply whose event is cancelled is
    // thrown as eventGone, not returned.
    return send(*this, "PATCH"_ba, url(eventPath(calendarID, eventID), notifyItem(notify)), std::move(body), {200},
                EventWrite::Change);
}

QCoro::Task<> GoogleCalendarAPI::patch(CalendarEvent event, QJsonObject body, bool notify) const
{
    return patch(event.calendarID, event.googleEventID(), std::move(body), notify);
}

QCoro::Task<> GoogleCalendarAPI::deleteEvent(QString calendarID, QString eventID) const
{
    // With EventWrite::None the reply body is not examined for a cancelled status, which would be
    // no failure after a deletion.
    return write(*this, "DELETE"_ba, url(eventPath(calendarID, eventID), notifyItem(false)), std::nullopt,
                 {200, 204, 410}, EventWrite::None);
}

QCoro::Task<> GoogleCalendarAPI::deleteEvent(CalendarEvent event, bool notify) const
{
    return write(*this, "DELETE"_ba, url(eventPath(event.calendarID, event.googleEventID()), notifyItem(notify)),
                 std::nullopt, {200, 204, 410}, EventWrite::None);
}

QCoro::Task<> GoogleCalendarAPI::move(CalendarEvent event, QDateTime start, QDateTime end, bool notify) const
{
    // A PATCH carrying only start and end leaves the event's other fields as Google has them.
    return write(*this, "PATCH"_ba, url(eventPath(event.calendarID, event.googleEventID()), notifyItem(notify)),
                 moveBody(event, start, end), {200}, EventWrite::Change);
}

} // namespace tessaly
