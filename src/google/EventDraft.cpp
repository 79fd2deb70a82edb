#include "google/EventDraft.h"

#include "google/RawEvent.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// An event always lasts at least this long.
constexpr qint64 shortestEventSeconds = 15 * 60;

} // namespace

EventDraft::EventDraft(const CalendarEvent& editing)
    : original(editing)
    , calendarID(editing.calendarID)
    , title(editing.title == CalendarEvent::untitled ? QString() : editing.title)
    , isAllDay(editing.isAllDay)
    , start(editing.start)
    , end(editing.end)
    , location(editing.location.value_or(QString()))
    , notes(editing.notes.value_or(QString()))
    , reminderMinutes(editing.reminders.minutes())
{
    if (editing.isAllDay) {
        // Google's end is the day after the last day; the draft holds the last day.
        const QDateTime lastDay = editing.end.toLocalTime().addDays(-1);
        if (lastDay.isValid())
            end = lastDay.toUTC();
    }
}

QJsonObject EventDraft::clear(QJsonObject time, const QString& key) const
{
    if (original)
        time.insert(key, QJsonValue(QJsonValue::Null));
    return time;
}

QJsonObject EventDraft::body() const
{
    QJsonObject body;
    body.insert(u"summary"_s, title);
    body.insert(u"location"_s, location);

    // An unchanged description is left alone: the plain text in `notes` would
    // otherwise replace a description that holds HTML (links, formatting).
    if (!original || notes != original->notes.value_or(QString()))
        body.insert(u"description"_s, notes);

    if (original) {
        if (reminderMinutes != original->reminders.minutes())
            body.insert(u"reminders"_s, original->reminders.body(reminderMinutes));
    } else if (reminderMinutes) {
        body.insert(u"reminders"_s, EventReminders().body(reminderMinutes));
    }

    if (!isAllDay) {
        const QString zone = RawEvent::timeZoneName();
        const QDateTime shortestEnd = start.addSecs(shortestEventSeconds);
        const QDateTime endAt = shortestEnd >= end ? shortestEnd : end;
        body.insert(u"start"_s,
                    clear(QJsonObject{{u"dateTime"_s, RawEvent::iso(start)}, {u"timeZone"_s, zone}}, u"date"_s));
        body.insert(u"end"_s,
                    clear(QJsonObject{{u"dateTime"_s, RawEvent::iso(endAt)}, {u"timeZone"_s, zone}}, u"date"_s));
    } else {
        const QDate firstDay = start.toLocalTime().date();
        const QDate lastDay = (end > start ? end : start).toLocalTime().date();
        body.insert(u"start"_s, clear(QJsonObject{{u"date"_s, RawEvent::day(firstDay)}}, u"dateTime"_s));
        body.insert(u"end"_s, clear(QJsonObject{{u"date"_s, RawEvent::day(lastDay.addDays(1))}}, u"dateTime"_s));
    }
    return body;
}

} // namespace tessaly
