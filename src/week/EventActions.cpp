#include "week/EventActions.h"

#include "meetings/MeetingJoin.h"
#include "platform/UrlOpener.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessaly {

void EventActions::join(const CalendarEvent& event) const
{
    if (!event.meetingURL)
        return;
    UrlOpener::open(*event.meetingURL);
    if (handOff)
        handOff(event.title, event.start, event.end);
}

EventActions EventActions::withNurrel()
{
    EventActions actions;
    actions.handOff = &MeetingJoin::openNurrel;
    return actions;
}

void EventActions::copyMeetingURL(const CalendarEvent& event)
{
    if (!event.meetingURL)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(event.meetingURL->toString(QUrl::FullyEncoded));
}

} // namespace tessaly
