#pragma once

#include "core/DateInterval.h"
#include "google/CalendarEvent.h"

#include <QString>

namespace tessaly {

// A move waiting for the answer whether to tell the guests.
struct PendingMove {
    CalendarEvent event;   // already at its new times
    DateInterval original; // the start and end it had before the move

    QString id() const { return event.id; }
    bool operator==(const PendingMove&) const = default;
};

} // namespace tessaly
