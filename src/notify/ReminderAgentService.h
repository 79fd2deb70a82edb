#pragma once

#include <QObject>
#include <QString>

namespace tessaly {

class ReminderAgent;

// What the reminder agent tells the application over the session bus, at
// `objectPath` under its name: whether it took the last pending set. The
// application shows its reminders itself while the agent refuses the set.
// The application also says each time it has written a set: the agent then
// reads it, wherever the data folder is now (one removed and made again
// while a file of the old one is still open is never reported gone).
class ReminderAgentService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tessaly.Tessaly.Reminders")
public:
    static inline const QString objectPath = QStringLiteral("/app/tessaly/Tessaly/Reminders");
    static inline const QString interfaceName = QStringLiteral("app.tessaly.Tessaly.Reminders");

    explicit ReminderAgentService(ReminderAgent& agent, QObject* parent = nullptr);

public Q_SLOTS:
    // Why the last pending set read was refused; empty when it was taken.
    Q_SCRIPTABLE QString Refusal() const;
    // A new pending set was written: read now. Gives the refusal then.
    Q_SCRIPTABLE QString Reload();

Q_SIGNALS:
    // The agent refused a set (why), or took one again (empty).
    Q_SCRIPTABLE void RefusalChanged(const QString& refusal);

private:
    ReminderAgent& m_agent;
};

} // namespace tessaly
