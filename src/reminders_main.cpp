/*
 * Hands a GUI-less Qt application to the agent, returning its result.
 */
#include "notify/ReminderAgentProcess.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return tessaly::ReminderAgentProcess::run(app);
}
