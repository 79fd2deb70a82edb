#pragma once

#include "google/CalendarEvent.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace tessaly {

// What the event views (the next-event card, the rows, the event menu) do
// beyond showing an event. The views hold no model: their owner fills this
// in and hands it down.
struct EventActions {
    // Tells the sibling voice application that a meeting is starting, right
    // after its URL was opened (bind it to MeetingJoin::openNurrel). Fire and
    // forget; may be left empty.
    using HandOff = std::function<void(const QString& title, const QDateTime& start, const QDateTime& end)>;
    HandOff handOff;

    // Joins the event's meeting: opens the meeting URL with the user's
    // handler for it, then hands the meeting off. Nothing without a meeting
    // URL; a URL nobody handles is simply not opened.
    void join(const CalendarEvent& event) const;

    // The application's actions: joining hands the meeting to Nurrel
    // (MeetingJoin::openNurrel).
    static EventActions withNurrel();

    // Clears the clipboard, then puts the meeting URL on it as plain text.
    static void copyMeetingURL(const CalendarEvent& event);
};

} // namespace tessaly
