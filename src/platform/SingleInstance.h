#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcessEnvironment>
#include <QVariantMap>

namespace tessaly {

// One running application per user session. The first copy owns the
// application id ("app.tessaly.Tessaly") as its name on the session bus and
// serves the freedesktop application interface's Activate at
// "/app/tessaly/Tessaly"; a later copy hands its launch over through that
// call (with the launch's activation token, when the desktop gave one) and
// ends. Without a session bus every copy runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    enum class Claim {
        First,      // this copy owns the name and serves Activate
        HandedOver, // the running copy took the launch: end this one
        NoBus,      // no session bus: run on its own
        Silent,     // another copy owns the name but does not answer
    };

    // `bus`: the session bus unless a test gives its own.
    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString serviceName();
    static QString objectPath();
    static QString interfaceName();
    // How long a second copy waits for the running one to answer.
    static constexpr int HandOverTimeoutMs = 10000;

    // Takes the name, or hands the launch to its owner. The environment
    // gives the launch's tokens (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID).
    Claim claim(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // The launch's platform data for Activate: "activation-token" and
    // "desktop-startup-id" where the environment has them.
    static QVariantMap platformData(const QProcessEnvironment& environment);

public Q_SLOTS:
    // The freedesktop Activate call of a later launch. A token in
    // `platformData` ("activation-token") lets the compositor give the
    // window focus.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

Q_SIGNALS:
    // A later launch (or a desktop shell) asked the application to come to
    // the front.
    void activated();

private:
    QDBusConnection m_bus;
    bool m_serving = false;
};

} // namespace tessaly
