#include "google/CalendarEvent.h"

#include "google/RawEvent.h"

namespace tessaly {

QString CalendarEvent::googleEventID() const
{
    return id.mid(calendarID.size() + 1);
}

QString CalendarEvent::editableNotes() const
{
    if (rawNotes)
        return RawEvent::editableText(rawNotes);
    return notes.value_or(QString());
}

} // namespace tessaly
