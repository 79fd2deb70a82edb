#pragma once

#include "google/CalendarEvent.h"
#include "week/EventActions.h"

#include <QMenu>

namespace tessaly {

// The context menu of an event, wherever it is shown (rows, the week grid's
// blocks and chips). An event with a meeting URL gets two items, the join
// item titled by joinTitle() and "会議の URL をコピー"; any other event gets
// none, and then no menu is shown at all.
class EventMenu : public QMenu {
    Q_OBJECT
public:
    EventMenu(CalendarEvent event, EventActions actions, QWidget* parent = nullptr);

    const CalendarEvent& event() const { return m_event; }

    static QString copyTitle();
    // Whether the event's menu has items.
    static bool hasItems(const CalendarEvent& event) { return event.meetingURL.has_value(); }

    // Pops the event's menu up at a global position (it deletes itself once
    // closed); does nothing when the menu would be empty. Returns the menu,
    // or nullptr.
    static EventMenu* popup(const CalendarEvent& event, const EventActions& actions, const QPoint& globalPos,
                            QWidget* parent = nullptr);

private:
    CalendarEvent m_event;
    EventActions m_actions;
};

} // namespace tessaly
