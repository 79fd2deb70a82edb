#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <utility>

namespace tessaly {

class ReminderAgent;

// What the reminder agent tells the application over the session bus, at
// `objectPath` under its name: which pending set it holds (by its digest,
// PendingSet::digest()), so that the application shows its reminders itself
// until the agent holds the set it wrote last, and why it refused a set.
// The application also says each time it has written a set: the agent then
// reads it, wherever the data folder is now (one removed and made again
// while a file of the old one is still open is never reported gone).
// Reload() calls that come together are answered after one reading; after a
// burst of them, what their messages took is given back to the system.
class ReminderAgentService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tessaly.Tessaly.Reminders")
public:
    static inline const QString objectPath = QStringLiteral("/app/tessaly/Tessaly/Reminders");
    static inline const QString interfaceName = QStringLiteral("app.tessaly.Tessaly.Reminders");

    // More calls than this before the heap is trimmed make a burst.
    static constexpr int BurstCalls = 16;

    explicit ReminderAgentService(ReminderAgent& agent, QObject* parent = nullptr);

public Q_SLOTS:
    // Why the last pending set read was refused; empty when it was taken.
    Q_SCRIPTABLE QString Refusal() const;
    // The digest of the set it holds; empty when it holds none.
    Q_SCRIPTABLE QString Held() const;
    // A new pending set was written: read now. Gives Held() then.
    Q_SCRIPTABLE QString Reload();

Q_SIGNALS:
    // The agent refused a set (why), or took one again (empty).
    Q_SCRIPTABLE void RefusalChanged(const QString& refusal);
    // The agent holds another set now.
    Q_SCRIPTABLE void HeldChanged(const QString& digest);

private:
    void answerReloads();

    ReminderAgent& m_agent;
    // The Reload() calls waiting for their answer, with the connection
    // each came on.
    QList<std::pair<QDBusMessage, QString>> m_reloads;
    // Calls since the heap was last trimmed, and the wait for the end of a
    // burst of them.
    int m_calls = 0;
    QTimer m_trim;
};

} // namespace tessaly
