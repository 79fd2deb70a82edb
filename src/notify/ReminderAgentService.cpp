#include "notify/ReminderAgentService.h"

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
        setDelayedReply(true);
        m_reloads.append({message(), connection().name()});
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
