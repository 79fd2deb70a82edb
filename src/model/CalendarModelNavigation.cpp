// Moving the shown week, the week grid's day query, the calendars the user
// may write to, and search.

#include "model/CalendarModel.h"

#include "core/Detach.h"
#include "core/Gather.h"
#include "core/LinkedCancel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

void CalendarModel::move(int weeks)
{
    // Whole weeks at the same clock time, across daylight-saving changes too.
    const QDateTime moved = m_anchor.addDays(7 * qint64(weeks));
    if (moved.isValid())
        setAnchor(moved);
    detach(reload(false, false));
}

void CalendarModel::goToday()
{
    setAnchor(startOfToday());
    detach(reload(false, false));
}

void CalendarModel::go(const QDateTime& date)
{
    const QDateTime day = date.toLocalTime().date().startOfDay();
    if (day.isValid())
        setAnchor(day);
    detach(reload(false, false));
}

QList<CalendarEvent> CalendarModel::events(const QDateTime& day) const
{
    // As instants: comparing date-times of different zones converts through
    // the C library's local time on every comparison, which the week grid
    // pays seven times a week's events on every step.
    const qint64 from = day.toMSecsSinceEpoch();
    const qint64 to = day.toLocalTime().addDays(1).toMSecsSinceEpoch();
    QList<CalendarEvent> on;
    std::copy_if(m_weekEvents.cbegin(), m_weekEvents.cend(), std::back_inserter(on), [&](const CalendarEvent& e) {
        return e.start.toMSecsSinceEpoch() < to && e.end.toMSecsSinceEpoch() > from;
    });
    return on;
}

QList<CalendarInfo> CalendarModel::writableCalendars() const
{
    QList<CalendarInfo> writable;
    std::copy_if(m_calendars.cbegin(), m_calendars.cend(), std::back_inserter(writable), [](const CalendarInfo& c) {
        return c.accessRole == u"owner"_s || c.accessRole == u"writer"_s;
    });
    std::stable_sort(writable.begin(), writable.end(), [](const CalendarInfo& a, const CalendarInfo& b) {
        const bool aPrimary = a.primary.value_or(false);
        const bool bPrimary = b.primary.value_or(false);
        if (aPrimary != bPrimary)
            return aPrimary;
        return a.shownName() < b.shownName();
    });
    return writable;
}

void CalendarModel::search(const QString& text)
{
    if (m_searchTask)
        m_searchTask->cancel();
    const QString query = text.trimmed();
    if (query.isEmpty() || !m_auth) {
        m_searchTask.reset();
        setSearchResults(std::nullopt);
        setSearching(false);
        return;
    }
    setSearching(true);
    const CancelFlag task;
    m_searchTask = task;
    detach(runSearch(query, task));
}

QCoro::Task<> CalendarModel::runSearch(QString query, CancelFlag task)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    try {
        // Typing goes on: only the last text of a quick series is searched.
        co_await m_clock.sleep(SearchPause, task);
    } catch (const Cancelled&) {
        co_return;
    }
    if (!self || task.isCancelled() || !isCurrent(session))
        co_return;

    const QDateTime now = m_clock.now();
    const QDateTime from = now.addYears(-1);
    const QDateTime to = now.addYears(1);
    const LinkedCancel stop({session, task});
    const GoogleCalendarAPI api = this->api().withCancel(stop.flag());
    // (Named apart from the co_await: GCC 12 mishandles temporaries with
    // destructors across a suspension.)
    const ShownCalendars calendars = shownCalendars();
    const auto search = [api, all = calendars.all, from, to, query](qsizetype index) {
        return api.events(all.at(index), from, to, query);
    };
    auto gathering = gatherEach<CalendarEvent>(calendars.shown, CalendarsAtOnce, search, GatherMode::WaitForAll);
    Gathered<CalendarEvent> found = co_await std::move(gathering);
    if (!self || task.isCancelled() || !isCurrent(session))
        co_return;

    // Some calendars answering is enough; the failure is shown only when
    // nothing came back.
    if (found.values.isEmpty() && found.firstError)
        setProblem(problemFrom(found.firstError));
    sortEvents(found.values);
    reviveGone(found.values);
    setSearchResults(std::move(found.values));
    setSearching(false);
}

} // namespace tessaly
