// The reading side of the calendar model: the shown week, the week cache,
// today's and the upcoming lists, the weeks around, and the benchmark.

#include "model/CalendarModel.h"

#include "core/Detach.h"
#include "core/Gather.h"
#include "core/LinkedCancel.h"
#include "core/ScalarOrder.h"
#include "google/GoogleError.h"
#include "core/Perf.h"

#include <QTimer>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qint64 msecs(std::chrono::seconds s)
{
    return std::chrono::milliseconds(s).count();
}

bool isNotSignedIn(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GoogleError& e) {
        return e.kind() == GoogleError::Kind::NotSignedIn;
    } catch (...) {
    }
    return false;
}

// A pause of the benchmark: cut short only when the model goes.
QCoro::Task<> pause(Clock& clock, std::chrono::milliseconds duration, CancelFlag alive)
{
    try {
        co_await clock.sleep(duration, alive);
    } catch (const Cancelled&) {
    }
}

std::optional<QString> primaryId(const QList<CalendarInfo>& calendars)
{
    for (const CalendarInfo& c : calendars) {
        if (c.primary.value_or(false))
            return c.id;
    }
    return std::nullopt;
}

} // namespace

bool CalendarModel::eventLess(const CalendarEvent& a, const CalendarEvent& b)
{
    if (a.isAllDay != b.isAllDay)
        return a.isAllDay;
    if (a.start != b.start)
        return a.start < b.start;
    return compareOrdinal(a.title, b.title) < 0;
}

void CalendarModel::sortEvents(QList<CalendarEvent>& events)
{
    std::stable_sort(events.begin(), events.end(), eventLess);
}

bool CalendarModel::liesIn(const CalendarEvent& event, const DateInterval& range)
{
    // Google lists what overlaps the range, and an event without length
    // where it starts.
    if (event.start >= range.end)
        return false;
    return event.end > range.start || (event.end == event.start && event.start >= range.start);
}

// Weeks -------------------------------------------------------------------------

QDate CalendarModel::weekStartDate(const QDate& day) const
{
    // Qt counts Monday = 1 ... Sunday = 7; weekStart counts Sunday = 1 ... Saturday = 7.
    const int weekday = day.dayOfWeek() % 7 + 1;
    const int back = ((weekday - m_weekStart) % 7 + 7) % 7;
    return day.addDays(-back);
}

DateInterval CalendarModel::weekRange() const
{
    const QDate first = weekStartDate(m_anchor.toLocalTime().date());
    DateInterval range{first.startOfDay(), first.addDays(7).startOfDay()};
    if (!range.start.isValid() || !range.end.isValid())
        return {m_anchor, m_anchor.addSecs(7 * 24 * 60 * 60)};
    return range;
}

QList<QDateTime> CalendarModel::weekDays() const
{
    const QDate first = weekStartDate(m_anchor.toLocalTime().date());
    QList<QDateTime> days;
    for (int i = 0; i < 7; ++i) {
        const QDateTime day = first.addDays(i).startOfDay();
        if (day.isValid())
            days.append(day);
    }
    return days;
}

bool CalendarModel::inWeek(const QDateTime& date) const
{
    return weekRange().contains(date);
}

// Loading -------------------------------------------------------------------------

QCoro::Task<QList<CalendarEvent>> CalendarModel::fetch(GoogleCalendarAPI api, ShownCalendars calendars,
                                                      QDateTime from, QDateTime to)
{
    if (calendars.shown.isEmpty())
        co_return QList<CalendarEvent>();
    // One flag for the requests of this fetch: the first failure stops the rest.
    const LinkedCancel group({api.options().cancel});
    const GoogleCalendarAPI member = api.withCancel(group.flag());
    // A few calendars at a time: a list of thousands of selected calendars
    // holds a few requests, not thousands. (Named apart from the co_await:
    // GCC 12 mishandles temporaries with destructors across a suspension.)
    const auto eventsOf = [member, all = calendars.all, from, to](qsizetype index) {
        return member.events(all.at(index), from, to);
    };
    auto gathering = gatherEach<CalendarEvent>(std::move(calendars.shown), CalendarsAtOnce, eventsOf,
                                               GatherMode::StopAtFirstError);
    Gathered<CalendarEvent> gathered = co_await std::move(gathering);
    if (gathered.firstError) {
        group.cancel();
        std::rethrow_exception(gathered.firstError);
    }
    sortEvents(gathered.values);
    co_return std::move(gathered.values);
}

QCoro::Task<QList<CalendarEvent>> CalendarModel::fetchCurrent(GoogleCalendarAPI api, QDateTime from, QDateTime to)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag cancel = api.options().cancel;
    for (;;) {
        const quint64 writes = m_writesEnded;
        QList<CalendarEvent> events = co_await fetch(api, shownCalendars(), from, to);
        if (!self)
            throw Cancelled();
        cancel.check();
        // Google may have answered from before a write that ended meanwhile
        // (a deleted event, a moved one at its old time): ask again.
        if (m_writesEnded == writes)
            co_return events;
    }
}

void CalendarModel::publishWeek(QList<CalendarEvent> events, const DateInterval& range)
{
    reviveGone(events);
    if (layMovesOver(events, range))
        sortEvents(events);
    setWeekEvents(std::move(events));
}

QCoro::Task<> CalendarModel::reload(bool refreshCalendars, bool force)
{
    if (!m_auth || m_phase != Phase::Ready)
        co_return;
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    const GoogleCalendarAPI api = this->api();
    // This load is for this week, wherever the user goes meanwhile.
    const DateInterval range = weekRange();
    if (force || refreshCalendars)
        m_weekCache.clear();

    if (const auto found = m_weekCache.constFind(cacheKey(range.start)); found != m_weekCache.constEnd()) {
        // A copy: observers of the week may reload (and empty the cache) at once.
        const CachedWeek cached = *found;
        publishWeek(cached.events, range);
        if (cached.loadedAt.msecsTo(m_clock.now()) < msecs(WeekFreshness)) {
            co_await loadToday(api, range, false);
            if (!self || !isCurrent(session))
                co_return;
            loadUpcoming(api, false);
            prefetch(range, api);
            co_return;
        }
    }

    // One load of a week at a time: a reload that asks for nothing more than
    // the one on its way (the first activation during the first load, say)
    // waits for it instead of asking Google again.
    const qint64 key = cacheKey(range.start);
    if (!force && !refreshCalendars) {
        const auto running = m_weekLoads.constFind(key);
        if (running != m_weekLoads.cend() && running->isRunning()) {
            const SharedTask<void> load = *running;
            co_await load.result();
            co_return;
        }
    }
    const SharedTask<void> load(loadWeek(range, refreshCalendars, force));
    m_weekLoads.insert(key, load);
    co_await load.result();
    if (!self)
        co_return;
    if (const auto done = m_weekLoads.find(key); done != m_weekLoads.end() && !done->isRunning())
        m_weekLoads.erase(done);
}

QCoro::Task<> CalendarModel::loadWeek(DateInterval range, bool refreshCalendars, bool force)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    const GoogleCalendarAPI api = this->api();
    setLoading(true);
    const double t0 = Perf::now();
    std::exception_ptr failure;
    try {
        if (m_calendars.isEmpty() || refreshCalendars) {
            const double t1 = Perf::now();
            // One list on its way at a time: the loads that want it while
            // it comes (week steps before any list is known) wait for it.
            if (refreshCalendars || !m_calendarList.isRunning())
                m_calendarList = SharedTask<QList<CalendarInfo>>(api.calendars());
            QList<CalendarInfo> list = co_await m_calendarList.result();
            if (!self)
                co_return;
            session.check();
            const std::optional<QString> account = primaryId(list);
            setCalendars(std::move(list));
            setAccount(account);
            Perf::log(u"google.calendarList"_s, t1);
        }
        QList<CalendarEvent> events = co_await fetchCurrent(api, range.start, range.end);
        if (!self)
            co_return;
        session.check();
        cacheWeek(range.start, events);
        if (weekRange() != range) {
            // The user has moved on: the week waits in the cache.
            setLoading(false);
            co_return;
        }
        Perf::log(u"google.week total(%1 calendars, parallel)"_s.arg(shownCalendars().shown.size()), t0);
        const double t2 = Perf::now();
        const qsizetype count = events.size();
        const QList<CalendarEvent> loaded = events;
        publishWeek(std::move(events), range);
        Perf::logRender(u"render.week(%1 events)"_s.arg(count), t2);
        // An event the user has open that Google no longer lists here is gone.
        noticeGone(loaded, range);

        co_await loadToday(api, range, force);
        if (!self)
            co_return;
        session.check();
        setProblem(std::nullopt);
        m_lastLoaded = m_clock.now();
        loadUpcoming(api, force);
        prefetch(range, api);
        setLoading(false);
        co_return;
    } catch (const Cancelled&) {
        // Disconnected, or connected anew: this load has nothing to say.
        if (self)
            setLoading(false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!isCurrent(session)) {
        setLoading(false);
        co_return;
    }
    if (isNotSignedIn(failure))
        disconnect();
    setProblem(problemFrom(failure));
    setLoading(false);
}

QCoro::Task<> CalendarModel::loadToday(GoogleCalendarAPI api, DateInterval range, bool force)
{
    const QDateTime now = m_clock.now();
    const QDate day = now.toLocalTime().date();
    const QDateTime todayStart = day.startOfDay();
    const QDateTime todayEnd = day.addDays(1).startOfDay();

    if (range.contains(todayStart)) {
        // Today is in the week just published: no request.
        QList<CalendarEvent> today;
        std::copy_if(m_weekEvents.cbegin(), m_weekEvents.cend(), std::back_inserter(today),
                     [&](const CalendarEvent& e) { return e.start < todayEnd && e.end > todayStart; });
        setTodayEvents(std::move(today));
        m_todayLoadedAt = now;
        co_return;
    }
    if (!force && m_todayLoadedAt && m_todayLoadedAt->msecsTo(now) <= msecs(ListFreshness))
        co_return;

    QPointer<CalendarModel> self(this);
    const CancelFlag session = api.options().cancel;
    QList<CalendarEvent> events;
    try {
        events = co_await fetchCurrent(api, todayStart, todayEnd);
    } catch (...) {
        // Today's list keeps what it had; the week is what matters.
        co_return;
    }
    if (!self || !isCurrent(session))
        co_return;
    if (layMovesOver(events, {todayStart, todayEnd}))
        sortEvents(events);
    setTodayEvents(std::move(events));
    m_todayLoadedAt = m_clock.now();
}

void CalendarModel::loadUpcoming(GoogleCalendarAPI api, bool force)
{
    const QDateTime now = m_clock.now();
    if (!force && m_upcomingLoadedAt && m_upcomingLoadedAt->msecsTo(now) <= msecs(ListFreshness))
        return;
    m_upcomingLoadedAt = now;
    if (m_upcomingTask)
        m_upcomingTask->cancel();
    const CancelFlag task;
    m_upcomingTask = task;
    detach(upcomingLoad(std::move(api), task));
}

QCoro::Task<> CalendarModel::upcomingLoad(GoogleCalendarAPI api, CancelFlag task)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag session = api.options().cancel;
    const QDateTime start = m_clock.now();
    const QDateTime end = start.addDays(UpcomingDays);
    if (!end.isValid())
        co_return;
    // Its requests stop with the session and when a newer load replaces it.
    const LinkedCancel stop({session, task});
    QList<CalendarEvent> events;
    bool failed = false;
    try {
        events = co_await fetchCurrent(api.withCancel(stop.flag()), start, end);
    } catch (...) {
        failed = true;
    }
    if (!self || task.isCancelled() || !isCurrent(session))
        co_return;
    if (failed) {
        m_upcomingLoadedAt.reset(); // the next reload asks again
        co_return;
    }
    if (layMovesOver(events, {start, end}))
        sortEvents(events);
    setUpcomingEvents(std::move(events));
}

void CalendarModel::prefetch(DateInterval range, GoogleCalendarAPI api)
{
    for (const int offset : {-1, 1}) {
        const QDate first = range.start.toLocalTime().date().addDays(7 * offset);
        const QDateTime start = first.startOfDay();
        const QDateTime end = first.addDays(7).startOfDay();
        // A week cached, or on its way (a load of it, another prefetch), is not asked for again.
        const qint64 key = cacheKey(start);
        const auto loading = m_weekLoads.constFind(key);
        if (!start.isValid() || !end.isValid() || m_weekCache.contains(key) || m_prefetching.contains(key)
            || (loading != m_weekLoads.cend() && loading->isRunning()))
            continue;
        m_prefetching.insert(key);
        detach(prefetchWeek(api, start, end));
    }
}

QCoro::Task<> CalendarModel::prefetchWeek(GoogleCalendarAPI api, QDateTime start, QDateTime end)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag session = api.options().cancel;
    QList<CalendarEvent> events;
    bool fetched = true;
    try {
        events = co_await fetchCurrent(api, start, end);
    } catch (...) {
        fetched = false;
    }
    if (!self || !isCurrent(session))
        co_return;
    m_prefetching.remove(cacheKey(start));
    if (fetched)
        cacheWeek(start, std::move(events));
}

void CalendarModel::cacheWeek(const QDateTime& start, QList<CalendarEvent> events)
{
    m_weekCache.insert(cacheKey(start), {std::move(events), m_clock.now()});
    // The shown week and two on each side; a day's margin for a change of
    // daylight saving time between them.
    constexpr qint64 nearMs = (2 * 7 + 1) * 24 * 3600 * qint64(1000);
    const qint64 shown = cacheKey(weekRange().start);
    m_weekCache.removeIf([&](const auto& cached) { return std::abs(cached.key() - shown) > nearMs; });
}

QCoro::Task<> CalendarModel::runBench()
{
    QPointer<CalendarModel> self(this);
    Clock& clock = m_clock;
    co_await pause(clock, std::chrono::seconds(6), m_alive);
    for (const int offset : {1, 1, 1, -1, -1, -1}) {
        if (!self)
            co_return;
        const double t = Perf::now();
        setAnchor(m_anchor.addDays(7 * offset));
        co_await reload(false, false);
        if (!self)
            co_return;
        Perf::logRender(offset < 1 ? u"bench.step(-1 week)"_s : u"bench.step(+1 week)"_s, t);
        co_await pause(clock, std::chrono::milliseconds(1500), m_alive);
    }
    if (self)
        Perf::log(u"bench.done"_s, Perf::now());
}

} // namespace tessaly
