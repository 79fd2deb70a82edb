#pragma once

#include "design/Dormancy.h"
#include "week/EventActions.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace tessaly {

class CalendarModel;
class Clock;
class DeadlinesPlaceholder;
class EventEditor;
class GitHubModel;
class NextEventCard;
class TodayRest;

// The right-hand panel of the main window, 320 pixels wide. It shows one of
// three things, chosen afresh whenever the calendar model's draft or
// selection changes:
//  - Editing, while the model holds a draft: the event editor. Each editing
//    pass (draft id) gets a fresh editor; the same draft republished keeps
//    its editor and what was typed in it.
//  - Detail, while something is selected (and there is no draft): the
//    detail panel given with setDetailPanel().
//  - Overview otherwise: the next-event card, the rest of today and the due
//    items (the deadlines block given with setDeadlines(); until then a
//    placeholder while GitHub is not connected), scrolling.
// A draft always wins over a selection.
//
// When a page that has the keyboard focus goes (the detail closed, the
// editor left with Escape), the focus goes back to where the work was when
// the detail or the editor came (the week's event, a due row, the button
// that asked for it), if that can still take it; an editor that goes with
// its save hands it to the saved event's place (setSavedPlace()). Else it
// goes to the page shown now: to the overview's control that had it
// before, else the page's first control (FocusPlaces).
class RightPanel : public QWidget {
    Q_OBJECT
public:
    enum class State { Overview, Detail, Editing };
    Q_ENUM(State)

    // "Now" for the overview and the editor's month pickers is the model's clock.
    RightPanel(CalendarModel& model, GitHubModel& github, QWidget* parent = nullptr);

    State state() const { return m_state; }

    // The detail state's content (the detail panel, which follows the
    // model's selection itself); the right panel takes it over. Until one is
    // given the detail state is empty.
    void setDetailPanel(QWidget* panel);
    QWidget* detailPanel() const { return m_detail; }

    // What the overview's card and rows do beyond showing (joining
    // meetings).
    void setEventActions(EventActions actions);

    // The editor while editing, else null.
    EventEditor* editor() const;
    NextEventCard* nextEventCard() const { return m_card; }
    TodayRest* todayRest() const { return m_today; }
    // The due items: the placeholder until setDeadlines() gives the block
    // that replaces it.
    QWidget* deadlines() const { return m_deadlines; }
    DeadlinesPlaceholder* placeholder() const;
    // Puts `block` (the deadlines block of the GitHub screen, which follows
    // the sign-in itself) where the placeholder was; the panel takes it over.
    void setDeadlines(QWidget* block);

    // Kept hidden by its window: today's events and the GitHub phase are
    // only noted while dormant, and waking (before it is shown again)
    // follows what changed once. The draft and the selection are followed
    // throughout (the window shows the panel again for them). The deadlines
    // block has its own.
    void setDormant(bool dormant);

    // Where the focus goes when an editor goes with its save (the saved
    // event in the week); null or a place that cannot take it: as any page
    // that goes.
    void setSavedPlace(std::function<QWidget*()> place);

    static constexpr int panelWidth = 320;

Q_SIGNALS:
    void stateChanged();

private:
    QWidget* buildOverview();
    void choose();
    // Where the focus goes when what has it in the panel goes.
    QWidget* nextPlace() const;
    void showTodayEvents();
    void showGitHubPhase();

    CalendarModel& m_model;
    GitHubModel& m_github;
    const Clock& m_clock;
    State m_state = State::Overview;

    QStackedWidget* m_pages;
    QWidget* m_editorPage;
    QWidget* m_detailPage;
    QWidget* m_overview = nullptr;
    QPointer<EventEditor> m_editor;
    QPointer<QWidget> m_origin; // where the focus was when the detail or the editor came
    bool m_saved = false;       // the editor going now went with its save
    std::function<QWidget*()> m_savedPlace;
    QPointer<QWidget> m_detail;
    NextEventCard* m_card = nullptr;
    TodayRest* m_today = nullptr;
    QVBoxLayout* m_deadlinesBox = nullptr;
    QPointer<QWidget> m_deadlines;
    Dormancy m_dormancy;
};

} // namespace tessaly
