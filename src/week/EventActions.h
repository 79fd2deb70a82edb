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

    // Says that a join could not open its meeting (joinFailedText()), where
    // the user looks: the owner's problem banner, the detail's failure line.
    // Called at once, or later when the desktop's opener reports it; may be
    // left empty.
    using Failed = std::function<void(const QString& message)>;
    Failed failed{};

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
    // URL, or when the same meeting was joined less than RepeatPause ago.
    // A URL that could not be opened (refused, nothing to open it with, or
    // the opener reporting its failure later) goes to `failed`.
    void join(const CalendarEvent& event) const;
    // "会議の URL を開けませんでした。…"
    static QString joinFailedText();

    // The application's actions: joining hands the meeting to Nurrel
    // (MeetingJoin::openNurrel); a failed join goes to `failed`.
    static EventActions withNurrel(Failed failed = {});

    // Clears the clipboard, then puts the meeting URL on it as plain text.
    static void copyMeetingURL(const CalendarEvent& event);
};

} // namespace tessaly
