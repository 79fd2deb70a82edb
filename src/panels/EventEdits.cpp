#include "panels/EventEdits.h"

#include "google/EventDraft.h"
#include "google/RawEvent.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace tessaly {

EventCopies EventCopies::of(const CalendarEvent& event)
{
    EventCopies copies;
    copies.title = EventEdits::baselineTitle(event);
    copies.isAllDay = event.isAllDay;
    copies.start = event.start;
    copies.end = EventEdits::baselineEnd(event);
    copies.location = event.location.value_or(QString());
    copies.notes = event.editableNotes();
    copies.reminderMinutes = event.reminders.minutes();
    return copies;
}

QString EventEdits::baselineTitle(const CalendarEvent& event)
{
    return event.title == CalendarEvent::untitled ? QString() : event.title;
}

QDateTime EventEdits::baselineEnd(const CalendarEvent& event)
{
    // The draft of an event holds exactly this end.
    return EventDraft(event).end;
}

bool EventEdits::unchanged(Field field, const CalendarEvent& event, const EventCopies& copies)
{
    switch (field) {
    case Field::Title:
        return copies.title == baselineTitle(event);
    case Field::Location:
        return copies.location == event.location.value_or(QString());
    case Field::Time:
        return copies.isAllDay == event.isAllDay && copies.start == event.start
            && copies.end == baselineEnd(event);
    case Field::Reminders:
        return copies.reminderMinutes == event.reminders.minutes();
    case Field::Notes:
        return copies.notes == event.editableNotes();
    }
    return true;
}

std::optional<EventEdits::Edit> EventEdits::edit(Field field, const CalendarEvent& event, const EventCopies& copies)
{
    if (unchanged(field, event, copies))
        return std::nullopt;
    switch (field) {
    case Field::Title:
        return Edit{{{u"summary"_s, copies.title}}, true};
    case Field::Location:
        return Edit{{{u"location"_s, copies.location}}, true};
    case Field::Time: {
        EventDraft draft(event);
        draft.isAllDay = copies.isAllDay;
        draft.start = copies.start;
        draft.end = copies.end;
        const QJsonObject full = draft.body();
        return Edit{{{u"start"_s, full.value(u"start"_s)}, {u"end"_s, full.value(u"end"_s)}}, true};
    }
    case Field::Reminders:
        return Edit{{{u"reminders"_s, event.reminders.body(copies.reminderMinutes)}}, false};
    case Field::Notes: {
        QJsonObject body{{u"description"_s, copies.notes}};
        if (!event.meetingURL && copies.location.isEmpty()) {
            if (const auto link = zoomLink(copies.notes))
                body.insert(u"location"_s, *link);
        }
        return Edit{body, false};
    }
    }
    return std::nullopt;
}

std::optional<QString> EventEdits::zoomLink(const QString& notes)
{
    return RawEvent::firstZoomLink(notes);
}

bool EventEdits::offersReminders(const CalendarEvent& event, bool copyAllDay)
{
    return !copyAllDay && !event.isAllDay && event.start.secsTo(event.end) < 86400;
}

QString EventEdits::meetingHeading(const CalendarEvent& event)
{
    if (!event.meetingURL || RawEvent::isZoomHost(event.meetingURL->host()))
        return u"Zoom"_s;
    return u"会議"_s;
}

} // namespace tessaly
