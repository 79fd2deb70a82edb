#pragma once

#include "google/EventAttendee.h"
#include "google/EventReminders.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessaly {

// One event as the calendar shows and edits it. Made from the API's JSON by
// RawEvent::event(); a plain value, copied freely.
struct CalendarEvent {
    // The title of an event without a summary.
    static inline const QString untitled = QStringLiteral("（タイトルなし）");

    QString id;         // calendar id + "/" + Google event id: unique across calendars
    QString calendarID; // the calendar the event was read from
    QString title;      // the summary, or `untitled`
    QDateTime start;    // UTC instant
    QDateTime end;      // UTC instant; all-day: local midnight after the last day
    bool isAllDay = false;
    std::optional<QString> colorHex; // the event's colour, else its calendar's
    QString calendarName;
    std::optional<QString> location;
    std::optional<QUrl> meetingURL;  // http(s) only
    std::optional<QUrl> link;        // the event's page in Google Calendar; http(s) only
    std::optional<QString> notes;    // the description as plain text
    std::optional<QString> rawNotes; // the description as stored (may be HTML)
    QList<EventAttendee> attendees;  // guests that are not rooms, in the API's order
    QStringList rooms;               // rooms invited and not declining
    EventReminders reminders;

    // The event's own id at Google, which write requests need: `id` without
    // the calendar id and the "/" in front of it.
    QString googleEventID() const;
    // The notes as an editor shows them to be changed: the description
    // exactly as stored when it is plain text, else `notes`
    // (RawEvent::editableText()); empty when there are none.
    QString editableNotes() const;

    bool operator==(const CalendarEvent&) const = default;
};

} // namespace tessaly
