#pragma once

#include "core/Clock.h"
#include "week/EventActions.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tessaly {

class BusyIndicator;
class CalendarModel;
class EventListRow;
class GitHubModel;
class IconButton;
class NextEventCard;
class ProblemBanner;

// The main window's narrow mode: today's date, a loading indicator and the
// way back to the normal window (Ctrl+Shift+M) in a 48-pixel header; the
// calendar problem, if any; then, scrolling, the next event, today's events
// (ended ones dimmed, re-judged at every minute) and the due items (or the
// hint to connect GitHub). Sizes and the minimum size belong to the window
// (WidgetWindowFrame).
class MiniView : public QWidget {
    Q_OBJECT
public:
    // The due list of GitHub (the issue views' compact list), shown while
    // GitHub is ready; without it only the heading shows.
    using DuesFactory = std::function<QWidget*(GitHubModel&)>;

    // "Now" is the model's clock.
    MiniView(CalendarModel& model, GitHubModel& github, QWidget* parent = nullptr);

    void setDuesFactory(DuesFactory factory);
    // What the rows and the card do beyond showing (joining meetings).
    void setEventActions(EventActions actions);

    QString dateText() const;
    IconButton* backButton() const { return m_back; }
    BusyIndicator* loadingIndicator() const { return m_loading; }
    ProblemBanner* problemBanner() const;
    NextEventCard* nextEventCard() const { return m_card; }
    QList<EventListRow*> rows() const { return m_rows; }
    // The due part: the placeholder or the heading and list.
    QWidget* deadlines() const { return m_deadlines; }

    // Whether a row of today's list is drawn dimmed at `now`.
    static bool isOver(const CalendarEvent& event, const QDateTime& now);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHeader();
    void updateProblem();
    void rebuildToday();
    void redimRows();
    void rebuildDeadlines();
    void scheduleMinute();

    CalendarModel& m_model;
    GitHubModel& m_github;
    const Clock& m_clock;
    DuesFactory m_duesFactory;
    EventActions m_actions;

    QLabel* m_date;
    BusyIndicator* m_loading;
    IconButton* m_back;
    QVBoxLayout* m_column;
    QPointer<ProblemBanner> m_banner;
    NextEventCard* m_card;
    QVBoxLayout* m_todayList;
    QList<EventListRow*> m_rows;
    QVBoxLayout* m_deadlinesBox;
    QPointer<QWidget> m_deadlines;
    QTimer m_minute;
};

} // namespace tessaly
