/*
 * Keeps calendars and their events as JSON objects and answers reads and writes of single events.
 * handle() picks the operation from route and method, and checks the calendar, its access role and
 * sendUpdates before a write may run. Inserts and patches are validated as a whole before they are
 * stored, and accepted writes are stamped and then logged through recordWrite. addEvent and
 * changeEvent edit the same store directly and leave no entry in that log.
 */
#include "fakes/FakeGoogleCalendar.h"

#include "fakes/FakeGoogleTimes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::test {

using namespace fakegoogle;

namespace {

// Google's event ids: base32hex digits.
QString newEventId()
{
    // The 32 digits match bounded(32), which yields 0 to 31. With 5 bits a digit, 26 digits carry
    // 130 random bits, so new ids are not compared with the stored ones.
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    QString id;
    for (int i = 0; i < 26; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(32)]);
    return id;
}

bool isGoogleEventId(const QString& id)
{
    // Narrower than what addEvent takes: a capital letter, a dash or fewer than five characters is
    // refused on insert.
    static const QRegularExpression pattern(u"^[a-v0-9]{5,1024}$"_s);
    return pattern.match(id).hasMatch();
}

// RFC 7386 merge: objects merge member by member, null removes, anything
// else replaces. Google's patch works this way on events.
QJsonObject merged(QJsonObject target, const QJsonObject& patch)
{
    // Works on its own copy of the target, so the caller's object stays as it was. Patching
    // {"start": {"dateTime": x, "timeZone": z}} with {"start": {"dateTime": null, "date": d}}
    // gives a start of {"timeZone": z, "date": d}. Arrays such as the attendees are replaced
    // whole.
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

int FakeGoogleCalendar::roleRank(const QString& role)
{
    // The index in this list is the rank, 0 to 3, so the order of the entries matters. An unknown
    // or missing role gives -1 and ranks below freeBusyReader.
    static const QStringList order{u"freeBusyReader"_s, u"reader"_s, u"writer"_s, u"owner"_s};
    return static_cast<int>(order.indexOf(role));
}

void FakeGoogleCalendar::addCalendar(QJsonObject entry)
{
    const QString id = entry.value("id"_L1).toString();
    Q_ASSERT(!id.isEmpty());
    // Looks at presence, not value: a member given as null counts as set and keeps its null.
    const auto fill = [&](const char* key, const QJsonValue& value) {
        if (!entry.contains(QLatin1String(key)))
            entry.insert(QLatin1String(key), value);
    };
    fill("kind", u"calendar#calendarListEntry"_s);
    // The argument is evaluated before fill looks for the key, so the counter moves on even when
    // the entry brings its own etag.
    fill("etag", u"\"%1\""_s.arg(++m_etag));
    fill("summary", id);
    fill("timeZone", u"Asia/Tokyo"_s);
    fill("colorId", u"1"_s);
    fill("backgroundColor", u"#9fe1e7"_s);
    fill("foregroundColor", u"#000000"_s);
    fill("accessRole", u"owner"_s);
    fill("defaultReminders", QJsonArray());
    // Adding an id a second time replaces the list entry and keeps the events already stored under
    // it.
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
    // Casting the const away is sound because this overload runs on a non-const object, so the
    // calendar found is not const either.
    return const_cast<Calendar*>(std::as_const(*this).find(id));
}

const FakeGoogleCalendar::Calendar* FakeGoogleCalendar::find(const QString& id) const
{
    // "primary" is resolved on each lookup, so it follows changes to the entries. The pointer
    // returned leads into m_calendars and must not be kept across addCalendar or removeCalendar,
    // which can move the elements.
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
    // A missing or unknown zone name falls back to UTC, so callers get a zone they can compute
    // with.
    return zone.isValid() ? zone : QTimeZone::utc();
}

QJsonObject FakeGoogleCalendar::addEvent(const QString& calendarId, QJsonObject event)
{
    Calendar* calendar = find(calendarId);
    Q_ASSERT(calendar);
    // Google wants the zone of a timed series; the calendar's will do here.
    if (isSeries(event)) {
        for (const char* key : {"start", "end"}) {
            QJsonObject when = event.value(QLatin1String(key)).toObject();
            // An all-day series has "date" instead of "dateTime" and gets no zone; a zone the
            // caller gave is kept.
            if (when.contains("dateTime"_L1) && !when.contains("timeZone"_L1))
                when.insert(u"timeZone"_s, calendar->entry.value("timeZone"_L1));
            event.insert(QLatin1String(key), when);
        }
    }
    // A bad rule in test data stops a debug build here, where insertEvent would answer with an
    // error. checkTimes is not run, so the caller answers for start and end.
    Q_ASSERT(!checkRecurrence(event));
    if (!event.value("id"_L1).isString())
        event.insert(u"id"_s, newEventId());
    // Stamping comes before the append because the list takes a copy; the object returned then
    // equals the stored one.
    stamp(event, *calendar);
    calendar->events.append(event);
    return event;
}

bool FakeGoogleCalendar::changeEvent(const QString& calendarId, const QString& eventId, const QJsonObject& changes)
{
    Calendar* calendar = find(calendarId);
    if (!calendar)
        return false;
    // Searches stored events only. An instance of a series that was never changed has no stored
    // object, so its id gives false here, while a PATCH through handle() would store it first.
    const auto it = findEvent(*calendar, eventId);
    if (it == calendar->events.end())
        return false;
    // Replaces top-level members whole, unlike merged(): a new "start" drops the old one's
    // timeZone unless it repeats it, and a null is stored as null instead of removing the member.
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change)
        it->insert(change.key(), *change);
    stamp(*it, *calendar);
    return true;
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
        // A series counts as one event here, under its own id; its unchanged instances are not
        // expanded.
        for (const QJsonObject& e : c->events) {
            if (includeCancelled || e.value("status"_L1).toString() != "cancelled"_L1)
                out.append(e);
        }
    }
    return out;
}

FakeResponse FakeGoogleCalendar::handle(const FakeRequest& request, const QStringList& route)
{
    const QByteArray& method = request.method;
    if (route == QStringList{u"users"_s, u"me"_s, u"calendarList"_s} && method == "GET")
        return calendarList(request);
    // The size is tested before the indexes are used. Past this point the route has three segments
    // for the collection or four for one event.
    if (route.size() < 3 || route[0] != "calendars"_L1 || route[2] != "events"_L1 || route.size() > 4)
        return notFound();
    Calendar* calendar = find(route[1]);
    if (!calendar)
        return notFound();
    // Reads are answered before the role check, so a calendar that refuses writes can still be
    // read.
    if (method == "GET")
        return route.size() == 3 ? listEvents(request, *calendar) : getEvent(*calendar, route[3]);

    // Other combinations, such as PUT or a POST to a single event, end in the 404 below.
    const bool insert = route.size() == 3 && method == "POST";
    const bool change = route.size() == 4 && (method == "PATCH" || method == "DELETE");
    if (!insert && !change)
        return notFound();
    if (roleRank(calendar->entry.value("accessRole"_L1).toString()) < roleRank(u"writer"_s))
        return error(403, u"You need to have writer access to this calendar."_s, u"requiredAccessLevel"_s,
                     u"PERMISSION_DENIED"_s);
    // An absent sendUpdates is allowed and is logged as absent, distinct from "none". A bad value
    // is refused before the event is looked up, so it gives 400 even for an unknown id.
    const auto sendUpdates = request.queryValue(u"sendUpdates"_s);
    if (sendUpdates && *sendUpdates != "all"_L1 && *sendUpdates != "externalOnly"_L1 && *sendUpdates != "none"_L1)
        return badRequest(u"Invalid value for: sendUpdates"_s, u"invalidParameter"_s);
    if (insert)
        return insertEvent(request, *calendar);

    auto it = findEvent(*calendar, route[3]);
    if (it == calendar->events.end()) {
        // The first change of an instance of a series stores it as an
        // exception of its own, under the instance's id.
        const auto unchanged = instance(*calendar, route[3]);
        if (!unchanged)
            return notFound();
        // The append may move the list's storage, so the iterator is taken anew from the end.
        // patchEvent and deleteEvent receive a reference to that element and change it in place.
        calendar->events.append(*unchanged);
        it = std::prev(calendar->events.end());
    }
    // A deleted event is gone for a second delete, but a patch may bring it
    // back ("status": "confirmed"), as Google allows.
    if (method == "DELETE" && it->value("status"_L1).toString() == "cancelled"_L1)
        return deleted();
    return method == "PATCH" ? patchEvent(request, *calendar, *it) : deleteEvent(request, *calendar, *it);
}

// Returns end() for an unknown id. The iterator is good only until the calendar's list next grows
// or shrinks.
QList<QJsonObject>::iterator FakeGoogleCalendar::findEvent(Calendar& calendar, const QString& eventId)
{
    return std::find_if(calendar.events.begin(), calendar.events.end(),
                        [&](const QJsonObject& e) { return e.value("id"_L1).toString() == eventId; });
}

void FakeGoogleCalendar::recordWrite(const FakeRequest& request, const Calendar& calendar, const QString& eventId)
{
    // Takes the id from the calendar's entry, so a write sent to "primary" is logged under the
    // real calendar id.
    m_writes.append({request.method, calendar.entry.value("id"_L1).toString(), eventId,
                     request.queryValue(u"sendUpdates"_s)});
}

// An empty result means the times are acceptable; otherwise it holds the response to send. The
// order matters: both members must be objects before their kinds are compared, and both must parse
// before the range is.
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
    // The end of an all-day event is exclusive, so one from 2026-12-14 to 2026-12-14 covers no day
    // and is refused; one day needs an end of 2026-12-15. A timed event may start and end at the
    // same instant.
    if (*end < *begin || (startIsDate && *end == *begin))
        return badRequest(u"The specified time range is empty."_s, u"timeRangeEmpty"_s);
    return std::nullopt;
}

FakeResponse FakeGoogleCalendar::getEvent(Calendar& calendar, const QString& eventId)
{
    // Stored events are searched first, so a deleted instance answers 410 instead of being
    // generated again from its series. Reading an unchanged instance does not store it.
    const auto it = findEvent(calendar, eventId);
    if (it == calendar.events.end()) {
        const auto unchanged = instance(calendar, eventId);
        return unchanged ? FakeResponse::json(200, *unchanged) : notFound();
    }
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
    if (const auto bad = checkRecurrence(event))
        return *bad;
    if (event.contains("id"_L1)) {
        // An id that is not a string reads as empty and fails the pattern, so it gets 400 and is
        // not replaced by a generated id.
        const QString id = event.value("id"_L1).toString();
        if (!isGoogleEventId(id))
            return badRequest(u"Invalid resource id value."_s, u"invalid"_s);
        // The local variable hides the method of the same name, hence this->. The lookup includes
        // cancelled events, so the id of a deleted event stays taken and gives 409.
        if (this->event(calendarId, id))
            return error(409, u"The requested identifier already exists."_s, u"duplicate"_s, u"ALREADY_EXISTS"_s);
    } else {
        event.insert(u"id"_s, newEventId());
    }
    // Removed before stamp() so that what a client sends for these members never reaches the
    // store.
    for (const char* key : {"kind", "etag", "htmlLink", "created", "updated", "iCalUID", "creator", "organizer"})
        event.remove(QLatin1String(key));
    stamp(event, calendar);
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
    for (const char* key : {"id", "kind", "etag", "htmlLink", "created", "updated", "iCalUID", "creator", "organizer",
                            "recurringEventId", "originalStartTime"})
        patch.remove(QLatin1String(key));
    // The merge makes a new object, and `stored` stays untouched until both checks pass; a refused
    // patch therefore changes nothing in it. The checks see the merged event, so a patch of the
    // summary alone need not repeat the times.
    QJsonObject event = merged(stored, patch);
    if (const auto bad = checkTimes(event, calendar))
        return *bad;
    if (const auto bad = checkRecurrence(event))
        return *bad;
    // Only a changed start or end raises the sequence, from 0 to 1 when there was none; a sequence
    // sent along is then overwritten. This must come before `stored` is replaced, as it needs the
    // old values.
    if (event.value("start"_L1) != stored.value("start"_L1) || event.value("end"_L1) != stored.value("end"_L1))
        event.insert(u"sequence"_s, stored.value("sequence"_L1).toInt() + 1);
    stamp(event, calendar);
    // `stored` refers into the calendar's list, so this assignment is the actual write, although
    // the calendar is passed as const.
    stored = event;
    recordWrite(request, calendar, event.value("id"_L1).toString());
    return FakeResponse::json(200, event);
}

FakeResponse FakeGoogleCalendar::deleteEvent(const FakeRequest& request, const Calendar& calendar, QJsonObject& stored)
{
    // Only the status is set; times, attendees and the rest stay, which lets a later patch restore
    // the event without sending them again.
    stored.insert(u"status"_s, u"cancelled"_s);
    stamp(stored, calendar);
    recordWrite(request, calendar, stored.value("id"_L1).toString());
    return FakeResponse::noContent();
}

} // namespace tessaly::test
