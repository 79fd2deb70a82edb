#include "google/CalendarEvent.h"

namespace tessaly {

QString CalendarEvent::googleEventID() const
{
    return id.mid(calendarID.size() + 1);
}

} // namespace tessaly
