#include "notify/ReminderAgentService.h"

#include "notify/ReminderAgent.h"

namespace tessaly {

ReminderAgentService::ReminderAgentService(ReminderAgent& agent, QObject* parent)
    : QObject(parent)
    , m_agent(agent)
{
    connect(&agent, &ReminderAgent::refusalChanged, this, &ReminderAgentService::RefusalChanged);
}

QString ReminderAgentService::Refusal() const
{
    return m_agent.refusal();
}

QString ReminderAgentService::Reload()
{
    m_agent.reload();
    return m_agent.refusal();
}

} // namespace tessaly
