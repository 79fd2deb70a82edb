#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A token is passed on to the compositor only when it looks like one.
constexpr qsizetype MaxTokenLength = 1024;

bool usableToken(const QString& token)
{
    if (token.isEmpty() || token.size() > MaxTokenLength)
        return false;
    for (const QChar c : token) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    if (m_serving)
        m_bus.unregisterObject(objectPath());
}

QString SingleInstance::serviceName()
{
    return u"app.tessaly.Tessaly"_s;
}

QString SingleInstance::objectPath()
{
    return u"/app/tessaly/Tessaly"_s;
}

QString SingleInstance::interfaceName()
{
    return u"org.freedesktop.Application"_s;
}

QVariantMap SingleInstance::platformData(const QProcessEnvironment& environment)
{
    QVariantMap data;
    const QString activation = environment.value(u"XDG_ACTIVATION_TOKEN"_s);
    if (usableToken(activation))
        data.insert(u"activation-token"_s, activation);
    const QString startup = environment.value(u"DESKTOP_STARTUP_ID"_s);
    if (usableToken(startup))
        data.insert(u"desktop-startup-id"_s, startup);
    return data;
}

SingleInstance::Claim SingleInstance::claim(const QProcessEnvironment& environment)
{
    if (!m_bus.isConnected())
        return Claim::NoBus;
    QDBusConnectionInterface* bus = m_bus.interface();
    if (!bus)
        return Claim::NoBus;
    // Served before the name is taken, so that a launch right after finds it.
    if (!m_serving)
        m_serving = m_bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);

    // The owner may quit between our look at the name and our call: then
    // the name is free again and taken on the next round.
    for (int round = 0; round < 3; ++round) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
            serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid())
            return Claim::NoBus;
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return Claim::First;

        QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), u"Activate"_s);
        call << platformData(environment);
        const QDBusMessage answer = m_bus.call(call, QDBus::Block, HandOverTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) {
            if (std::exchange(m_serving, false))
                m_bus.unregisterObject(objectPath());
            return Claim::HandedOver;
        }
        const QString error = answer.errorName();
        if (error != "org.freedesktop.DBus.Error.ServiceUnknown"_L1
            && error != "org.freedesktop.DBus.Error.NameHasNoOwner"_L1)
            break;
    }
    if (std::exchange(m_serving, false))
        m_bus.unregisterObject(objectPath());
    return Claim::Silent;
}

void SingleInstance::Activate(const QVariantMap& platformData)
{
    // Wayland compositors give focus to a window activated with the token
    // of the launch that asked for it; Qt reads it from the environment.
    const QString token = platformData.value(u"activation-token"_s).toString();
    if (usableToken(token))
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    Q_EMIT activated();
}

} // namespace tessaly
