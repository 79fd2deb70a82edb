#pragma once

#include <QDateTime>
#include <QString>

class QCoreApplication;

namespace tessaly {

// The program tessaly-reminders: one per session (its bus name), it shows the
// pending set of the data folder through the desktop's notification service
// for as long as the session lasts, and tells the application whether it
// took the set (ReminderAgentService).
// "開く" starts Tessaly (TESSALY_APP_PROGRAM, else tessaly beside the
// agent), which brings its window to the front when it already runs; URLs
// open through xdg-open (TESSALY_URL_OPENER names another program). The
// hand-off to Nurrel runs in a short-lived second run of the program
// ("--hand-off TITLE START END", seconds since 1970), so the desktop's
// application lists that GIO reads for it never stay in the agent's memory.
class ReminderAgentProcess {
public:
    ReminderAgentProcess() = delete;

    // The agent's name on the session bus: one agent per session.
    static inline const QString serviceName = QStringLiteral("app.tessaly.Tessaly.Reminders");

    // Runs the agent until the application quits: 0 also when another agent
    // already runs, 1 without a session bus.
    static int run(QCoreApplication& app);
    static void startTessaly();
    static void startHandOff(const QString& title, const QDateTime& start, const QDateTime& end);
};

} // namespace tessaly
