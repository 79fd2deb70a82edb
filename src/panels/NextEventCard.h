#pragma once

#include "google/CalendarEvent.h"
#include "week/EventActions.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace tessaly {

class Clock;
class LineLabel;
class WrapLabel;

// The card of the event that runs now or comes next today: a countdown
// headline ("次の予定・あと5分", "いま・あと50分で終わる"), the title, the time
// and place, and a join button when the event has a meeting URL. Without
// such an event it only says "今日のこのあとの予定はありません".
//
// The card keeps itself current: it looks again at the start of every
// minute (and whenever its events change), so the countdown moves on, the
// headline switches at the start and the next event takes over at the end.
class NextEventCard : public QWidget {
    Q_OBJECT
public:
    // `events`: today's events in the model's order (by start). `clock`
    // gives "now" and must outlive the card.
    NextEventCard(QList<CalendarEvent> events, const Clock& clock, EventActions actions = {},
                  QWidget* parent = nullptr);

    const QList<CalendarEvent>& events() const { return m_events; }
    void setEvents(QList<CalendarEvent> events);
    // What the join button does beyond opening the meeting (the hand-off).
    void setActions(EventActions actions) { m_actions = std::move(actions); }

    // Looks at the clock again and redraws (the minute timer calls it).
    void refresh();

    // The event shown, if any.
    const std::optional<CalendarEvent>& shown() const { return m_shown; }

    // The texts as shown (empty when not shown).
    QString headline() const;
    QString title() const;
    QString timeLine() const;
    // The join button while the shown event has a meeting URL, else nullptr.
    QPushButton* joinButton() const;

    // The first event of `events` that is not all-day and ends after `now`
    // (one in progress counts).
    static std::optional<CalendarEvent> pick(const QList<CalendarEvent>& events, const QDateTime& now);
    // "次の予定・あと…" before the start, "いま・あと…で終わる" from the start
    // on; minutes are rounded up.
    static QString headlineText(const CalendarEvent& event, const QDateTime& now);
    // The time range, then "・" and the place when there is one.
    static QString timeLineText(const CalendarEvent& event);

    static QString emptyText();

    static constexpr qreal cornerRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void present(const std::optional<CalendarEvent>& event, const QDateTime& now);
    void scheduleNextMinute(const QDateTime& now);

    QList<CalendarEvent> m_events;
    const Clock& m_clock;
    EventActions m_actions;
    std::optional<CalendarEvent> m_shown;
    QTimer m_minute;

    WrapLabel* m_empty;
    WrapLabel* m_headline;
    WrapLabel* m_title;
    LineLabel* m_timeLine;
    QWidget* m_joinRow;
    QPushButton* m_join;
};

} // namespace tessaly
