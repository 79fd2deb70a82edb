#pragma once

#include "google/CalendarEvent.h"
#include "week/EventActions.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace tessaly {

class Clock;
class SectionLabel;
class WrapLabel;

// The rest of today below the next-event card: today's all-day events under
// "今日（終日）" (only when there are any), then under "今日のこのあと" the timed
// events still to come except the first one (the card shows that), or
// "ほかにはありません". An event in progress counts as still to come; one that
// has ended is not shown. The list looks again at the start of every minute,
// so ended events drop out without a reload.
class TodayRest : public QWidget {
    Q_OBJECT
public:
    // `events`: today's events in the model's order (by start). `clock`
    // gives "now" and must outlive the list.
    TodayRest(QList<CalendarEvent> events, const Clock& clock, EventActions actions = {},
              QWidget* parent = nullptr);

    const QList<CalendarEvent>& events() const { return m_events; }
    void setEvents(QList<CalendarEvent> events);
    // What the rows do beyond showing (joining meetings); rows are made
    // afresh with them.
    void setActions(EventActions actions);

    // Looks at the clock again and rebuilds the rows when they changed.
    void refresh();

    struct Split {
        QList<CalendarEvent> allDay; // every all-day event, in order
        QList<CalendarEvent> later;  // the timed events not yet over, without the first
        bool operator==(const Split&) const = default;
    };
    static Split split(const QList<CalendarEvent>& events, const QDateTime& now);

    // What is shown now.
    const Split& shown() const { return m_shown; }

    // Only its width counts: its rows would report the height of titles
    // wrapped at a few characters' width, which would make a scrolling
    // container taller than its content. The height follows the width.
    QSize minimumSizeHint() const override;

    static QString allDayHeading();
    static QString laterHeading();
    static QString noneText();

private:
    void rebuild();
    void scheduleNextMinute(const QDateTime& now);

    QList<CalendarEvent> m_events;
    const Clock& m_clock;
    EventActions m_actions;
    std::optional<Split> m_built;
    Split m_shown;
    QTimer m_minute;
    QVBoxLayout* m_column;
};

} // namespace tessaly
