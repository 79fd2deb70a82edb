#include "notify/ReminderAgentLink.h"

#include "notify/NotificationCenter.h"
#include "notify/NotifySettings.h"
#include "platform/AppInfo.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusMessage>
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

void ReminderAgentLink::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == u"notifyEvents"_s || key == u"notifyDues"_s)
            settingsChanged();
    });
    updateAutostart();
    if (!m_bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { setRunning(!owner.isEmpty()); });
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                           u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    hasOwner << serviceName;
    const QDBusMessage reply = m_bus.call(hasOwner, QDBus::Block, CallTimeoutMs);
    const bool running = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                         && reply.arguments().first().toBool();
    setRunning(running);
    if (!running && remindersOn())
        launchAgent();
}

void ReminderAgentLink::settingsChanged()
{
    updateAutostart();
    if (m_watcher && !m_running && remindersOn())
        launchAgent();
}

void ReminderAgentLink::setRunning(bool running)
{
    m_center.setHandedOff(running);
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT agentRunningChanged(running);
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
