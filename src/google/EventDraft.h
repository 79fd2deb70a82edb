#pragma once

#include "google/CalendarEvent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessaly {

// The editable form of a new or an existing event, and the one source of the
// body of the Calendar API's insert and patch requests.
//
// All-day drafts hold an inclusive last day in `end`, while Google's all-day
// events end on the exclusive next day; the constructor from an event and
// body() convert between the two.
struct EventDraft {
    QUuid id = QUuid::createUuid();         // new for every draft: one editing pass
    std::optional<CalendarEvent> original;  // the event being edited; none for a new event
    QString calendarID;
    QString title;                          // empty for an untitled event
    bool isAllDay = false;
    QDateTime start;                        // all-day: any instant of the first day
    QDateTime end;                          // all-day: any instant of the last day
    QString location;
    QString notes;                          // plain text
    bool addZoom = false;                   // have a Zoom meeting made when saving
    std::optional<QList<int>> reminderMinutes; // none: the calendar's default reminders

    // A new draft: fill in the fields.
    EventDraft() = default;
    // The draft that edits an existing event.
    explicit EventDraft(const CalendarEvent& editing);

    // The JSON body of an insert (no `original`) or a patch, made afresh on
    // every call. When editing, the start and end objects null the member of
    // the other kind ("date" for a timed event, "dateTime" for an all-day
    // one), so that an event can change between timed and all-day; notes and
    // reminders are sent only when they were changed.
    QJsonObject body() const;

private:
    QJsonObject clear(QJsonObject time, const QString& key) const;
};

} // namespace tessaly
