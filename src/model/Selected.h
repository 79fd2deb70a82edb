/*
 * Holds its own copy of one event or one due item; callers tell which by the accessor that is not
 * null.
 */
#pragma once

#include "github/Deadline.h"
#include "google/CalendarEvent.h"

#include <variant>

namespace tessaly {

// What the detail panel shows: an event or a due item.
class Selected {
public:
    enum class Kind { Event, Deadline };

    Selected(CalendarEvent event) : m_item(std::move(event)) {}
    Selected(tessaly::Deadline deadline) : m_item(std::move(deadline)) {}

    Kind kind() const { return m_item.index() == 0 ? Kind::Event : Kind::Deadline; }
    // Points into this object: copy the event before the selection is replaced.
    const CalendarEvent* event() const { return std::get_if<CalendarEvent>(&m_item); }
    const tessaly::Deadline* deadline() const { return std::get_if<tessaly::Deadline>(&m_item); }

private:
    // kind() takes index 0 for the event, so the order matters.
    std::variant<CalendarEvent, tessaly::Deadline> m_item;
};

} // namespace tessaly
