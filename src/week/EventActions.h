#pragma once

#include "core/Clock.h"
#include "google/CalendarEvent.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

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

    // The clock that times a repeated join (below): the owner's, when it
    // has one; the system's when none.
    const Clock* clock = nullptr;

    // The meeting these actions (and their copies) joined last, and when
    // that hand-off was done.
    struct LastJoin {
        QUrl url;
        double at = 0; // monotonic seconds
    };
    std::shared_ptr<LastJoin> lastJoin = std::make_shared<LastJoin>();

    // A join of the meeting just joined does nothing for this long after
    // the hand-off: a double click, or a second press while the browser and
    // Nurrel are coming up, opens them once.
    static constexpr std::chrono::milliseconds RepeatPause{1000};

    // Joins the event's meeting: opens the meeting URL with the user's
    // handler for it, then hands the meeting off. Nothing without a meeting
    // URL, or when the same meeting was joined less than RepeatPause ago;
    // a URL nobody handles is simply not opened.
    void join(const CalendarEvent& event) const;

    // The application's actions: joining hands the meeting to Nurrel
    // (MeetingJoin::openNurrel).
    static EventActions withNurrel();

    // Clears the clipboard, then puts the meeting URL on it as plain text.
    static void copyMeetingURL(const CalendarEvent& event);
};

} // namespace tessaly
