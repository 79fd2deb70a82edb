#pragma once

#include "notify/ReminderAgentProcess.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

class QDBusServiceWatcher;

namespace tessaly {

class NotificationCenter;

// The application's side of the reminder agent (tessaly-reminders):
// - starts it when reminders or digests are on and it is not running yet,
//   again whenever it ends while Tessaly runs (a few times within
//   RestartWindow at most, so an agent that cannot run is not started over
//   and over), and once more when Tessaly quits without one, so that
//   reminders still come after the application has gone;
// - keeps an autostart entry of the desktop session for it exactly while
//   reminders or digests are on ("notifyEvents", "notifyDues");
// - tells it each time the notifier has written a pending set (its
//   Reload(), which answers with the digest of the set it holds then), so
//   that it reads the set also where it could not see it written (a data
//   folder made again);
// - follows whether it runs (its name on the session bus) and which set it
//   holds (Held()/HeldChanged): while it runs and holds the set the
//   notifier wrote last, the application's notification center is handed
//   off and the agent shows what the set holds; otherwise (no session bus,
//   no agent, an agent that started anew and holds no set yet, a set it
//   refuses or another set) the application shows its reminders itself;
// - has the set written again when an agent starts anew (a new owner of its
//   name: it may have found none, its folder removed meanwhile), when it
//   refuses the set, and when it holds another set than the one written
//   last (the file was replaced by someone else).
class ReminderAgentLink : public QObject {
    Q_OBJECT
public:
    // The agent's name on the session bus: one agent per session.
    static inline const QString& serviceName = ReminderAgentProcess::serviceName;
    static constexpr int CallTimeoutMs = 2000;
    // Starts after the agent ended, at most this many within RestartWindow.
    static constexpr int Restarts = 3;
    static constexpr std::chrono::minutes RestartWindow{10};

    ReminderAgentLink(QDBusConnection bus, NotificationCenter& center, QObject* parent = nullptr);
    // Tessaly quits: an agent that is not running is started (while
    // reminders or digests are on).
    ~ReminderAgentLink() override;

    // Looks at the agent and the settings now and from then on.
    void start();
    bool isAgentRunning() const { return m_running; }

    // The agent's program: TESSALY_REMINDERS_PROGRAM when set, else
    // tessaly-reminders beside the application's executable.
    static QString agentProgram();
    // The session's autostart entry for the agent
    // ($XDG_CONFIG_HOME/autostart/<application id>-reminders.desktop).
    static QString autostartPath();
    // Writes the entry while a switch is on (and the program exists),
    // removes it when both are off.
    static void updateAutostart();

Q_SIGNALS:
    void agentRunningChanged(bool running);
    // The agent refused the pending set: writing it again may mend it.
    void agentRefused(const QString& refusal);

private Q_SLOTS:
    void refusalChanged(const QString& refusal);
    void heldChanged(const QString& digest);

private:
    void settingsChanged();
    void ownerChanged(const QString& owner);
    void setRunning(bool running);
    void setRefusal(const QString& refusal);
    void askRefusal();
    void askHeld();
    void askReload();
    void askAgent(const QString& method);
    void setHeld(const QString& digest);
    void handOff();
    void restartAgent();
    void launchAgent();

    QDBusConnection m_bus;
    NotificationCenter& m_center;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_running = false;
    // The agent's unique name on the bus; empty when none runs.
    QString m_owner;
    bool m_started = false;
    QString m_refusal;
    // The digest of the set the agent holds, as it said last.
    QString m_held;
    // Reload() calls not yet answered: a set held meanwhile may be older
    // than the one written last.
    int m_reloading = 0;
    // The set it held when the set was last asked for because of it: not
    // asked for again for the same one.
    QString m_askedFor;
    // When the agent was started after it ended (monotonic milliseconds).
    QList<qint64> m_restarts;
    QElapsedTimer m_since;
    bool m_gaveUp = false;
};

} // namespace tessaly
