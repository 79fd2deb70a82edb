// Events that are gone from Google while the user has them open: deleted
// (or moved to another week) on another device, found so by a week load or
// by Google's answer to a write.

#include "model/CalendarModel.h"

#include "google/GoogleError.h"

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

bool holds(const QList<CalendarEvent>& events, const QString& id)
{
    return std::any_of(events.cbegin(), events.cend(), [&](const CalendarEvent& e) { return e.id == id; });
}

} // namespace

bool CalendarModel::isEventGone(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GoogleError& e) {
        return e.kind() == GoogleError::Kind::EventGone;
    } catch (...) {
    }
    return false;
}

void CalendarModel::refuseGone()
{
    setProblem(problemFrom(std::make_exception_ptr(GoogleError::eventGone())));
}

void CalendarModel::holdGone(const QString& id)
{
    if (m_goneAsked == id)
        m_goneHeld = true;
}

void CalendarModel::noticeGone(const QList<CalendarEvent>& loaded, const DateInterval& range)
{
    // While a write of ours is at Google the answer may lie between its
    // before and after: the next load decides.
    if (m_writesRunning > 0)
        return;
    QList<CalendarEvent> open;
    if (m_selected && m_selected->event())
        open.append(*m_selected->event());
    if (m_draft && m_draft->original)
        open.append(*m_draft->original);
    const ShownCalendars read = shownCalendars();
    for (const CalendarEvent& event : open) {
        // Moves not yet done at Google show the event where Google does not
        // have it yet.
        const bool moving = (m_moveOrigin && m_moveOrigin->id == event.id)
            || (m_waitingMove && m_waitingMove->id() == event.id)
            || std::any_of(m_questions.cbegin(), m_questions.cend(),
                           [&](const PendingMove& m) { return m.id() == event.id; })
            || std::any_of(m_movesSent.cbegin(), m_movesSent.cend(),
                           [&](const PendingMove& m) { return m.id() == event.id; })
            || unsentMoveOrigin(event.id).has_value();
        const bool wasRead = std::any_of(read.shown.cbegin(), read.shown.cend(),
                                         [&](qsizetype i) { return read.all.at(i).id == event.calendarID; });
        if (!moving && wasRead && !m_written.contains(event.id) && liesIn(event, range) && !holds(loaded, event.id)
            && !m_gone.contains(event.id))
            forgetGone(event.id);
    }
}

void CalendarModel::forgetGone(QString id)
{
    QList<CalendarEvent> week = m_weekEvents;
    if (week.removeIf([&](const CalendarEvent& e) { return e.id == id; }) > 0)
        setWeekEvents(std::move(week));
    QList<CalendarEvent> today = m_todayEvents;
    if (today.removeIf([&](const CalendarEvent& e) { return e.id == id; }) > 0)
        setTodayEvents(std::move(today));
    QList<CalendarEvent> upcoming = m_upcomingEvents;
    if (upcoming.removeIf([&](const CalendarEvent& e) { return e.id == id; }) > 0)
        setUpcomingEvents(std::move(upcoming));
    if (m_searchResults) {
        QList<CalendarEvent> found = *m_searchResults;
        if (found.removeIf([&](const CalendarEvent& e) { return e.id == id; }) > 0)
            setSearchResults(std::move(found));
    }
    for (CachedWeek& cached : m_weekCache)
        cached.events.removeIf([&](const CalendarEvent& e) { return e.id == id; });
    m_answers.remove(id);

    // What waits on the event has nothing to go to.
    dropEditQuestion(id);
    if (m_confirmDelete && m_confirmDelete->id == id)
        setConfirmDelete(std::nullopt);

    if (!m_gone.contains(id)) {
        m_gone.insert(id);
        Q_EMIT goneChanged();
    }
    m_goneAsked = id;
    m_goneHeld = false;
    Q_EMIT eventGone(id);
    const bool held = std::exchange(m_goneHeld, false);
    m_goneAsked.reset();

    const bool drafted = m_draft && m_draft->original && m_draft->original->id == id;
    if (!held && !drafted && m_selected && m_selected->event() && m_selected->event()->id == id)
        setSelected(std::nullopt);
}

void CalendarModel::noteWritten(const QString& id)
{
    if (!id.isEmpty())
        m_written.insert(id);
}

void CalendarModel::reviveGone(const QList<CalendarEvent>& events)
{
    if (!m_written.isEmpty()) {
        for (const CalendarEvent& event : events)
            m_written.remove(event.id);
    }
    if (m_gone.isEmpty())
        return;
    bool revived = false;
    for (const CalendarEvent& event : events)
        revived = m_gone.remove(event.id) || revived;
    if (revived)
        Q_EMIT goneChanged();
}

} // namespace tessaly
