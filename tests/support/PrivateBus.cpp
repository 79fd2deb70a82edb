/*
 * Runs a dbus-daemon as a child process on a socket in a temporary folder and hands out
 * connections to it. start() has to succeed first, since it reads the address that connect() and
 * environment() use. The names given to connect() are kept so that the destructor can drop those
 * connections before it ends the daemon.
 */
#include "support/PrivateBus.h"

#include <QDeadlineTimer>
#include <QFile>

using namespace Qt::StringLiterals;

namespace tessaly::test {

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    // QtDBus holds named connections for the whole process, so they would outlive this object
    // unless dropped by name.
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        // Reaps the daemon after kill(); returns at once when the first wait already saw it end.
        m_daemon.waitForFinished(5000);
    }
}

bool PrivateBus::start()
{
    if (!m_dir.isValid())
        return false;
    const QString config = m_dir.filePath(u"bus.conf"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // `unix:dir=` lets the daemon pick the socket's name, so the address has to be read back from
    // its output.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=" + m_dir.path().toUtf8() + "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n");
    file.close();
    // Keeps warnings on standard error out of the address read below.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
    if (!m_daemon.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(10000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (!m_daemon.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        out += m_daemon.readAllStandardOutput();
    }
    // Without a newline indexOf() gives -1, left() returns nothing and start() fails.
    m_address = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

QProcessEnvironment PrivateBus::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    return environment;
}

} // namespace tessaly::test
