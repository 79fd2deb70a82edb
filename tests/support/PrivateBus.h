#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly::test {

// A session bus of the test's own: a dbus-daemon on a socket in a temporary
// folder, with no services to start, ended with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and waits for its address.
    bool start();
    QString address() const { return m_address; }
    // A connection of this process to the bus, named `name` in QtDBus.
    QDBusConnection connect(const QString& name);
    // This process's environment with the bus as the session bus.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace tessaly::test
