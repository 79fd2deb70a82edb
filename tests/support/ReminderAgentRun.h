#pragma once

// The real reminder agent (tessaly-reminders, beside the test programs) on
// the test's session bus: who holds its name, stopping it, and running one
// as a child whose log the test reads.

#include "fakes/FakeNotificationServer.h"
#include "notify/NotificationRequest.h"
#include "notify/ReminderAgentProcess.h"
#include "notify/ReminderAgentService.h"
#include "support/Await.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <csignal>

namespace tessaly::test {

// A reminder of an event that starts a minute after it, due `seconds` after
// `now` (whole seconds, as the set holds them), worth showing late for half
// an hour.
inline NotificationRequest reminderDueAt(const QString& id, const QDateTime& now, int seconds,
                                         const QString& title = {})
{
    const QDateTime fire = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + seconds);
    NotificationRequest r;
    r.identifier = QStringLiteral("event-") + id;
    r.title = title.isEmpty() ? QStringLiteral("予定 ") + id : title;
    r.body = QStringLiteral("10:00–10:30・あと1分");
    r.category = QStringLiteral("event");
    r.fireDate = fire.date();
    r.fireTime = fire.time();
    r.lateUntil = fire.addSecs(1800);
    return r;
}

// How the notification server receives a title of ours.
inline QString shownTitle(const QString& title)
{
    return QChar(0x2068) + title + QChar(0x2069);
}

// The titles the server was given, in order.
inline QStringList summaries(const FakeNotificationServer& server)
{
    QStringList out;
    for (const auto& n : server.notifications)
        out << n.summary;
    return out;
}

// A call of the agent's `method` ("Refusal", "Held", "Reload").
inline QDBusMessage agentMethod(const QString& method)
{
    return QDBusMessage::createMethodCall(ReminderAgentProcess::serviceName, ReminderAgentService::objectPath,
                                          ReminderAgentService::interfaceName, method);
}

// What the agent answers to `method`.
inline QString agentAnswer(const QString& method)
{
    return QDBusConnection::sessionBus().call(agentMethod(method), QDBus::Block, 5000).arguments().value(0).toString();
}

// Writes `bytes` as a new file at `path` (what stood there is removed
// first, so a link is replaced, not followed).
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString reminderAgentProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaly-reminders");
}

// The application starts the agent beside the test programs, and the agent
// opens URLs and starts Tessaly through stand-ins that do nothing. False
// when that agent is not there.
inline bool useTheBuiltAgent()
{
    qputenv("TESSALY_REMINDERS_PROGRAM", QFile::encodeName(reminderAgentProgram()));
    qputenv("TESSALY_URL_OPENER", "/bin/true");
    qputenv("TESSALY_APP_PROGRAM", "/bin/true");
    return QFileInfo(reminderAgentProgram()).isExecutable();
}

// What the bus answers to `method` about the agent's name.
inline QDBusMessage askTheBusAboutTheAgent(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call << ReminderAgentProcess::serviceName;
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}

// The process that holds the agent's name; 0 when none does.
inline qint64 agentPid()
{
    const QDBusMessage reply = askTheBusAboutTheAgent(QStringLiteral("GetConnectionUnixProcessID"));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toLongLong() : 0;
}

// The unique bus name of the agent that holds the name; empty when none does.
inline QString agentOwner()
{
    const QDBusMessage reply = askTheBusAboutTheAgent(QStringLiteral("GetNameOwner"));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

inline bool agentRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(ReminderAgentProcess::serviceName);
}

// Ends whatever agent holds the name, as the session's end does.
inline void stopAgent(int signal = SIGTERM)
{
    const qint64 pid = agentPid();
    if (pid > 0)
        ::kill(pid_t(pid), signal);
    waitUntil([] { return !agentRuns(); });
}

// The wall clock of every agent started from now on (by the test or by the
// application's link, which pass on the environment), moved by the test:
// TESSALY_REMINDERS_CLOCK names the file that holds it.
class AgentClock {
public:
    explicit AgentClock(const QDateTime& start)
    {
        QDir().mkpath(QDir::homePath() + QStringLiteral("/agent-clock"));
        m_path = QDir::homePath() + QStringLiteral("/agent-clock/now");
        set(start);
        qputenv("TESSALY_REMINDERS_CLOCK", QFile::encodeName(m_path));
    }
    ~AgentClock() { qunsetenv("TESSALY_REMINDERS_CLOCK"); }
    AgentClock(const AgentClock&) = delete;
    AgentClock& operator=(const AgentClock&) = delete;

    // Sets the agents' clock to `now` (the file replaced in one step).
    void set(const QDateTime& now)
    {
        m_now = now;
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(now.toMSecsSinceEpoch()));
            file.commit();
        }
    }
    QDateTime now() const { return m_now; }

private:
    QString m_path;
    QDateTime m_now;
};

// An agent started by the test as its child, with its log lines kept.
class AgentChild {
public:
    AgentChild() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~AgentChild() { stop(); }

    // Starts it and waits until it holds its name.
    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its log on its standard error, wherever Qt would send it otherwise.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(reminderAgentProgram(), {});
        return m_process.waitForStarted(5000) && waitUntil([] { return agentRuns(); });
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
        waitUntil([] { return !agentRuns(); }, std::chrono::seconds(2));
    }
    // Everything it logged so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAll());
        return m_log;
    }
    bool waitForLog(const QString& part, std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        return waitUntil([&] { return log().contains(part); }, timeout);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_log;
};

} // namespace tessaly::test
