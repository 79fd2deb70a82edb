#pragma once

#include "google/CalendarEvent.h"
#include "notify/NotificationRequest.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace tessaly {

// The reminders before coming events: one request per lead time of each
// timed event shorter than a day that has not begun, the first copy of an
// event winning (the upcoming list before today's before the week's), sorted
// by the time they fire (stable), at most `limit` of them (`Limit` for the
// application's own schedule; the reminder agent's set takes them all).
//
// Identifier "event-<event id>-<start in whole seconds since 1970>-<lead
// minutes>", title the event's title, body "[day ]9:00–9:30・あと15分[・place]",
// category "meeting" with the meeting's url, title, start and end when the
// event has a meeting link, else "event".
class ReminderStage {
public:
    ReminderStage() = delete;

    static constexpr int Limit = 40;
    static inline const QString prefix = QStringLiteral("event-");
    static inline const QString meetingCategory = QStringLiteral("meeting");
    static inline const QString eventCategory = QStringLiteral("event");

    // `defaultMinutes`: the lead time of events that use their calendar's
    // default reminders; `limit` none: every one.
    static QList<NotificationRequest> requests(const QDateTime& now, const QList<CalendarEvent>& upcoming,
                                               const QList<CalendarEvent>& today,
                                               const QList<CalendarEvent>& week, int defaultMinutes,
                                               std::optional<qsizetype> limit = Limit);
};

} // namespace tessaly
