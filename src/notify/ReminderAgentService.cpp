#include "notify/ReminderAgentService.h"

#include "core/FreedMemory.h"
#include "notify/ReminderAgent.h"

#include <QDBusConnection>

#include <utility>

namespace tessaly {

ReminderAgentService::ReminderAgentService(ReminderAgent& agent, QObject* parent)
    : QObject(parent)
    , m_agent(agent)
{
    connect(&agent, &ReminderAgent::refusalChanged, this, &ReminderAgentService::RefusalChanged);
    connect(&agent, &ReminderAgent::heldChanged, this, &ReminderAgentService::HeldChanged);
    connect(&agent, &ReminderAgent::reloaded, this, &ReminderAgentService::answerReloads);
    m_trim.setSingleShot(true);
    m_trim.setInterval(1000);
    m_trim.setTimerType(Qt::CoarseTimer);
    connect(&m_trim, &QTimer::timeout, this, [this] {
        m_calls = 0;
        releaseFreedMemory();
    });
}

QString ReminderAgentService::Refusal() const
{
    return m_agent.refusal();
}

QString ReminderAgentService::Held() const
{
    return m_agent.held();
}

QString ReminderAgentService::Reload()
{
    // Called on the bus: answered once the reading all the calls of this
    // moment share is done.
    if (calledFromDBus()) {
        // A burst of calls leaves the heap grown by their messages: once it
        // is over, that goes back to the system. (The application calls once
        // for each set it writes: no timer for those.)
        if (++m_calls > BurstCalls)
            m_trim.start();
        if (message().isReplyRequired()) {
            setDelayedReply(true);
            m_reloads.append({message(), connection().name()});
        }
        m_agent.reloadSoon();
        return {};
    }
    m_agent.reload();
    return m_agent.held();
}

void ReminderAgentService::answerReloads()
{
    const QList<std::pair<QDBusMessage, QString>> waiting = std::exchange(m_reloads, {});
    for (const auto& [call, bus] : waiting)
        QDBusConnection(bus).send(call.createReply(m_agent.held()));
}

} // namespace tessaly
