#include "notify/ReminderAgentProcess.h"

#include "notify/DeliveredLog.h"
#include "notify/FreedesktopNotifications.h"
#include "notify/PendingSet.h"
#include "notify/ReminderAgent.h"
#include "notify/ReminderAgentLink.h"
#include "notify/WallClockAlarm.h"
#include "platform/ProcessUrlOpener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace tessaly {

void ReminderAgentProcess::startTessaly()
{
    const QString program =
        qEnvironmentVariable("TESSALY_APP_PROGRAM", QCoreApplication::applicationDirPath() + u"/tessaly"_s);
    if (!QProcess::startDetached(program, {}))
        qWarning("tessaly-reminders: %s could not be started", qPrintable(program));
}

int ReminderAgentProcess::run(QCoreApplication& app)
{
    app.setApplicationName(u"Tessaly"_s);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("tessaly-reminders: no D-Bus session bus; nothing can be shown");
        return 1;
    }
    if (!bus.registerService(ReminderAgentLink::serviceName)) {
        qInfo("tessaly-reminders: already running in this session");
        return 0;
    }
    // The session is over when its bus goes: so is the agent.
    bus.connect(QString(), u"/org/freedesktop/DBus/Local"_s, u"org.freedesktop.DBus.Local"_s, u"Disconnected"_s, &app,
                SLOT(quit()));
    const QString pending = PendingSet::path();
    if (pending.isEmpty()) {
        qWarning("tessaly-reminders: the data folder cannot be made");
        return 1;
    }

    ProcessUrlOpener opener;
    UrlOpener::setInstance(&opener);
    FreedesktopNotifications presenter(bus);
    const std::unique_ptr<WallClockAlarm> clock = WallClockAlarm::system();
    ReminderAgent agent(presenter, *clock, pending, DeliveredLog::defaultPath());
    agent.setActivate(&ReminderAgentProcess::startTessaly);
    agent.start();
    const int code = app.exec();
    UrlOpener::setInstance(nullptr);
    return code;
}

} // namespace tessaly
