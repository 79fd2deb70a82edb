// Calendar visibility, the mini window, and connecting to Google.

#include "model/CalendarModel.h"

#include "core/Detach.h"
#include "google/GoogleAuth.h"
#include "google/LoopbackReceiver.h"
#include "platform/UserDefaults.h"

#include <QJsonObject>

namespace tessaly {

void CalendarModel::setVisible(const CalendarInfo& calendar, bool visible)
{
    QMap<QString, bool> visibility = m_visibility;
    visibility.insert(calendar.id, visible);
    setVisibility(visibility);
    QJsonObject stored;
    for (auto it = visibility.cbegin(); it != visibility.cend(); ++it)
        stored.insert(it.key(), it.value());
    UserDefaults::standard().setValue(QString::fromLatin1(VisibilityKey), stored);
    detach(reload(false, true));
}

void CalendarModel::toggleMini()
{
    if (!m_window) {
        setMini(!m_mini);
        return;
    }
    // Both frames keep the window's top-right corner where it is.
    const QRect current = m_window->frame();
    const int right = current.x() + current.width();
    QRect next;
    if (!m_mini) {
        m_fullFrame = current;
        setMini(true);
        next = QRect(right - MiniWidth, current.y(), MiniWidth, MiniHeight);
    } else {
        setMini(false);
        next = m_fullFrame.value_or(QRect(right - FullWidth, current.y(), FullWidth, FullHeight));
    }
    m_window->setFrame(next);
}

void CalendarModel::renewSession()
{
    m_session.cancel();
    m_session = CancelFlag();
    m_calendarList = {};
    m_weekLoads.clear();
    m_prefetching.clear();

    // A running search ends with its session.
    if (m_searchTask) {
        m_searchTask->cancel();
        m_searchTask.reset();
    }
    setSearchResults(std::nullopt);
    setSearching(false);

    // What waits to be sent or answered was meant for the session's account:
    // sent later, it would go out with the next account's token. The open
    // questions' dialogs close as their values clear.
    if (m_sending) {
        m_sending->cancel();
        m_sending.reset();
    }
    m_waitingMove.reset();
    m_moveOrigin.reset();
    m_movesSent.clear();
    m_questions.clear();
    setAskNotify(std::nullopt);
    m_editQuestions.clear();
    setPendingEdit(std::nullopt);
    setConfirmDelete(std::nullopt);
    // Undo steps patch the calendars of the account they were made in.
    setUndoStack({});
    m_written.clear();
    // The lines of writes went with the session: its writes end without
    // passing their turns on.
    m_lines.clear();
    m_answers.clear();
    Q_EMIT writesChanged();
    if (!m_gone.isEmpty()) {
        m_gone.clear();
        Q_EMIT goneChanged();
    }
}

void CalendarModel::connect()
{
    if (!m_auth)
        return;
    setProblem(std::nullopt);
    // An event selected before is one of the last session's (of another
    // account, perhaps): the new session starts without it. A due item of
    // GitHub stays.
    if (m_selected && m_selected->event())
        setSelected(std::nullopt);
    setPhase(Phase::SigningIn);
    renewSession();
    detach(signIn(m_session));
}

QCoro::Task<> CalendarModel::signIn(CancelFlag session)
{
    QPointer<CalendarModel> self(this);
    GoogleAuth* auth = m_auth;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await auth->signIn();
    } catch (const Cancelled&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer connect or a disconnect took over.
    if (!self || !isCurrent(session))
        co_return;
    if (cancelled || failure) {
        setPhase(Phase::SignedOut);
        if (failure)
            setProblem(problemFrom(failure));
        co_return;
    }
    setPhase(Phase::Ready);
    co_await reload(true, false);
}

void CalendarModel::disconnect()
{
    if (m_auth) {
        // A sign-in still waiting for the browser must not store a token later.
        if (LoopbackReceiver* receiver = m_auth->receiver())
            receiver->cancel();
        m_auth->signOut();
    }
    // Whatever is still loading or waiting belonged to the account just left.
    renewSession();

    setCalendars({});
    setWeekEvents({});
    setTodayEvents({});
    setUpcomingEvents({});
    // Both lists are empty now: the next session fills them afresh.
    m_todayLoadedAt.reset();
    m_upcomingLoadedAt.reset();
    setAccount(std::nullopt);
    if (m_mini)
        toggleMini();
    setPhase(Phase::SignedOut);
}

} // namespace tessaly
