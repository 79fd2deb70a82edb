#pragma once

#include "notify/ReminderAgentProcess.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace tessaly {

class NotificationCenter;

// The application's side of the reminder agent (tessaly-reminders):
// - starts it when reminders or digests are on and it is not running yet,
//   and keeps an autostart entry of the desktop session for it exactly while
//   they are on ("notifyEvents", "notifyDues");
// - follows whether it runs (its name on the session bus): while it does,
//   the application's notification center is handed off and the agent shows
//   everything; without it (no session bus, no agent) the application shows
//   its reminders itself while it runs.
class ReminderAgentLink : public QObject {
    Q_OBJECT
public:
    // The agent's name on the session bus: one agent per session.
    static inline const QString& serviceName = ReminderAgentProcess::serviceName;
    static constexpr int CallTimeoutMs = 2000;

    ReminderAgentLink(QDBusConnection bus, NotificationCenter& center, QObject* parent = nullptr);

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

private:
    void settingsChanged();
    void setRunning(bool running);
    void launchAgent();

    QDBusConnection m_bus;
    NotificationCenter& m_center;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_running = false;
    bool m_started = false;
};

} // namespace tessaly
