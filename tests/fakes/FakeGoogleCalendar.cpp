#include "fakes/FakeGoogleCalendar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

constexpr int DefaultEventsPage = 250;
constexpr int MaxEventsPage = 2500;
constexpr int DefaultCalendarsPage = 100;
constexpr int MaxCalendarsPage = 250;

QString nowStamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Google's event ids: base32hex digits.
QString newEventId()
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    QString id;
    for (int i = 0; i < 26; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(32)]);
    return id;
}

bool isGoogleEventId(const QString& id)
{
    static const QRegularExpression pattern(u"^[a-v0-9]{5,1024}$"_s);
    return pattern.match(id).hasMatch();
}

// An RFC 3339 instant; Google insists on the offset.
std::optional<QDateTime> parseInstant(const QString& text)
{
    static const QRegularExpression offset(u"(Z|[+-]\\d\\d:\\d\\d)$"_s);
    if (!offset.match(text).hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? std::optional(t) : std::nullopt;
}

// The instant of an event's "start" or "end": a dateTime (with its offset,
// or in its "timeZone"), or a date at midnight in the calendar's zone.
std::optional<QDateTime> instantOf(const QJsonValue& when, const QTimeZone& calendarZone)
{
    if (!when.isObject())
        return std::nullopt;
    const QJsonObject o = when.toObject();
    if (o.value("dateTime"_L1).isString()) {
        const QString text = o.value("dateTime"_L1).toString();
        if (const auto t = parseInstant(text))
            return t;
        QDateTime local = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!local.isValid())
            return std::nullopt;
        const QTimeZone zone(o.value("timeZone"_L1).toString().toUtf8());
        local.setTimeZone(zone.isValid() ? zone : calendarZone);
        return local;
    }
    if (o.value("date"_L1).isString()) {
        const QDate date = QDate::fromString(o.value("date"_L1).toString(), u"yyyy-MM-dd"_s);
        if (!date.isValid())
            return std::nullopt;
        return QDateTime(date, QTime(0, 0), calendarZone);
    }
    return std::nullopt;
}

// RFC 7386 merge: objects merge member by member, null removes, anything
// else replaces. Google's patch works this way on events.
QJsonObject merged(QJsonObject target, const QJsonObject& patch)
{
    for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
        if (it->isNull())
            target.remove(it.key());
        else if (it->isObject() && target.value(it.key()).isObject())
            target.insert(it.key(), merged(target.value(it.key()).toObject(), it->toObject()));
        else
            target.insert(it.key(), *it);
    }
    return target;
}

QString searchText(const QJsonObject& event)
{
    QStringList parts{event.value("summary"_L1).toString(), event.value("description"_L1).toString(),
                      event.value("location"_L1).toString()};
    for (const QJsonValue& a : event.value("attendees"_L1).toArray()) {
        parts << a.toObject().value("displayName"_L1).toString() << a.toObject().value("email"_L1).toString();
    }
    const QJsonObject organizer = event.value("organizer"_L1).toObject();
    parts << organizer.value("displayName"_L1).toString() << organizer.value("email"_L1).toString();
    return parts.join(u'\n');
}

int roleRank(const QString& role)
{
    static const QStringList order{u"freeBusyReader"_s, u"reader"_s, u"writer"_s, u"owner"_s};
    return static_cast<int>(order.indexOf(role));
}

QString statusWord(int code)
{
    switch (code) {
    case 400: return u"INVALID_ARGUMENT"_s;
    case 401: return u"UNAUTHENTICATED"_s;
    case 403: return u"PERMISSION_DENIED"_s;
    case 404: return u"NOT_FOUND"_s;
    case 409: return u"ALREADY_EXISTS"_s;
    case 412: return u"FAILED_PRECONDITION"_s;
    case 429: return u"RESOURCE_EXHAUSTED"_s;
    case 500: return u"INTERNAL"_s;
    case 503: return u"UNAVAILABLE"_s;
    default: return {};
    }
}

FakeResponse badRequest(const QString& message, const QString& reason = u"badRequest"_s)
{
    return FakeGoogleCalendar::error(400, message, reason, u"INVALID_ARGUMENT"_s);
}

FakeResponse notFound()
{
    return FakeGoogleCalendar::error(404, u"Not Found"_s, u"notFound"_s);
}

FakeResponse deleted()
{
    return FakeGoogleCalendar::error(410, u"Resource has been deleted"_s, u"deleted"_s);
}

} // namespace

FakeResponse FakeGoogleCalendar::error(int code, const QString& message, const QString& reason, const QString& status)
{
    QJsonObject error{
        {u"code"_s, code},
        {u"message"_s, message},
        {u"errors"_s, QJsonArray{QJsonObject{{u"domain"_s, u"global"_s}, {u"reason"_s, reason}, {u"message"_s, message}}}},
    };
    if (!status.isEmpty())
        error.insert(u"status"_s, status);
    return FakeResponse::json(code, QJsonObject{{u"error"_s, error}});
}

FakeResponse FakeGoogleCalendar::errorFor(int code)
{
    switch (code) {
    case 401:
        return error(401, u"Request had invalid authentication credentials."_s, u"authError"_s, statusWord(401));
    case 403:
        return error(403, u"The request is missing a valid API key."_s, u"forbidden"_s, statusWord(403));
    case 404:
        return notFound();
    case 410:
        return deleted();
    case 429:
        return error(429, u"Rate Limit Exceeded"_s, u"rateLimitExceeded"_s, statusWord(429));
    default:
        break;
    }
    if (code >= 500)
        return error(code, u"Backend Error"_s, u"backendError"_s, statusWord(code));
    return error(code, QString::fromLatin1(reasonPhrase(code)), u"badRequest"_s, statusWord(code));
}

void FakeGoogleCalendar::addCalendar(QJsonObject entry)
{
    const QString id = entry.value("id"_L1).toString();
    Q_ASSERT(!id.isEmpty());
    const auto fill = [&](const char* key, const QJsonValue& value) {
        if (!entry.contains(QLatin1String(key)))
            entry.insert(QLatin1String(key), value);
    };
    fill("kind", u"calendar#calendarListEntry"_s);
    fill("etag", u"\"%1\""_s.arg(++m_etag));
    fill("summary", id);
    fill("timeZone", u"Asia/Tokyo"_s);
    fill("colorId", u"1"_s);
    fill("backgroundColor", u"#9fe1e7"_s);
    fill("foregroundColor", u"#000000"_s);
    fill("accessRole", u"owner"_s);
    fill("defaultReminders", QJsonArray());
    if (Calendar* existing = find(id))
        existing->entry = entry;
    else
        m_calendars.append({entry, {}});
}

void FakeGoogleCalendar::removeCalendar(const QString& id)
{
    m_calendars.removeIf([&](const Calendar& c) { return c.entry.value("id"_L1).toString() == id; });
}

QStringList FakeGoogleCalendar::calendarIds() const
{
    QStringList ids;
    for (const Calendar& c : m_calendars)
        ids.append(c.entry.value("id"_L1).toString());
    return ids;
}

std::optional<QJsonObject> FakeGoogleCalendar::calendarEntry(const QString& id) const
{
    const Calendar* c = find(id);
    return c ? std::optional(c->entry) : std::nullopt;
}

QString FakeGoogleCalendar::primaryId() const
{
    for (const Calendar& c : m_calendars) {
        if (c.entry.value("primary"_L1).toBool())
            return c.entry.value("id"_L1).toString();
    }
    return {};
}

FakeGoogleCalendar::Calendar* FakeGoogleCalendar::find(const QString& id)
{
    return const_cast<Calendar*>(std::as_const(*this).find(id));
}

const FakeGoogleCalendar::Calendar* FakeGoogleCalendar::find(const QString& id) const
{
    const QString wanted = id == "primary"_L1 ? primaryId() : id;
    for (const Calendar& c : m_calendars) {
        if (c.entry.value("id"_L1).toString() == wanted)
            return &c;
    }
    return nullptr;
}

QTimeZone FakeGoogleCalendar::zoneOf(const Calendar& calendar) const
{
    const QTimeZone zone(calendar.entry.value("timeZone"_L1).toString().toUtf8());
    return zone.isValid() ? zone : QTimeZone::utc();
}

void FakeGoogleCalendar::stamp(QJsonObject& event, const QString& calendarId)
{
    const QString now = nowStamp();
    const QString id = event.value("id"_L1).toString();
    event.insert(u"kind"_s, u"calendar#event"_s);
    event.insert(u"etag"_s, u"\"%1\""_s.arg(++m_etag));
    event.insert(u"updated"_s, now);
    if (!event.contains("created"_L1))
        event.insert(u"created"_s, now);
    if (!event.contains("status"_L1))
        event.insert(u"status"_s, u"confirmed"_s);
    if (!event.contains("htmlLink"_L1)) {
        const QByteArray eid = (id + u' ' + calendarId).toUtf8().toBase64(QByteArray::Base64UrlEncoding
                                                                          | QByteArray::OmitTrailingEquals);
        event.insert(u"htmlLink"_s, u"https://www.google.com/calendar/event?eid="_s + QString::fromLatin1(eid));
    }
    if (!event.contains("iCalUID"_L1))
        event.insert(u"iCalUID"_s, id + u"@google.com"_s);
    if (!event.contains("sequence"_L1))
        event.insert(u"sequence"_s, 0);
    if (!event.contains("eventType"_L1))
        event.insert(u"eventType"_s, u"default"_s);
    if (!event.contains("reminders"_L1))
        event.insert(u"reminders"_s, QJsonObject{{u"useDefault"_s, true}});
    const QJsonObject self{{u"email"_s, calendarId}, {u"self"_s, true}};
    if (!event.contains("creator"_L1))
        event.insert(u"creator"_s, self);
    if (!event.contains("organizer"_L1))
        event.insert(u"organizer"_s, self);
    if (event.value("attendees"_L1).isArray()) {
        QJsonArray attendees;
        for (const QJsonValue& value : event.value("attendees"_L1).toArray()) {
            QJsonObject a = value.toObject();
            if (!a.contains("responseStatus"_L1))
                a.insert(u"responseStatus"_s, u"needsAction"_s);
            if (a.value("email"_L1).toString() == calendarId)
                a.insert(u"self"_s, true);
            attendees.append(a);
        }
        event.insert(u"attendees"_s, attendees);
    }
}

QJsonObject FakeGoogleCalendar::addEvent(const QString& calendarId, QJsonObject event)
{
    Calendar* calendar = find(calendarId);
    Q_ASSERT(calendar);
    if (!event.value("id"_L1).isString())
        event.insert(u"id"_s, newEventId());
    stamp(event, calendar->entry.value("id"_L1).toString());
    calendar->events.append(event);
    return event;
}

std::optional<QJsonObject> FakeGoogleCalendar::event(const QString& calendarId, const QString& eventId) const
{
    if (const Calendar* c = find(calendarId)) {
        for (const QJsonObject& e : c->events) {
            if (e.value("id"_L1).toString() == eventId)
                return e;
        }
    }
    return std::nullopt;
}

QList<QJsonObject> FakeGoogleCalendar::events(const QString& calendarId, bool includeCancelled) const
{
    QList<QJsonObject> out;
    if (const Calendar* c = find(calendarId)) {
        for (const QJsonObject& e : c->events) {
            if (includeCancelled || e.value("status"_L1).toString() != "cancelled"_L1)
                out.append(e);
        }
    }
    return out;
}

QString FakeGoogleCalendar::pageToken(int offset)
{
    if (m_pageTokens.size() > 10000)
        m_pageTokens.clear();
    QByteArray data(24, Qt::Uninitialized);
    QRandomGenerator::global()->generate(data.begin(), data.end());
    const QString token = QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_pageTokens.insert(token, offset);
    return token;
}

FakeResponse FakeGoogleCalendar::page(const FakeRequest& request, QJsonObject reply, const QList<QJsonObject>& all,
                                      int defaultSize, int maxSize)
{
    int start = 0;
    if (const auto token = request.queryValue(u"pageToken"_s)) {
        const auto it = m_pageTokens.constFind(*token);
        if (it == m_pageTokens.constEnd())
            return badRequest(u"Invalid page token value."_s, u"invalid"_s);
        start = *it;
    }
    int size = defaultSize;
    if (const auto text = request.queryValue(u"maxResults"_s)) {
        bool ok = false;
        size = text->toInt(&ok);
        if (!ok || size <= 0)
            return badRequest(u"Invalid value for: maxResults"_s, u"invalidParameter"_s);
        size = std::min(size, maxSize);
    }
    if (m_maxPageSize > 0)
        size = std::min(size, m_maxPageSize);

    QJsonArray items;
    const int end = std::min<int>(start + size, all.size());
    for (int i = start; i < end; ++i)
        items.append(all[i]);
    if (end < all.size())
        reply.insert(u"nextPageToken"_s, pageToken(end));
    else
        reply.insert(u"nextSyncToken"_s, u"CPjv0vKI_Y8DEhFtZUBleGFtcGxlLmNvbRgBIAA="_s);
    reply.insert(u"items"_s, items);
    return FakeResponse::json(200, reply);
}

FakeResponse FakeGoogleCalendar::handle(const FakeRequest& request, const QStringList& route)
{
    const QByteArray& method = request.method;
    if (route == QStringList{u"users"_s, u"me"_s, u"calendarList"_s} && method == "GET")
        return calendarList(request);
    if (route.size() < 3 || route[0] != "calendars"_L1 || route[2] != "events"_L1 || route.size() > 4)
        return notFound();
    Calendar* calendar = find(route[1]);
    if (!calendar)
        return notFound();
    if (method == "GET")
        return route.size() == 3 ? listEvents(request, *calendar) : getEvent(*calendar, route[3]);

    const bool insert = route.size() == 3 && method == "POST";
    const bool change = route.size() == 4 && (method == "PATCH" || method == "DELETE");
    if (!insert && !change)
        return notFound();
    if (roleRank(calendar->entry.value("accessRole"_L1).toString()) < roleRank(u"writer"_s))
        return error(403, u"You need to have writer access to this calendar."_s, u"requiredAccessLevel"_s,
                     u"PERMISSION_DENIED"_s);
    const auto sendUpdates = request.queryValue(u"sendUpdates"_s);
    if (sendUpdates && *sendUpdates != "all"_L1 && *sendUpdates != "externalOnly"_L1 && *sendUpdates != "none"_L1)
        return badRequest(u"Invalid value for: sendUpdates"_s, u"invalidParameter"_s);
    if (insert)
        return insertEvent(request, *calendar);

    const auto it = findEvent(*calendar, route[3]);
    if (it == calendar->events.end())
        return notFound();
    if (it->value("status"_L1).toString() == "cancelled"_L1)
        return deleted();
    return method == "PATCH" ? patchEvent(request, *calendar, *it) : deleteEvent(request, *calendar, *it);
}

QList<QJsonObject>::iterator FakeGoogleCalendar::findEvent(Calendar& calendar, const QString& eventId)
{
    return std::find_if(calendar.events.begin(), calendar.events.end(),
                        [&](const QJsonObject& e) { return e.value("id"_L1).toString() == eventId; });
}

void FakeGoogleCalendar::recordWrite(const FakeRequest& request, const Calendar& calendar, const QString& eventId)
{
    m_writes.append({request.method, calendar.entry.value("id"_L1).toString(), eventId,
                     request.queryValue(u"sendUpdates"_s)});
}

FakeResponse FakeGoogleCalendar::calendarList(const FakeRequest& request)
{
    const int minRank = roleRank(request.queryValue(u"minAccessRole"_s).value_or(u"freeBusyReader"_s));
    const bool showHidden = request.queryValue(u"showHidden"_s) == u"true"_s;

    QList<QJsonObject> matching;
    for (const Calendar& c : std::as_const(m_calendars)) {
        if (roleRank(c.entry.value("accessRole"_L1).toString()) < minRank)
            continue;
        if (!showHidden && c.entry.value("hidden"_L1).toBool())
            continue;
        matching.append(c.entry);
    }
    const QJsonObject reply{{u"kind"_s, u"calendar#calendarList"_s}, {u"etag"_s, u"\"p33c9ff5l8mvng0o\""_s}};
    return page(request, reply, matching, DefaultCalendarsPage, MaxCalendarsPage);
}

FakeResponse FakeGoogleCalendar::listEvents(const FakeRequest& request, const Calendar& calendar)
{
    const QTimeZone zone = zoneOf(calendar);
    std::optional<QDateTime> timeMin, timeMax;
    if (const auto text = request.queryValue(u"timeMin"_s)) {
        timeMin = parseInstant(*text);
        if (!timeMin)
            return badRequest(u"Bad Request"_s);
    }
    if (const auto text = request.queryValue(u"timeMax"_s)) {
        timeMax = parseInstant(*text);
        if (!timeMax)
            return badRequest(u"Bad Request"_s);
    }
    if (timeMin && timeMax && *timeMin >= *timeMax)
        return badRequest(u"The specified time range is empty."_s, u"timeRangeEmpty"_s);
    const bool singleEvents = request.queryValue(u"singleEvents"_s) == u"true"_s;
    const QString orderBy = request.queryValue(u"orderBy"_s).value_or(QString());
    if (!orderBy.isEmpty() && orderBy != "startTime"_L1 && orderBy != "updated"_L1)
        return badRequest(u"Invalid value for: orderBy"_s, u"invalidParameter"_s);
    if (orderBy == "startTime"_L1 && !singleEvents)
        return badRequest(u"The requested ordering is not available for the particular query."_s);
    const bool showDeleted = request.queryValue(u"showDeleted"_s) == u"true"_s;
    const QStringList terms = request.queryValue(u"q"_s).value_or(QString()).split(u' ', Qt::SkipEmptyParts);

    struct Match {
        QDateTime start;
        QJsonObject event;
    };
    QList<Match> matching;
    for (const QJsonObject& event : calendar.events) {
        if (!showDeleted && event.value("status"_L1).toString() == "cancelled"_L1)
            continue;
        const auto begin = instantOf(event.value("start"_L1), zone);
        const auto end = instantOf(event.value("end"_L1), zone);
        if (!begin || !end)
            continue;
        if ((timeMin && !(*end > *timeMin)) || (timeMax && !(*begin < *timeMax)))
            continue;
        const QString text = searchText(event);
        if (!std::all_of(terms.cbegin(), terms.cend(),
                         [&](const QString& t) { return text.contains(t, Qt::CaseInsensitive); }))
            continue;
        matching.append({*begin, event});
    }
    if (orderBy == "startTime"_L1) {
        std::stable_sort(matching.begin(), matching.end(), [](const Match& a, const Match& b) { return a.start < b.start; });
    } else if (orderBy == "updated"_L1) {
        std::stable_sort(matching.begin(), matching.end(), [](const Match& a, const Match& b) {
            return a.event.value("updated"_L1).toString() < b.event.value("updated"_L1).toString();
        });
    }

    QList<QJsonObject> events;
    for (const Match& m : std::as_const(matching))
        events.append(m.event);
    const QJsonObject reply{
        {u"kind"_s, u"calendar#events"_s},
        {u"etag"_s, u"\"%1\""_s.arg(m_etag)},
        {u"summary"_s, calendar.entry.value("summaryOverride"_L1).toString(calendar.entry.value("summary"_L1).toString())},
        {u"description"_s, calendar.entry.value("description"_L1).toString()},
        {u"updated"_s, nowStamp()},
        {u"timeZone"_s, calendar.entry.value("timeZone"_L1)},
        {u"accessRole"_s, calendar.entry.value("accessRole"_L1)},
        {u"defaultReminders"_s, calendar.entry.value("defaultReminders"_L1)},
    };
    return page(request, reply, events, DefaultEventsPage, MaxEventsPage);
}

std::optional<FakeResponse> FakeGoogleCalendar::checkTimes(const QJsonObject& event, const Calendar& calendar) const
{
    const QJsonValue startValue = event.value("start"_L1);
    const QJsonValue endValue = event.value("end"_L1);
    if (!startValue.isObject())
        return error(400, u"Missing start time."_s, u"required"_s);
    if (!endValue.isObject())
        return error(400, u"Missing end time."_s, u"required"_s);
    const bool startIsDate = startValue.toObject().contains("date"_L1);
    const bool endIsDate = endValue.toObject().contains("date"_L1);
    if (startIsDate != endIsDate)
        return badRequest(u"Start and end times must either both be date or both be dateTime."_s, u"invalid"_s);
    const auto begin = instantOf(startValue, zoneOf(calendar));
    const auto end = instantOf(endValue, zoneOf(calendar));
    if (!begin || !end)
        return badRequest(u"Invalid start or end time."_s, u"invalid"_s);
    if (*end < *begin || (startIsDate && *end == *begin))
        return badRequest(u"The specified time range is empty."_s, u"timeRangeEmpty"_s);
    return std::nullopt;
}

FakeResponse FakeGoogleCalendar::getEvent(Calendar& calendar, const QString& eventId)
{
    const auto it = findEvent(calendar, eventId);
    if (it == calendar.events.end())
        return notFound();
    return it->value("status"_L1).toString() == "cancelled"_L1 ? deleted() : FakeResponse::json(200, *it);
}

FakeResponse FakeGoogleCalendar::insertEvent(const FakeRequest& request, Calendar& calendar)
{
    const QString calendarId = calendar.entry.value("id"_L1).toString();
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return badRequest(u"Parse Error"_s, u"parseError"_s);
    QJsonObject event = doc.object();
    if (const auto bad = checkTimes(event, calendar))
        return *bad;
    if (event.contains("id"_L1)) {
        const QString id = event.value("id"_L1).toString();
        if (!isGoogleEventId(id))
            return badRequest(u"Invalid resource id value."_s, u"invalid"_s);
        if (this->event(calendarId, id))
            return error(409, u"The requested identifier already exists."_s, u"duplicate"_s, u"ALREADY_EXISTS"_s);
    } else {
        event.insert(u"id"_s, newEventId());
    }
    for (const char* key : {"kind", "etag", "htmlLink", "created", "updated", "iCalUID", "creator", "organizer"})
        event.remove(QLatin1String(key));
    stamp(event, calendarId);
    calendar.events.append(event);
    recordWrite(request, calendar, event.value("id"_L1).toString());
    return FakeResponse::json(200, event);
}

FakeResponse FakeGoogleCalendar::patchEvent(const FakeRequest& request, const Calendar& calendar, QJsonObject& stored)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return badRequest(u"Parse Error"_s, u"parseError"_s);
    QJsonObject patch = doc.object();
    // Fields the server owns are not the client's to change.
    for (const char* key : {"id", "kind", "etag", "htmlLink", "created", "updated", "iCalUID", "creator", "organizer"})
        patch.remove(QLatin1String(key));
    QJsonObject event = merged(stored, patch);
    if (const auto bad = checkTimes(event, calendar))
        return *bad;
    if (event.value("start"_L1) != stored.value("start"_L1) || event.value("end"_L1) != stored.value("end"_L1))
        event.insert(u"sequence"_s, stored.value("sequence"_L1).toInt() + 1);
    stamp(event, calendar.entry.value("id"_L1).toString());
    stored = event;
    recordWrite(request, calendar, event.value("id"_L1).toString());
    return FakeResponse::json(200, event);
}

FakeResponse FakeGoogleCalendar::deleteEvent(const FakeRequest& request, const Calendar& calendar, QJsonObject& stored)
{
    stored.insert(u"status"_s, u"cancelled"_s);
    stamp(stored, calendar.entry.value("id"_L1).toString());
    recordWrite(request, calendar, stored.value("id"_L1).toString());
    return FakeResponse::noContent();
}

} // namespace tessaly::test
