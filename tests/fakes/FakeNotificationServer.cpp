/*
 * Plays the notification service on the session bus over a named connection of its own. After
 * start() has exported the object and claimed the service name, client calls arrive in the public
 * slots, and the test reads what they recorded and emits signals back through invoke() and
 * close().
 */
#include "fakes/FakeNotificationServer.h"

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {
const QString serviceName = u"org.freedesktop.Notifications"_s;
const QString objectPath = u"/org/freedesktop/Notifications"_s;
} // namespace

FakeNotificationServer::FakeNotificationServer()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-notification-server"_s))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    // The name and object are given up while the connection is still open.
    stop();
    QDBusConnection::disconnectFromBus(u"fake-notification-server"_s);
}

bool FakeNotificationServer::start()
{
    if (!m_bus.isConnected())
        return false;
    // Exported before the name is claimed, so a client that sees the name finds the object there.
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    m_started = m_bus.registerService(serviceName);
    return m_started;
}

void FakeNotificationServer::stop()
{
    if (!m_started)
        return;
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
    m_started = false;
}

void FakeNotificationServer::invoke(uint id, const QString& action)
{
    Q_EMIT ActionInvoked(id, action);
}

void FakeNotificationServer::close(uint id, uint reason)
{
    Q_EMIT NotificationClosed(id, reason);
}

QStringList FakeNotificationServer::GetCapabilities(const QDBusMessage& message)
{
    // A delayed reply turns off the automatic one. None is sent later, so the returned value is
    // dropped and the caller runs into its own timeout.
    if (hang)
        message.setDelayedReply(true);
    return capabilities;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout, const QDBusMessage& message)
{
    if (hang || hangNotify)
        message.setDelayedReply(true);
    const uint id = m_nextId++;
    // Recorded even when the reply is withheld, so a test can see that the call arrived.
    notifications.append({id, appName, replacesId, icon, summary, body, actions, hints, expireTimeout, message.service()});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // In the notification specification, reason 3 means closed by a call to CloseNotification.
    Q_EMIT NotificationClosed(id, 3);
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = u"tests"_s;
    version = u"1"_s;
    specVersion = u"1.2"_s;
    return u"fake-notification-server"_s;
}

} // namespace tessaly::test
