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
    connect(&m_center, &NotificationCenter::handedOver, this, [this] {
        // Another set: the agent shows it once it says it holds it.
        handOff();
        askReload();
    });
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
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(owner); });
    m_bus.connect(serviceName, ReminderAgentService::objectPath, ReminderAgentService::interfaceName,
                  u"RefusalChanged"_s, this, SLOT(refusalChanged(QString)));
    m_bus.connect(serviceName, ReminderAgentService::objectPath, ReminderAgentService::interfaceName,
                  u"HeldChanged"_s, this, SLOT(heldChanged(QString)));
    QDBusMessage getOwner = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                           u"org.freedesktop.DBus"_s, u"GetNameOwner"_s);
    getOwner << serviceName;
    const QDBusMessage reply = m_bus.call(getOwner, QDBus::Block, CallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_owner = reply.arguments().first().toString();
    const bool running = !m_owner.isEmpty();
    setRunning(running);
    if (running) {
        askRefusal();
        askHeld();
    } else if (remindersOn()) {
        launchAgent();
    }
}

void ReminderAgentLink::settingsChanged()
{
    updateAutostart();
    if (m_watcher && !m_running && remindersOn())
        launchAgent();
}

void ReminderAgentLink::ownerChanged(const QString& owner)
{
    m_owner = owner;
    const bool running = !owner.isEmpty();
    // Another agent: it holds no set of this application's until it says
    // so. It may have found none (the data folder made anew, the set
    // removed): the set is written again, and told to it.
    m_refusal.clear();
    m_held.clear();
    m_askedFor.clear();
    m_reloading = 0;
    setRunning(running);
    if (running) {
        askRefusal();
        askHeld();
        m_center.wantSet();
    } else if (remindersOn()) {
        restartAgent();
    }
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
    const QString written = m_center.setDigest();
    m_center.setHandedOff(m_running && !written.isEmpty() && m_held == written);
}

void ReminderAgentLink::askRefusal()
{
    askAgent(u"Refusal"_s);
}

void ReminderAgentLink::askHeld()
{
    askAgent(u"Held"_s);
}

void ReminderAgentLink::askReload()
{
    if (!m_running)
        return;
    ++m_reloading;
    askAgent(u"Reload"_s);
}

// Refusal() answers why the agent refused a set; Held() and Reload() which
// set it holds (Reload() after reading the set again). An agent that cannot
// tell (an older one) holds none as far as is known: the application shows
// its reminders itself.
void ReminderAgentLink::askAgent(const QString& method)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, ReminderAgentService::objectPath,
                                                             ReminderAgentService::interfaceName, method);
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    // An answer of an agent that has since been replaced says nothing.
    const QString owner = m_owner;
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, method, owner] {
        pending->deleteLater();
        if (owner != m_owner)
            return;
        const bool reload = method == u"Reload"_s;
        if (reload)
            m_reloading = std::max(m_reloading - 1, 0);
        const QDBusMessage reply = pending->reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        if (!m_running)
            return;
        if (method == u"Refusal"_s) {
            if (answered)
                setRefusal(reply.arguments().first().toString());
            return;
        }
        setHeld(answered ? reply.arguments().first().toString() : QString());
    });
}

void ReminderAgentLink::refusalChanged(const QString& refusal)
{
    if (m_running)
        setRefusal(refusal);
}

void ReminderAgentLink::heldChanged(const QString& digest)
{
    if (m_running)
        setHeld(digest);
}

void ReminderAgentLink::setHeld(const QString& digest)
{
    m_held = digest;
    handOff();
    const QString written = m_center.setDigest();
    if (written.isEmpty() || digest == written || m_reloading > 0 || digest == m_askedFor)
        return;
    // The agent holds another set than the one written last, with no
    // reading of it still to come: the set at its place is not this
    // application's (replaced, restored). Written again, once for each.
    m_askedFor = digest;
    qInfo("tessaly: the reminder agent holds other reminders than Tessaly wrote last; writing them again");
    m_center.wantSet();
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
        // Written again at once, in case it was damaged after it was written.
        m_center.wantSet();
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
