#pragma once

#include "google/CalendarEvent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The inline event editor's own copies of an event's editable fields: what
// the user sees and types, compared with the event to decide what to send.
struct EventCopies {
    QString title;    // empty for an event without a title
    bool isAllDay = false;
    QDateTime start;
    QDateTime end;    // all-day: the last day (inclusive), not the stored exclusive end
    QString location; // empty when the event has none
    QString notes;    // the notes as the editor shows them (CalendarEvent::editableNotes())
    std::optional<QList<int>> reminderMinutes; // none: the calendar's usual reminders

    // The copies of `event` as the editor shows it when it opens.
    static EventCopies of(const CalendarEvent& event);

    bool operator==(const EventCopies&) const = default;
};

// What the inline event editor sends, as a pure function of the event it
// was given and its copies. The editor sends each field on its own: title,
// place and time through CalendarModel::applyEdit() as important changes
// (which may lead to the question whether to tell the guests), reminders and
// notes through CalendarModel::sendEdit() without notifying anybody.
class EventEdits {
public:
    EventEdits() = delete;

    enum class Field { Title, Location, Time, Reminders, Notes };

    struct Edit {
        QJsonObject body;
        // true: applyEdit(event, body, true); false: sendEdit(event, body, false).
        bool important = false;
        bool operator==(const Edit&) const = default;
    };

    // How long the time waits for a further change before it is sent.
    static constexpr int timePauseMs = 800;

    // The event's title as the editor compares it: the untitled placeholder
    // counts as the empty text.
    static QString baselineTitle(const CalendarEvent& event);
    // The event's end as the editor compares it: for an all-day event the
    // last day (the day before the stored end).
    static QDateTime baselineEnd(const CalendarEvent& event);

    // The change of one field to send, none when the copy equals the event.
    // Texts are sent as they stand (no trimming; an emptied title is sent as
    // the empty text).
    static std::optional<Edit> edit(Field field, const CalendarEvent& event, const EventCopies& copies);

    // Whether the copy of `field` equals the event's value.
    static bool unchanged(Field field, const CalendarEvent& event, const EventCopies& copies);

    // The first Zoom address in `notes` (up to white space, a quote or an
    // angle bracket), which notes sent on an event without meeting URL and
    // place also put into its place.
    static std::optional<QString> zoomLink(const QString& notes);

    // The reminder picker is offered for timed events shorter than a day,
    // while the all-day switch (`copyAllDay`) is off.
    static bool offersReminders(const CalendarEvent& event, bool copyAllDay);

    // The heading of the meeting block: "Zoom" without a meeting URL or for
    // a Zoom host, else "会議".
    static QString meetingHeading(const CalendarEvent& event);
};

} // namespace tessaly
