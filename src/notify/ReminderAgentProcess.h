#pragma once

class QCoreApplication;

namespace tessaly {

// The program tessaly-reminders: one per session (the bus name of
// ReminderAgentLink), it shows the pending set of the data folder through the
// desktop's notification service for as long as the session lasts.
// "開く" starts Tessaly (TESSALY_APP_PROGRAM, else tessaly beside the
// agent), which brings its window to the front when it already runs; URLs
// open through xdg-open (TESSALY_URL_OPENER names another program).
class ReminderAgentProcess {
public:
    ReminderAgentProcess() = delete;

    // Runs the agent until the application quits: 0 also when another agent
    // already runs, 1 without a session bus.
    static int run(QCoreApplication& app);
    static void startTessaly();
};

} // namespace tessaly
