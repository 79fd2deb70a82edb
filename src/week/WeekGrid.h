#pragma once

#include "design/Dormancy.h"
#include "google/CalendarEvent.h"
#include "issues/views/DueChipActions.h"
#include "week/EventActions.h"
#include "week/WeekKeys.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QScrollArea;

class QKeyEvent;

namespace tessaly {

class AllDayBand;
class CalendarModel;
class DueBand;
class GitHubModel;
class HourArea;
class WeekHeader;

// The calendar tab's week table. From top to bottom: the row of day titles
// (WeekHeader), the band of GitHub items due that week (DueBand, only while
// GitHub is connected and something falls due), the band of all-day and
// 24-hour events (AllDayBand, only when there are such events), and the
// hour area (HourArea) in a vertical scroll area.
//
// Everything shown comes from the two models and every change is a call on
// CalendarModel: a click selects (CalendarModel::setSelected), a double
// click or a drag on empty space opens a new event (newEvent), dragging a
// block or an all-day chip moves its event (move), a click on a day title
// shows that day's week (go), and a click on empty space clears the
// selection unless an event draft is open.
//
// The column width comes from the scroll area's viewport:
// max((viewport width - 56) / 7, 40); the header and the bands use the
// same, so every cell lines up with its day column. Each time the grid comes
// on screen the hour area is scrolled so that 7:00 is at the top; a change
// of week while it stays on screen keeps the scroll position. At the start
// of every minute the current time is taken from the calendar model's clock
// (the current-time line, which events are past, and, after midnight,
// today's title and due items).
//
// The keyboard: the day titles are one Tab stop, and the week's events (the
// all-day chips and the timed blocks together) are another, with one
// keyboard place among them (WeekKeys): Tab reaches the band or the area
// that holds it, the arrows move it and select its event as they go (← and
// → to the nearest day's event nearest in time, ↑ and ↓ through the day),
// and Space or Return does what a click does. A click on an event puts the
// place there and leaves the focus on it. Without a place, the keyboard
// starts at the selected event, else at today's first, else at the week's
// first. The keys the window binds (Ctrl+← and Ctrl+→ for the weeks,
// Alt+arrows to move the selected event, Delete) stay the window's.
class WeekGrid : public QWidget {
    Q_OBJECT
public:
    WeekGrid(CalendarModel& model, GitHubModel& github, QWidget* parent = nullptr);
    ~WeekGrid() override;

    // What the menus of blocks and chips do besides opening and copying a
    // meeting link (the hand-off of a joined meeting). Empty by default.
    void setEventActions(EventActions actions);
    // What the due chips' menus do. By default the due-date editor and the
    // due writes go to the GitHub model; the hand-off to the sibling editor
    // is left out (shown disabled).
    void setDueChipActions(DueChipActions actions);
    // Eases hover widening unless off (the desktop's reduce-motion setting).
    void setReduceMotion(bool on);

    // Whether a day's title is red: a Sunday, or a day with an event of a
    // holiday calendar (an id containing "#holiday@") among `events`.
    static bool isRedDay(const QDateTime& day, const QList<CalendarEvent>& events);
    bool isRedDay(const QDateTime& day) const;
    // Whether an event goes to the day columns (timed and shorter than 24
    // hours) rather than to the all-day band.
    static bool isTimed(const CalendarEvent& event);
    // The title of the first event of a holiday calendar among `events`
    // (the day's holiday), or "".
    static QString holidayName(const QList<CalendarEvent>& events);

    // The width of one day column now.
    qreal columnWidth() const;

    // Takes the current time from the model's clock again: the per-minute
    // tick, also for after the clock jumped.
    void refreshNow();

    // Kept hidden by its window: the models' changes are only noted while
    // dormant, and waking (before it is shown again) follows them at once.
    void setDormant(bool dormant);

    WeekHeader* header() const { return m_header; }
    DueBand* dueBand() const { return m_dueBand; }
    AllDayBand* allDayBand() const { return m_allDayBand; }
    HourArea* hourArea() const { return m_hours; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The keyboard's place among the week's events, none before the
    // keyboard or a click reached one (or after it went).
    const std::optional<WeekKeys::Place>& keyPlace() const { return m_keyPlace; }
    // The widget that takes the week's keyboard (the work goes on in the
    // week): the events' stop with the keyboard on its place, or where the
    // keys start; the day titles in a week without events.
    QWidget* keyboardPlace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshWeek();
    void refreshDues();
    void githubChanged();
    void refreshSelection();
    void refreshDraft();
    void refreshColumnWidth();
    void scrollToMorning();
    void scheduleTick();
    bool isToday(const QDateTime& day) const;
    std::optional<QString> selectedID() const;
    void deselect();

    // The keyboard among the events.
    void refreshKeys();
    void setKeyPlace(std::optional<WeekKeys::Place> place);
    // Where the keyboard starts: the selected event, else the first of
    // `day` (today's when none is given), else the week's first.
    std::optional<WeekKeys::Place> entryPlace(std::optional<int> day = std::nullopt) const;
    bool keyPressed(RovingFocus::Key key);
    static bool actsOnEvent(const QKeyEvent& key);
    void selectKeyPlace();
    void keyToSaved(const QString& id);
    void keyTo(const WeekKeys::Place& place);
    void clickedAt(const WeekKeys::Place& place);
    QWidget* keyOwner(const WeekKeys::Place& place) const;
    QRect keyRect(const WeekKeys::Place& place) const;
    std::optional<CalendarEvent> eventAt(const WeekKeys::Place& place) const;

    CalendarModel& m_model;
    GitHubModel& m_github;
    EventActions m_eventActions;

    WeekHeader* m_header = nullptr;
    DueBand* m_dueBand = nullptr;
    AllDayBand* m_allDayBand = nullptr;
    QScrollArea* m_scroll = nullptr;
    HourArea* m_hours = nullptr;

    WeekKeys m_keys;
    std::optional<WeekKeys::Place> m_keyPlace;
    int m_keyDay = -1; // the day the keyboard was last on, in the week

    QTimer m_minute;
    QDate m_today;
    QDateTime m_shownWeek; // the first day of the week last shown
    bool m_scrollPending = false;
    // What the due band was last given for: the week's days and today,
    // none after the GitHub model has changed.
    std::optional<std::pair<QList<QDateTime>, QDate>> m_duesFor;
    Dormancy m_dormancy;
};

} // namespace tessaly
