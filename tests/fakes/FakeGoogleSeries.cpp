// The stored form of the fake Google's events and their recurring series.
#include "fakes/FakeGoogleCalendar.h"

#include "fakes/FakeGoogleTimes.h"
#include "fakes/FakeRecurrence.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tessaly::test {

using namespace fakegoogle;

namespace {

// A series is expanded at most this far: Google too stops somewhere.
constexpr int MaxInstances = 730;

const QString roomDomain = u"@resource.calendar.google.com"_s;

// The suffix of an instance id: its original start in UTC, or its day.
QString instanceSuffix(const QDateTime& start, bool allDay)
{
    // 10:00 on 14 December 2026 in Tokyo gives "20261214T010000Z", an all-day event on that day
    // "20261214". instance() parses both forms back, so the two must change together.
    if (allDay)
        return start.date().toString(u"yyyyMMdd"_s);
    const QDateTime utc = start.toUTC();
    return QString::asprintf("%04d%02d%02dT%02d%02d%02dZ", utc.date().year(), utc.date().month(), utc.date().day(),
                             utc.time().hour(), utc.time().minute(), utc.time().second());
}

// An event's "start", "end" or "originalStartTime" with its date-time
// written in `zone` ("2026-12-14T10:00:00+09:00"); dates stay as they are.
QJsonObject writtenTime(const QJsonValue& when, const QTimeZone& zone)
{
    QJsonObject o = when.toObject();
    // A time that cannot be read is left as sent. With the calendar in Tokyo,
    // "2026-12-14T01:00:00Z" becomes "2026-12-14T10:00:00+09:00"; a "timeZone" beside it is kept.
    if (o.value("dateTime"_L1).isString()) {
        if (const auto instant = instantOf(o, zone))
            o.insert(u"dateTime"_s, writtenIn(*instant, zone));
    }
    return o;
}

} // namespace

QString FakeGoogleCalendar::htmlLink(const QString& eventId, const QString& calendarId)
{
    const QByteArray eid = (eventId + u' ' + calendarId)
                               .toUtf8()
                               .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return u"https://www.google.com/calendar/event?eid="_s + QString::fromLatin1(eid);
}

// The event needs its "id" beforehand, because the link and the iCalUID are built from it. kind,
// etag and updated are replaced on each call; the defaults fill only missing fields, so values
// already there survive a later change.
void FakeGoogleCalendar::stamp(QJsonObject& event, const Calendar& calendar)
{
    const QString calendarId = calendar.entry.value("id"_L1).toString();
    const QString now = serverNow();
    const QString id = event.value("id"_L1).toString();
    event.insert(u"kind"_s, u"calendar#event"_s);
    event.insert(u"etag"_s, u"\"%1\""_s.arg(++m_etag));
    event.insert(u"updated"_s, now);
    if (!event.contains("created"_L1))
        event.insert(u"created"_s, now);
    if (!event.contains("status"_L1))
        event.insert(u"status"_s, u"confirmed"_s);
    if (!event.contains("htmlLink"_L1))
        event.insert(u"htmlLink"_s, htmlLink(id, calendarId));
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
    // Read after the default is filled in, so the calendar's own address counts as organizer if
    // the event named none.
    const QString organizer = event.value("organizer"_L1).toObject().value("email"_L1).toString();
    if (event.value("attendees"_L1).isArray()) {
        QJsonArray attendees;
        for (const QJsonValue& value : event.value("attendees"_L1).toArray()) {
            QJsonObject a = value.toObject();
            const QString email = a.value("email"_L1).toString();
            if (!a.contains("responseStatus"_L1))
                a.insert(u"responseStatus"_s, u"needsAction"_s);
            if (email == calendarId)
                a.insert(u"self"_s, true);
            if (!organizer.isEmpty() && email.compare(organizer, Qt::CaseInsensitive) == 0)
                a.insert(u"organizer"_s, true);
            if (email.endsWith(roomDomain, Qt::CaseInsensitive))
                a.insert(u"resource"_s, true);
            attendees.append(a);
        }
        event.insert(u"attendees"_s, attendees);
    }
    const QTimeZone zone = zoneOf(calendar);
    for (const char* key : {"start", "end", "originalStartTime"}) {
        if (event.value(QLatin1String(key)).isObject())
            event.insert(QLatin1String(key), writtenTime(event.value(QLatin1String(key)), zone));
    }
}

bool FakeGoogleCalendar::isSeries(const QJsonObject& event)
{
    // An instance carries recurringEventId and must not be expanded again, even if it has rules of
    // its own.
    return !event.value("recurrence"_L1).toArray().isEmpty() && !event.contains("recurringEventId"_L1);
}

std::optional<FakeResponse> FakeGoogleCalendar::checkRecurrence(const QJsonObject& event) const
{
    if (!event.contains("recurrence"_L1))
        return std::nullopt;
    if (!event.value("recurrence"_L1).isArray() || !FakeRecurrence::parse(event.value("recurrence"_L1).toArray()))
        return error(400, u"Invalid recurrence rule."_s, u"invalid"_s, u"INVALID_ARGUMENT"_s);
    const QJsonObject start = event.value("start"_L1).toObject();
    // An offset such as "+01:00" fixes one instant but not how the clock shifts later in the year,
    // so a timed series has to name its zone. All-day series have no dateTime and pass.
    if (start.contains("dateTime"_L1) && !start.value("timeZone"_L1).isString())
        return error(400, u"Missing time zone definition for start time."_s, u"required"_s, u"INVALID_ARGUMENT"_s);
    return std::nullopt;
}

// Works out the instances afresh from the master on each call and stores nothing; a master with an
// unreadable rule or time has none.
QList<QJsonObject> FakeGoogleCalendar::instancesOf(const Calendar& calendar, const QJsonObject& master,
                                                   const QDateTime& last) const
{
    const auto rule = FakeRecurrence::parse(master.value("recurrence"_L1).toArray());
    const QTimeZone zone = zoneOf(calendar);
    const QJsonObject startTime = master.value("start"_L1).toObject();
    const QJsonObject endTime = master.value("end"_L1).toObject();
    const auto begin = instantOf(startTime, zone);
    const auto end = instantOf(endTime, zone);
    if (!rule || !begin || !end)
        return {};
    const bool allDay = startTime.contains("date"_L1);
    // The rules run in the series' own zone, so 10:00 stays 10:00 across a
    // change of daylight-saving time.
    const QTimeZone seriesZone = allDay ? zone : namedZone(startTime, zone);
    const QDateTime first = begin->toTimeZone(seriesZone);
    // All-day lengths count in days because a day with a clock change is not 24 hours: from 29 to
    // 30 March 2026 in Berlin is 82800 seconds, which added to an ordinary midnight would end at
    // 23:00 the same day.
    const qint64 seconds = begin->secsTo(*end);
    const qint64 days = begin->date().daysTo(end->date());
    const QString masterId = master.value("id"_L1).toString();
    const QString calendarId = calendar.entry.value("id"_L1).toString();

    QList<QJsonObject> out;
    for (const QDateTime& start : rule->starts(first, last.toTimeZone(seriesZone), MaxInstances)) {
        QJsonObject instance = master;
        // Without its rules and with recurringEventId set, the copy is no longer a series to
        // isSeries(); fields not replaced below come from the master unchanged.
        instance.remove(u"recurrence"_s);
        const QString id = masterId + u'_' + instanceSuffix(start, allDay);
        instance.insert(u"id"_s, id);
        instance.insert(u"recurringEventId"_s, masterId);
        instance.insert(u"htmlLink"_s, htmlLink(id, calendarId));
        // The time is written in the calendar's zone although the rule ran in the series' zone;
        // the instant is the same, and "timeZone" still names the zone the series was given.
        const auto when = [&](const QDateTime& at, const QJsonObject& like) {
            QJsonObject o;
            if (allDay) {
                o.insert(u"date"_s, at.date().toString(Qt::ISODate));
                return o;
            }
            o.insert(u"dateTime"_s, writtenIn(at, zone));
            if (like.contains("timeZone"_L1))
                o.insert(u"timeZone"_s, like.value("timeZone"_L1));
            return o;
        };
        instance.insert(u"originalStartTime"_s, when(start, startTime));
        instance.insert(u"start"_s, when(start, startTime));
        instance.insert(u"end"_s, when(allDay ? start.addDays(days) : start.addSecs(seconds), endTime));
        out.append(instance);
    }
    return out;
}

std::optional<QJsonObject> FakeGoogleCalendar::instance(const Calendar& calendar, const QString& eventId) const
{
    // Split at the last underscore, as the suffix has none while the master's id may. An
    // underscore at the front would leave an empty master id.
    const qsizetype underscore = eventId.lastIndexOf(u'_');
    if (underscore <= 0)
        return std::nullopt;
    const QString masterId = eventId.left(underscore);
    const QString suffix = eventId.mid(underscore + 1);
    // The original start of the instance bounds the expansion.
    QDateTime last = QDateTime::fromString(suffix, u"yyyyMMdd'T'HHmmss'Z'"_s);
    if (last.isValid()) {
        // The quoted 'Z' in the format is matched as a plain letter, so the parsed time counts as
        // local; this relabels it as UTC without moving the clock.
        last.setTimeSpec(Qt::UTC);
    } else {
        const QDate day = QDate::fromString(suffix, u"yyyyMMdd"_s);
        if (!day.isValid())
            return std::nullopt;
        // An all-day instance starts at midnight in the calendar's zone, which can be later than
        // midnight UTC: 14 December in New York begins at 05:00 UTC. The next day's midnight
        // covers that.
        last = QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC);
    }
    for (const QJsonObject& master : calendar.events) {
        if (master.value("id"_L1).toString() != masterId || !isSeries(master)
            || master.value("status"_L1).toString() == "cancelled"_L1)
            continue;
        // Expanding a day too far does no harm, since only an exact id match is returned. An id
        // whose suffix falls on no occurrence of the rule finds nothing.
        for (const QJsonObject& candidate : instancesOf(calendar, master, last.addDays(1))) {
            if (candidate.value("id"_L1).toString() == eventId)
                return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tessaly::test
