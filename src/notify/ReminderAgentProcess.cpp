#include "notify/ReminderAgentProcess.h"

#include "meetings/MeetingJoin.h"
#include "notify/DeliveredLog.h"
#include "notify/FreedesktopNotifications.h"
#include "notify/PendingSet.h"
#include "notify/ReminderAgent.h"
#include "notify/ReminderAgentService.h"
#include "notify/ShowingList.h"
#include "notify/WallClockAlarm.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace tessaly {

void ReminderAgentProcess::startTessaly()
{
    const QString program =
        qEnvironmentVariable("TESSALY_APP_PROGRAM", QCoreApplication::applicationDirPath() + u"/tessaly"_s);
    if (!QProcess::startDetached(program, {}))
        qWarning("tessaly-reminders: %s could not be started", qPrintable(program));
}

void ReminderAgentProcess::startHandOff(const QString& title, const QDateTime& start, const QDateTime& end)
{
    const QStringList arguments{u"--hand-off"_s, title, QString::number(start.toSecsSinceEpoch()),
                                QString::number(end.toSecsSinceEpoch())};
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
        qWarning("tessaly-reminders: the hand-off to Nurrel could not be started");
}

int ReminderAgentProcess::run(QCoreApplication& app)
{
    // The agent runs for the whole session. Its large buffers live only
    // while a pending set (up to 256 KiB) is read and decoded: given back to
    // the system when they are freed, not kept in its heap for good.
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    app.setApplicationName(u"Tessaly"_s);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments.at(1) == u"--hand-off"_s) {
        bool startRead = false;
        bool endRead = false;
        const qint64 start = arguments.at(3).toLongLong(&startRead);
        const qint64 end = arguments.at(4).toLongLong(&endRead);
        if (!startRead || !endRead)
            return 2;
        MeetingJoin::openNurrel(arguments.at(2), QDateTime::fromSecsSinceEpoch(start, Qt::UTC),
                                QDateTime::fromSecsSinceEpoch(end, Qt::UTC));
        return 0;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("tessaly-reminders: no D-Bus session bus; nothing can be shown");
        return 1;
    }
    const QString pending = PendingSet::path();
    if (pending.isEmpty()) {
        qWarning("tessaly-reminders: the data folder cannot be made");
        return 1;
    }
    FreedesktopNotifications presenter(bus);
    // Tests of the whole agent move its clock through a file.
    const QString clockFile = qEnvironmentVariable("TESSALY_REMINDERS_CLOCK");
    const std::unique_ptr<WallClockAlarm> clock
        = clockFile.isEmpty() ? WallClockAlarm::system() : WallClockAlarm::fromFile(clockFile);
    ReminderAgent agent(presenter, *clock, pending, DeliveredLog::defaultPath(), nullptr, ShowingList::defaultPath());
    agent.setActivate(&ReminderAgentProcess::startTessaly);
    agent.setHandOff(&ReminderAgentProcess::startHandOff);
    // There before the name: whoever sees the name can ask it at once.
    ReminderAgentService service(agent);
    bus.registerObject(ReminderAgentService::objectPath, &service,
                       QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals);
    if (!bus.registerService(serviceName)) {
        qInfo("tessaly-reminders: already running in this session");
        return 0;
    }
    // The session is over when its bus goes: so is the agent.
    bus.connect(QString(), u"/org/freedesktop/DBus/Local"_s, u"org.freedesktop.DBus.Local"_s, u"Disconnected"_s, &app,
                SLOT(quit()));
    agent.start();
    return app.exec();
}

} // namespace tessaly
