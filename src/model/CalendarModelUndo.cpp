// Taking back the newest change, and the Delete key.

#include "model/CalendarModel.h"

#include "core/Detach.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QCoro::Task<> CalendarModel::undo()
{
    if (!m_auth || m_undoStack.isEmpty())
        co_return;
    QPointer<CalendarModel> self(this);
    const GoogleCalendarAPI api = this->api();
    // The step is used up now, whatever its request does: two quick presses
    // take back two different changes.
    QList<UndoStep> steps = m_undoStack;
    const UndoStep step = steps.takeLast();
    setUndoStack(std::move(steps));

    // In the line of writes of its event.
    WriteTurn turn;
    if (!step.eventID.isEmpty()) {
        try {
            turn = co_await takeTurn(step.eventID);
        } catch (const Cancelled&) {
            co_return;
        }
    }
    std::exception_ptr failure;
    try {
        if (step.revert) {
            // Put back on top of the event as it is now: a change made after
            // it stays.
            const std::optional<CalendarEvent> now = known(step.eventID);
            const UndoStep::Revert& revert = *step.revert;
            const QJsonObject body = now ? revertBody(revert, *now) : revert.before;
            if (!body.isEmpty()) {
                QByteArray reply;
                {
                    const WriteScope write(this);
                    reply = co_await api.patchReply(revert.calendarID, revert.googleEventID, body, revert.notify);
                }
                if (self && now)
                    adoptAnswer(*now, reply);
            }
        } else {
            const WriteScope write(this);
            co_await step.undo(api);
        }
    } catch (const Cancelled&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    turn.release();
    if (failure) {
        ++m_failedWrites;
        setProblem(problemFrom(failure));
        if (isEventGone(failure) && !step.eventID.isEmpty())
            forgetGone(step.eventID);
        co_return;
    }
    noteWritten(step.eventID);
    QString label = step.label;
    label.replace(u"しました"_s, u"したのを"_s);
    announce(u"元に戻しました（"_s + label + u"）"_s);
    co_await reload(false, true);
    if (!self)
        co_return;
    if (m_selected && m_selected->event())
        reselect(m_selected->event()->id);
}

void CalendarModel::deleteSelected()
{
    if (!m_selected || !m_selected->event())
        return;
    // The event as it was selected.
    const CalendarEvent event = *m_selected->event();
    if (!canWrite(event))
        return;
    if (hasGuests(event)) {
        setConfirmDelete(event);
        return;
    }
    detach(deleteEvent(event, false));
}

} // namespace tessaly
