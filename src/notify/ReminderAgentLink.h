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
//   Reload(), which answers whether it took the set), so that it reads the
//   set also where it could not see it written (a data folder made again);
// - follows whether it runs (its name on the session bus) and whether it
//   took the last pending set (its Refusal()/RefusalChanged): while it runs
//   and took the set, the application's notification center is handed off
//   and the agent shows everything; otherwise (no session bus, no agent, a
//   set the agent refuses) the application shows its reminders itself while
//   it runs.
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

private:
    void settingsChanged();
    void ownerChanged(bool running);
    void setRunning(bool running);
    void setRefusal(const QString& refusal);
    void askRefusal();
    void askReload();
    void askAgent(const QString& method);
    void handOff();
    void restartAgent();
    void launchAgent();

    QDBusConnection m_bus;
    NotificationCenter& m_center;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_running = false;
    bool m_started = false;
    QString m_refusal;
    // When the agent was started after it ended (monotonic milliseconds).
    QList<qint64> m_restarts;
    QElapsedTimer m_since;
    bool m_gaveUp = false;
};

} // namespace tessaly
