// One running application per session and per data folder: the real
// program started twice on a session bus of the test's own, without any
// session bus, and after a copy was killed.

#include "platform/SingleInstance.h"
#include "support/Await.h"
#include "support/PrivateBus.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Starts the built program as child processes and watches them from outside: who owns the service
// name on a private bus, which process id the lock file holds, and how a child exits. Tests with a
// bus follow the name through a connection of their own; tests without one poll the lock file.
// Where two copies compete, the first must be seen holding the name or the lock before the second
// starts, or either could win. Exit code 0 stands for a completed hand-over, 1 for a copy that
// could neither run nor hand over.
QString program()
{
    return QCoreApplication::applicationDirPath() + u"/tessaly"_s;
}

// The program, started with `environment`; ended with the object.
// `keepErrors`: its stderr is kept for the test instead of passed on.
class Launch {
public:
    // Returns without waiting for the program to come up, so callers wait for a sign of it
    // themselves. Separate channels are what makes readAllStandardError() return anything; when
    // forwarded, stderr goes straight to the test's own.
    explicit Launch(const QProcessEnvironment& environment, bool keepErrors = false)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        m_process.start(program(), {});
    }
    // Kills instead of asking, then waits up to 5 s so that the process is gone before the next
    // step. Locals are destroyed in reverse order, so a Launch declared after its bus or temporary
    // folder ends before they do.
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess& process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// The environment of a launch without any session bus.
QProcessEnvironment withoutBus(const QTemporaryDir& nowhere)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The address names a socket that nothing creates, so connecting fails. Just removing the
    // variable would not do: the D-Bus library may then look for a session bus by itself.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + nowhere.filePath(u"no-bus"_s));
    return environment;
}

// The process id in the data folder's lock file: who holds it, once it runs.
qint64 lockHolder(const QProcessEnvironment& environment)
{
    // Gives 0 when the file cannot be opened or its trimmed text is not a plain number, so polling
    // may begin before the program has created it.
    QFile file(environment.value(u"XDG_DATA_HOME"_s) + u"/Tessaly/tessaly.lock"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

QString ownerOf(QDBusConnection& bus)
{
    // The reply is an error while nobody owns the name, which becomes an empty string here.
    // Otherwise it is the owner's unique connection name, so two equal answers mean the same
    // connection still holds it.
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(SingleInstance::serviceName());
    return owner.isValid() ? owner.value() : QString();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondLaunchHandsOverAndEnds();
    void launchAfterTheFirstEndedRuns();
    void withoutASessionBusASecondCopyOnTheSameDataEnds();
    void withoutASessionBusCopiesOnOtherDataRun();
    void killedCopyDoesNotBlockTheNext();
    void ownerThatDoesNotAnswerIsNotJoined();
};

void SingleInstanceTest::secondLaunchHandsOverAndEnds()
{
    PrivateBus bus;
    QVERIFY(bus.start());
    QDBusConnection watcher = bus.connect(u"watcher"_s);
    QVERIFY(watcher.isConnected());

    Launch first(bus.environment());
    QVERIFY(first.process().waitForStarted());
    QVERIFY(waitUntil([&] { return !ownerOf(watcher).isEmpty(); }, std::chrono::seconds(30)));
    const QString owner = ownerOf(watcher);

    // The running copy answers for its application id.
    const QDBusMessage introspect = watcher.call(QDBusMessage::createMethodCall(
        SingleInstance::serviceName(), SingleInstance::objectPath(), u"org.freedesktop.DBus.Introspectable"_s,
        u"Introspect"_s));
    QCOMPARE(introspect.type(), QDBusMessage::ReplyMessage);
    QVERIFY(introspect.arguments().value(0).toString().contains(u"<interface name=\"org.freedesktop.Application\">"_s));
    QVERIFY(introspect.arguments().value(0).toString().contains(u"<method name=\"Activate\">"_s));

    QElapsedTimer took;
    took.start();
    Launch second(bus.environment());
    QVERIFY(second.process().waitForFinished(30000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    // At once, not after waiting out the hand-over's time-out (generous
    // for a sanitizer build on a busy machine).
    QVERIFY2(took.elapsed() < SingleInstance::HandOverTimeoutMs - 2000, qPrintable(QString::number(took.elapsed())));

    // The first runs on and keeps the name.
    QTest::qWait(300);
    // The pause leaves the first copy time to act on the hand-over. An unchanged unique name then
    // shows that it did not give the name up to the second.
    QVERIFY(first.running());
    QCOMPARE(ownerOf(watcher), owner);
}

void SingleInstanceTest::launchAfterTheFirstEndedRuns()
{
    PrivateBus bus;
    QVERIFY(bus.start());
    QDBusConnection watcher = bus.connect(u"watcher"_s);
    {
        Launch first(bus.environment());
        QVERIFY(waitUntil([&] { return !ownerOf(watcher).isEmpty(); }, std::chrono::seconds(30)));
    }
    // Leaving the block killed the first copy, and the bus drops the name once it notices the
    // closed connection. Without this wait, the next one could be satisfied by the old owner.
    QVERIFY(waitUntil([&] { return ownerOf(watcher).isEmpty(); }));
    Launch next(bus.environment());
    QVERIFY(waitUntil([&] { return !ownerOf(watcher).isEmpty(); }, std::chrono::seconds(30)));
    QVERIFY(next.running());
}

void SingleInstanceTest::withoutASessionBusASecondCopyOnTheSameDataEnds()
{
    QTemporaryDir nowhere;
    const QProcessEnvironment environment = withoutBus(nowhere);
    Launch first(environment);
    // Compares the id instead of testing that the file exists, because a copy killed by an earlier
    // test may have left a file with its own id.
    QVERIFY(waitUntil([&] { return lockHolder(environment) == first.process().processId(); },
                      std::chrono::seconds(30)));

    Launch second(environment, true);
    QVERIFY(second.process().waitForFinished(30000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 1);
    const QString said = QString::fromUtf8(second.process().readAllStandardError());
    QVERIFY2(said.contains(u"TESSALY はすでに起動していて、同じデータフォルダ"_s), qPrintable(said));
    // The message has to name the holder's process id, which is the first copy's. The lock file
    // must still show the same id afterwards, so the refused copy has not written its own into it.
    QVERIFY2(said.contains(QString::number(first.process().processId())), qPrintable(said));
    QVERIFY(first.running());
    QCOMPARE(lockHolder(environment), first.process().processId());
}

void SingleInstanceTest::withoutASessionBusCopiesOnOtherDataRun()
{
    QTemporaryDir nowhere;
    QTemporaryDir otherData;
    const QProcessEnvironment environment = withoutBus(nowhere);
    QProcessEnvironment other = environment;
    // The data folder is the one difference between the two environments; both keep the same dead
    // bus address. Each lock file must therefore come to hold the id of its own copy.
    other.insert(u"XDG_DATA_HOME"_s, otherData.path());
    Launch first(environment);
    Launch second(other);
    QVERIFY(waitUntil([&] { return lockHolder(environment) == first.process().processId(); },
                      std::chrono::seconds(30)));
    QVERIFY(waitUntil([&] { return lockHolder(other) == second.process().processId(); },
                      std::chrono::seconds(30)));
    QVERIFY(first.running());
    QVERIFY(second.running());
}

void SingleInstanceTest::killedCopyDoesNotBlockTheNext()
{
    QTemporaryDir nowhere;
    const QProcessEnvironment environment = withoutBus(nowhere);
    {
        Launch killed(environment);
        QVERIFY(waitUntil([&] { return lockHolder(environment) == killed.process().processId(); },
                          std::chrono::seconds(30)));
        killed.process().kill(); // SIGKILL: no clean-up of its own
        QVERIFY(killed.process().waitForFinished(10000));
        // CrashExit confirms that the signal ended the process, so the next copy really starts
        // after an end without clean-up.
        QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
    }
    Launch next(environment);
    // A file left by the killed copy would still carry the old id. The condition holds only once
    // the new copy has put its own id there.
    QVERIFY(waitUntil([&] { return lockHolder(environment) == next.process().processId(); },
                      std::chrono::seconds(30)));
    QVERIFY(next.running());
}

void SingleInstanceTest::ownerThatDoesNotAnswerIsNotJoined()
{
    PrivateBus bus;
    QVERIFY(bus.start());
    // This process owns the name but answers nothing while it waits below
    // without running its event loop.
    QDBusConnection connection = bus.connect(u"owner"_s);
    SingleInstance owner(connection);
    QCOMPARE(owner.claim(QProcessEnvironment()), SingleInstance::Claim::First);

    Launch second(bus.environment());
    // The second copy may use up the whole hand-over time-out before giving up; the extra 10 s
    // cover its start and exit.
    QVERIFY(second.process().waitForFinished(SingleInstance::HandOverTimeoutMs + 10000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 1);
}

TESSALY_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
