// Moving events by drag or by keys: shown at once, sent after a pause in
// which further moves of the same event join the first, with the question
// whether to tell the guests.

#include "model/CalendarModel.h"

#include "core/Detach.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// "12月9日(水) 10:00"; all-day events without the time.
QString movedTo(const CalendarEvent& event)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(event.start.toLocalTime(), event.isAllDay ? u"M月d日(ddd)"_s : u"M月d日(ddd) H:mm"_s);
}

} // namespace

void CalendarModel::move(CalendarEvent event, QDateTime start)
{
    if (!canWrite(event) || start == event.start)
        return;
    if (isGone(event.id)) {
        refuseGone();
        return;
    }

    // Moves of one event that follow each other quickly are one change: its
    // origin is where the event stood before the first of them, also while
    // an earlier move of it waits for the guests answer.
    DateInterval origin{event.start, event.end};
    if (m_moveOrigin && m_moveOrigin->id == event.id)
        origin = m_moveOrigin->times;
    else if (const auto asked = unsentMoveOrigin(event.id))
        origin = *asked;
    m_moveOrigin = MoveOrigin{event.id, origin};

    CalendarEvent moved = event;
    if (event.isAllDay) {
        const qint64 days = event.start.toLocalTime().date().daysTo(start.toLocalTime().date());
        if (days == 0)
            return;
        moved.start = event.start.toLocalTime().addDays(days).toUTC();
        moved.end = event.end.toLocalTime().addDays(days).toUTC();
        if (!moved.start.isValid() || !moved.end.isValid())
            return;
    } else {
        moved.start = start.toUTC();
        moved.end = start.addMSecs(event.start.msecsTo(event.end)).toUTC();
    }
    replace(moved);

    // Only a further move of the same event replaces the waiting one; a
    // waiting move of another event goes on now rather than being lost.
    if (m_waitingMove && m_waitingMove->id() != event.id)
        flushWaitingMove();
    else if (m_sending)
        m_sending->cancel();

    const PendingMove pending{moved, origin};
    const CancelFlag task;
    m_sending = task;
    m_waitingMove = pending;
    Q_EMIT writesChanged();
    detach(debounceMove(pending, task));
}

QCoro::Task<> CalendarModel::debounceMove(PendingMove move, CancelFlag task)
{
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    try {
        co_await m_clock.sleep(MoveDebounce, task);
    } catch (const Cancelled&) {
    }
    if (!self || task.isCancelled() || !isCurrent(session))
        co_return;
    deliverMove(move);
}

void CalendarModel::flushWaitingMove()
{
    if (!m_waitingMove)
        return;
    const PendingMove waiting = *m_waitingMove;
    if (m_sending)
        m_sending->cancel();
    deliverMove(waiting);
}

void CalendarModel::deliverMove(PendingMove move)
{
    // The move leaves its pause only once it is sent or asked about, so that
    // it counts as on its way throughout (writesPending()).
    const auto leavePause = [this] {
        m_waitingMove.reset();
        wakeEditWaits();
        Q_EMIT writesChanged();
    };
    if (!hasGuests(move.event)) {
        detach(sendMove(move, false));
        leavePause();
        return;
    }
    // A change of the event asked about is joined by the move: one
    // question, one request for both.
    const auto edit = std::find_if(m_editQuestions.begin(), m_editQuestions.end(),
                                   [&](const PendingEdit& e) { return e.id() == move.id(); });
    if (edit != m_editQuestions.end()) {
        const QJsonObject times = GoogleCalendarAPI::moveBody(move.event, move.event.start, move.event.end);
        for (auto field = times.constBegin(); field != times.constEnd(); ++field)
            edit->body.insert(field.key(), field.value());
        if (!edit->moveOrigin)
            edit->moveOrigin = move.original;
        edit->event.start = move.event.start;
        edit->event.end = move.event.end;
        if (edit == m_editQuestions.begin())
            setPendingEdit(*edit);
        leavePause();
        return;
    }
    // One question at a time; a newer move of an event already asked about
    // takes its place in the line.
    const auto same = std::find_if(m_questions.begin(), m_questions.end(),
                                   [&](const PendingMove& m) { return m.id() == move.id(); });
    if (same != m_questions.end()) {
        *same = move;
        if (same == m_questions.begin())
            setAskNotify(move);
        leavePause();
        return;
    }
    m_questions.append(move);
    if (m_questions.size() == 1)
        setAskNotify(move);
    leavePause();
}

void CalendarModel::dropQuestion(QString id)
{
    // Questions about other events stay open.
    if (m_questions.removeIf([&](const PendingMove& m) { return m.id() == id; }) == 0)
        return;
    setAskNotify(m_questions.isEmpty() ? std::nullopt : std::optional(m_questions.first()));
}

void CalendarModel::clearMoveOrigin(QString id)
{
    // A chain of another event that began meanwhile keeps its origin.
    if (m_moveOrigin && m_moveOrigin->id == id)
        m_moveOrigin.reset();
}

CalendarEvent CalendarModel::at(CalendarEvent event, const DateInterval& times)
{
    event.start = times.start;
    event.end = times.end;
    return event;
}

void CalendarModel::moveBack(const CalendarEvent& event, const DateInterval& origin)
{
    clearMoveOrigin(event.id);
    replace(at(current(event), origin));
}

bool CalendarModel::isAsked(const PendingMove& move) const
{
    return m_questions.contains(move);
}

QCoro::Task<> CalendarModel::send(PendingMove move, bool notify)
{
    // Only an open question is answered: one dropped with its session, or
    // answered already, sends nothing.
    if (!m_auth || !isAsked(move))
        co_return;
    co_await sendMove(std::move(move), notify);
}

QCoro::Task<> CalendarModel::sendMove(PendingMove move, bool notify)
{
    if (!m_auth)
        co_return;
    QPointer<CalendarModel> self(this);
    const GoogleCalendarAPI api = this->api();
    // Until Google has answered, loads show the event at its new place.
    m_movesSent.append(move);
    // The answered question leaves the line; the next one is asked.
    dropQuestion(move.id());
    wakeEditWaits();
    const auto leave = [&] {
        m_movesSent.removeOne(move);
        wakeEditWaits();
        Q_EMIT writesChanged();
    };

    WriteTurn turn;
    try {
        turn = co_await takeTurn(move.id());
    } catch (const Cancelled&) {
        if (self)
            leave();
        co_return;
    }
    if (isGone(move.id())) {
        leave();
        clearMoveOrigin(move.id());
        refuseGone();
        co_return;
    }
    // Google's version before the move, which its undo puts back.
    const CalendarEvent before = newest(move.event);

    std::exception_ptr failure;
    QByteArray reply;
    try {
        const WriteScope write(this);
        reply = co_await api.patchReply(before.calendarID, before.googleEventID(),
                                        GoogleCalendarAPI::moveBody(move.event, move.event.start, move.event.end),
                                        notify);
    } catch (const Cancelled&) {
        if (self)
            leave();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    leave();
    clearMoveOrigin(move.id());
    if (failure) {
        ++m_failedWrites;
        replace(at(current(move.event), move.original));
        setProblem(problemFrom(failure));
        if (isEventGone(failure))
            forgetGone(move.id());
        co_return;
    }

    noteWritten(move.id());
    const std::optional<CalendarEvent> after = adoptAnswer(before, reply);
    turn.release();
    const QString text = u"「"_s + move.event.title + u"」を "_s + movedTo(move.event) + u" に動かしました"_s;
    appendUndo(revertStep(text, at(before, move.original), after, {u"start"_s, u"end"_s}, notify));
    announce(text);
    // The lists already show the new place; other weeks are asked afresh.
    m_weekCache.clear();
}

void CalendarModel::cancelMove(PendingMove move)
{
    // A late answer (the question went with its session) changes nothing.
    if (!isAsked(move))
        return;
    dropQuestion(move.id());
    moveBack(move.event, move.original);
}

bool CalendarModel::layMovesOver(QList<CalendarEvent>& events, const DateInterval& range) const
{
    bool laid = false;
    // The move's times over the event as loaded; the event as moved where
    // the load does not hold it (it came from another week).
    const auto lay = [&](const CalendarEvent& moved) {
        CalendarEvent shown = moved;
        const auto loaded = std::find_if(events.cbegin(), events.cend(),
                                         [&](const CalendarEvent& e) { return e.id == moved.id; });
        if (loaded != events.cend()) {
            shown = *loaded;
            shown.start = moved.start;
            shown.end = moved.end;
        }
        laid = layOver(events, shown, range) || laid;
    };
    // Oldest first, so that the newest move of an event wins.
    for (const PendingMove& move : m_movesSent)
        lay(move.event);
    for (const PendingMove& move : m_questions)
        lay(move.event);
    for (const PendingEdit& edit : m_editQuestions) {
        if (edit.moveOrigin)
            lay(edit.event);
    }
    if (m_waitingMove)
        lay(m_waitingMove->event);
    return laid;
}

bool CalendarModel::layOver(QList<CalendarEvent>& events, const CalendarEvent& event, const DateInterval& range) const
{
    const auto found
        = std::find_if(events.begin(), events.end(), [&](const CalendarEvent& e) { return e.id == event.id; });
    const bool belongs = liesIn(event, range) && !m_gone.contains(event.id)
        && std::any_of(m_calendars.cbegin(), m_calendars.cend(),
                       [&](const CalendarInfo& c) { return c.id == event.calendarID && isVisible(c); });
    if (found != events.end()) {
        if (belongs)
            *found = event;
        else
            events.erase(found);
        return true;
    }
    if (!belongs)
        return false;
    events.append(event);
    return true;
}

void CalendarModel::replace(CalendarEvent event)
{
    const auto swapIn = [&](QList<CalendarEvent>& list) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const CalendarEvent& e) { return e.id == event.id; });
        if (found == list.end())
            return false;
        *found = event;
        return true;
    };
    QList<CalendarEvent> week = m_weekEvents;
    layOver(week, event, weekRange());
    QList<CalendarEvent> today = m_todayEvents;
    if (swapIn(today))
        setTodayEvents(std::move(today));
    QList<CalendarEvent> upcoming = m_upcomingEvents;
    if (swapIn(upcoming))
        setUpcomingEvents(std::move(upcoming));
    if (m_selected && m_selected->event() && m_selected->event()->id == event.id)
        setSelected(Selected(event));
    sortEvents(week);
    setWeekEvents(std::move(week));
}

void CalendarModel::moveSelected(int minutes, int days)
{
    if (!m_selected || !m_selected->event())
        return;
    const CalendarEvent selected = *m_selected->event();
    const auto sameId = [&](const CalendarEvent& e) { return e.id == selected.id; };
    CalendarEvent current = selected;
    if (const auto it = std::find_if(m_weekEvents.cbegin(), m_weekEvents.cend(), sameId); it != m_weekEvents.cend())
        current = *it;
    else if (const auto it2 = std::find_if(m_todayEvents.cbegin(), m_todayEvents.cend(), sameId);
             it2 != m_todayEvents.cend())
        current = *it2;
    if (current.isAllDay && days == 0)
        return;

    const QDateTime t = current.start.addSecs(qint64(minutes) * 60);
    // Whole calendar days keep the clock time across a daylight-saving change.
    QDateTime target = t.toLocalTime().addDays(days);
    if (!target.isValid())
        target = t;
    // The shown week follows the event, also when it could not move; it
    // does so first, so that the moved event is drawn in its new week
    // while that week loads.
    const bool follow = days != 0 && !inWeek(target);
    if (follow)
        setAnchor(target.toLocalTime().date().startOfDay());
    move(current, target);
    if (follow)
        detach(reload(false, false));
}

} // namespace tessaly
