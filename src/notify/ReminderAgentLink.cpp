#include "notify/ReminderAgentLink.h"

#include "notify/NotificationCenter.h"
#include "notify/NotifySettings.h"
#include "notify/ReminderAgentService.h"
#include "platform/AppInfo.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A path as one argument of a desktop entry's Exec key.
QString execArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u"\\\\"_s;
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

bool remindersOn()
{
    return NotifySettings::events() || NotifySettings::dues();
}

} // namespace

ReminderAgentLink::ReminderAgentLink(QDBusConnection bus, NotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_center(center)
{
    connect(&m_center, &NotificationCenter::handedOver, this, &ReminderAgentLink::askReload);
}

QString ReminderAgentLink::agentProgram()
{
    const QString set = qEnvironmentVariable("TESSALY_REMINDERS_PROGRAM");
    if (!set.isEmpty())
        return set;
    return QCoreApplication::applicationDirPath() + u"/tessaly-reminders"_s;
}

QString ReminderAgentLink::autostartPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString id = AppInfo::identifier().value_or(u"app.tessaly.Tessaly"_s);
    return config + u"/autostart/"_s + id + u"-reminders.desktop"_s;
}

void ReminderAgentLink::updateAutostart()
{
    const QString path = autostartPath();
    const QFileInfo program(agentProgram());
    if (!remindersOn() || !program.isExecutable()) {
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            QFile::remove(path);
        return;
    }
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tessaly の通知\n"
                             "Comment=Tessaly を閉じているあいだも、予定の通知と締め切りのまとめを出します\n"
                             "Exec="
                             + execArgument(program.absoluteFilePath()).toUtf8()
                             + "\n"
                               "Icon=tessaly\n"
                               "NoDisplay=true\n"
                               "Terminal=false\n"
                               "X-GNOME-Autostart-enabled=true\n";
    const QFileInfo info(path);
    QFile current(path);
    if (info.isFile() && !info.isSymLink() && info.size() == entry.size() && current.open(QIODevice::ReadOnly)
        && current.readAll() == entry)
        return;
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!AppPaths::writeAtomically(path, entry))
        qWarning("tessaly: could not write the autostart entry %s", qPrintable(path));
}

ReminderAgentLink::~ReminderAgentLink()
{
    // Tessaly quits: from now on only a running agent shows the reminders.
    if (m_watcher && !m_running && remindersOn()) {
        qInfo("tessaly: the reminder agent is not running; starting it as Tessaly quits");
        launchAgent();
    }
}

void ReminderAgentLink::start()
{
    if (m_started)
        return;
    m_started = true;
    m_since.start();
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == u"notifyEvents"_s || key == u"notifyDues"_s)
            settingsChanged();
    });
    updateAutostart();
    if (!m_bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(!owner.isEmpty()); });
    m_bus.connect(serviceName, ReminderAgentService::objectPath, ReminderAgentService::interfaceName,
                  u"RefusalChanged"_s, this, SLOT(refusalChanged(QString)));
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                           u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    hasOwner << serviceName;
    const QDBusMessage reply = m_bus.call(hasOwner, QDBus::Block, CallTimeoutMs);
    const bool running = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                         && reply.arguments().first().toBool();
    setRunning(running);
    if (running)
        askRefusal();
    else if (remindersOn())
        launchAgent();
}

void ReminderAgentLink::settingsChanged()
{
    updateAutostart();
    if (m_watcher && !m_running && remindersOn())
        launchAgent();
}

void ReminderAgentLink::ownerChanged(bool running)
{
    // Another agent reads the set afresh.
    m_refusal.clear();
    setRunning(running);
    if (running)
        askRefusal();
    else if (remindersOn())
        restartAgent();
}

void ReminderAgentLink::setRunning(bool running)
{
    const bool changed = running != m_running;
    m_running = running;
    handOff();
    if (changed)
        Q_EMIT agentRunningChanged(running);
}

void ReminderAgentLink::handOff()
{
    m_center.setHandedOff(m_running && m_refusal.isEmpty());
}

void ReminderAgentLink::askRefusal()
{
    askAgent(u"Refusal"_s);
}

void ReminderAgentLink::askReload()
{
    if (m_running)
        askAgent(u"Reload"_s);
}

// Both answer the agent's refusal of the set it has now.
void ReminderAgentLink::askAgent(const QString& method)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, ReminderAgentService::objectPath,
                                                             ReminderAgentService::interfaceName, method);
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusMessage reply = pending->reply();
        // An agent that cannot tell (an older one) took it, as far as is known.
        if (m_running && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            setRefusal(reply.arguments().first().toString());
    });
}

void ReminderAgentLink::refusalChanged(const QString& refusal)
{
    if (m_running)
        setRefusal(refusal);
}

void ReminderAgentLink::setRefusal(const QString& refusal)
{
    const bool refused = !refusal.isEmpty() && refusal != m_refusal;
    m_refusal = refusal;
    handOff();
    if (refused) {
        qWarning("tessaly: the reminder agent refused the pending reminders (%s); Tessaly shows them itself until "
                 "the agent takes them again",
                 qPrintable(refusal));
        Q_EMIT agentRefused(refusal);
    }
}

void ReminderAgentLink::restartAgent()
{
    const qint64 now = m_since.elapsed();
    const qint64 window = std::chrono::milliseconds(RestartWindow).count();
    m_restarts.removeIf([&](qint64 at) { return now - at > window; });
    if (m_restarts.size() >= Restarts) {
        if (!m_gaveUp)
            qWarning("tessaly: the reminder agent ended %d times within %d minutes; it is not started again before "
                     "Tessaly quits, and Tessaly shows the reminders itself meanwhile",
                     Restarts + 1, int(RestartWindow.count()));
        m_gaveUp = true;
        return;
    }
    m_gaveUp = false;
    m_restarts << now;
    qInfo("tessaly: the reminder agent ended; starting it again");
    launchAgent();
}

void ReminderAgentLink::launchAgent()
{
    const QString program = agentProgram();
    if (!QFileInfo(program).isExecutable()) {
        qWarning("tessaly: the reminder agent %s is missing; reminders are shown only while Tessaly runs",
                 qPrintable(program));
        return;
    }
    // It outlives the application; a second one started meanwhile by the
    // session ends at once (the bus name is taken).
    if (!QProcess::startDetached(program, {}))
        qWarning("tessaly: the reminder agent %s could not be started", qPrintable(program));
}

} // namespace tessaly
