// The reminder agent where the user's session goes wrong, the real
// tessaly-reminders on a private session bus with a fake notification
// server: the data folder removed and made again while both run (also
// while the application holds its lock there), a pending
// set it refuses (the application then shows the reminders itself), no
// notification server or one that does not answer (tried again, logged,
// shown once), an agent killed (the application starts it again), and the
// longest texts a calendar can hold.

#include "fakes/FakeNotificationServer.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "notify/DeliveredLog.h"
#include "notify/FreedesktopNotifications.h"
#include "notify/NotificationCenter.h"
#include "notify/Notifier.h"
#include "notify/PendingSet.h"
#include "notify/ReminderAgentLink.h"
#include "notify/ReminderStage.h"
#include "platform/AppPaths.h"
#include "platform/DataFolderLock.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/ReminderAgentRun.h"
#include "support/RunningTessaly.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

namespace {

// A reminder due `seconds` from now.
NotificationRequest dueIn(const QString& id, int seconds)
{
    return reminderDueAt(id, QDateTime::currentDateTime(), seconds);
}

// Removes `folder` and all in it, as `rm -rf` does: a file that goes
// meanwhile (the agent removes a note of its own) is no failure.
bool removeFolder(const QString& folder)
{
    return waitUntil([&] { return QDir(folder).removeRecursively(); }, 2s);
}

// The digest of the set at `path`, as the agent gives it.
QString fileDigest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? PendingSet::digest(file.readAll()) : QString();
}

// Whether an agent other than the one of `pid` holds the name.
bool anotherAgent(qint64 pid)
{
    const qint64 now = agentPid();
    return now > 0 && now != pid;
}

// The application's side: its schedule shown through the same server, on a
// clock of the test's own, its link to the agent, and the set it writes as
// the notifier does (again whenever the link asks for it, unless the test
// says otherwise).
struct App {
    ManualClock clock{QDateTime::currentDateTime()};
    FreedesktopNotifications presenter{QDBusConnection::sessionBus(), 2000};
    NotificationCenter center{presenter, clock};
    std::unique_ptr<ReminderAgentLink> link;
    QList<NotificationRequest> set;
    bool writesWhenAsked = true;

    App()
    {
        QObject::connect(&center, &NotificationCenter::setWanted, &center, [this] {
            if (writesWhenAsked)
                write(set);
        });
        write({});
        link = std::make_unique<ReminderAgentLink>(QDBusConnection::sessionBus(), center);
        link->start();
    }
    void write(const QList<NotificationRequest>& requests)
    {
        set = requests;
        PendingSet::Written written;
        QVERIFY(PendingSet::write(PendingSet::path(), set, &written));
        center.handOver(written.kept, written.digest);
    }
};

} // namespace

class FreedesktopAgentRecoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a private session bus (dbus-run-session)");
        QVERIFY(useTheBuiltAgent());
    }

    void init()
    {
        UserDefaults::standard().remove(u"notifyEvents"_s);
        UserDefaults::standard().remove(u"notifyDues"_s);
        QFile::remove(PendingSet::path());
        // Each test's reminders are new to the agent.
        QFile::remove(DeliveredLog::defaultPath());
    }

    void cleanup() { stopAgent(); }

    // The data folder goes (the user cleared it) and comes back while the
    // agent and the application run: the application makes it again when it
    // writes, and the agent follows the file through all of it.
    void dataFolderRemovedAndMadeAgain()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        const QString pending = PendingSet::path();
        const QString folder = QFileInfo(pending).absolutePath();
        AgentChild agent;
        QVERIFY(agent.start());

        // Gone, then written by the application's next rebuild.
        QVERIFY(removeFolder(folder));
        QTest::qWait(200);
        QVERIFY(PendingSet::write(pending, {dueIn(u"a"_s, 2)}));
        QCOMPARE(QFileInfo(folder).permissions()
                     & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(waitUntil([&] { return server.notifications.size() == 1; }, 10s), qPrintable(agent.log()));
        QCOMPARE(summaries(server), QStringList{shownTitle(u"予定 a"_s)});

        // Gone and made again by someone else, then written.
        QVERIFY(removeFolder(folder));
        QTest::qWait(200);
        QVERIFY(QDir().mkpath(folder));
        QTest::qWait(200);
        QVERIFY(PendingSet::write(pending, {dueIn(u"b"_s, 2)}));
        QVERIFY2(waitUntil([&] { return server.notifications.size() == 2; }, 10s), qPrintable(agent.log()));

        // The file alone removed and written again.
        QVERIFY(QFile::remove(pending));
        QTest::qWait(200);
        QVERIFY(PendingSet::write(pending, {dueIn(u"c"_s, 2)}));
        QVERIFY2(waitUntil([&] { return server.notifications.size() == 3; }, 10s), qPrintable(agent.log()));
        QCOMPARE(summaries(server), (QStringList{shownTitle(u"予定 a"_s), shownTitle(u"予定 b"_s),
                                                 shownTitle(u"予定 c"_s)}));
    }

    // The data folder removed or replaced while Tessaly runs and holds its
    // lock there (the open lock keeps a removed folder alive, so the folder
    // itself reports nothing), and Tessaly's next rebuild makes it again:
    // - removed (its files, then itself): the folder above reports it, and
    //   the agent follows the set into the folder made again;
    // - moved away with the folders above it (a sync tool or a restore that
    //   swaps the whole tree): nothing reports it; Tessaly tells the agent
    //   (Reload()) once it has written its set there;
    // - the same while Tessaly reaches no session bus (started from
    //   elsewhere) and cannot tell the agent: the agent looks again at its
    //   next alarm.
    // Each reminder is shown once, by the agent, and Tessaly holds its lock
    // in the folder as it is now.
    void dataFolderRemovedUnderTheRunningApplication_data()
    {
        QTest::addColumn<bool>("wholeTree");
        QTest::addColumn<bool>("tessalyOnTheBus");
        QTest::newRow("removed") << false << true;
        QTest::newRow("moved away, told by Tessaly") << true << true;
        QTest::newRow("moved away, seen at the agent's alarm") << true << false;
    }
    void dataFolderRemovedUnderTheRunningApplication()
    {
        QFETCH(bool, wholeTree);
        QFETCH(bool, tessalyOnTheBus);
        FakeNotificationServer server;
        QVERIFY(server.start());
        const QString folder = QFileInfo(PendingSet::path()).absolutePath();
        const QString tree = QFileInfo(QFileInfo(folder).absolutePath()).absolutePath();
        const QDateTime nine(wednesday, QTime(9, 0));
        // The tree moved away is put back for the tests after this one, once
        // Tessaly and the agent have ended.
        const auto putBack = qScopeGuard([&] {
            if (QFileInfo::exists(tree + u"-old"_s)) {
                QDir(tree).removeRecursively();
                QDir().rename(tree + u"-old"_s, tree);
            }
        });
        {
            ModelTestBed world(ModelTestBed::Start::SignedIn, nine);
            // Reminders ten minutes before: at 09:30.
            world.addTimed(ModelTestBed::Primary, u"朝会"_s, nine.addSecs(40 * 60), nine.addSecs(60 * 60));
            AgentClock agentClock(nine);
            // The agent of the session.
            AgentChild agent;
            QVERIFY(agent.start());
            const QString agentName = agentOwner();
            RunningTessaly tessaly(world,
                                   tessalyOnTheBus ? QDBusConnection::sessionBus() : QDBusConnection(u"no-bus"_s));
            world.clock.advance(1s);
            QVERIFY(waitUntil([&] { return tessaly.rebuilt.count() == 1; }));
            const QString firstSet = fileDigest(PendingSet::path());
            QVERIFY(waitUntil([&] { return agentAnswer(u"Held"_s) == firstSet; }));
            QVERIFY(waitUntil([&] { return tessaly.center.isHandedOff() == tessalyOnTheBus; }));
            // What the folder reported of that write has reached the agent
            // (each report makes it look at the folder at the path again).
            QTest::qWait(500);

            if (wholeTree) {
                QVERIFY(QDir().rename(tree, tree + u"-old"_s));
            } else {
                const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
                QVERIFY(files.contains(u"tessaly.lock"_s));
                for (const QString& name : files)
                    QFile::remove(folder + u"/"_s + name);
                QTest::qWait(200);
                QVERIFY(QDir().rmdir(folder));
            }
            QTest::qWait(200);

            // Another event, its reminder at 09:45; the next rebuild makes the
            // folder again and writes the set there.
            world.addTimed(ModelTestBed::Primary, u"戻ったフォルダ"_s, nine.addSecs(55 * 60), nine.addSecs(75 * 60));
            world.reload(false, true);
            world.clock.advance(1s);
            QVERIFY(waitUntil([&] { return tessaly.rebuilt.count() == 2; }));
            QVERIFY(QFileInfo::exists(PendingSet::path()));
            const QString secondSet = fileDigest(PendingSet::path());
            QVERIFY(secondSet != firstSet);
            if (tessalyOnTheBus) {
                // Read at once, before anything rings its alarm.
                QVERIFY2(waitUntil([&] { return agentAnswer(u"Held"_s) == secondSet; }), qPrintable(agent.log()));
            } else {
                // Nothing tells the agent until its alarm.
                QTest::qWait(500);
                QVERIFY2(agentAnswer(u"Held"_s) == firstSet, qPrintable(agent.log()));
            }

            moveClocks(world, agentClock, nine.addSecs(30 * 60));
            QVERIFY2(waitUntil([&] { return server.notifications.size() == 1; }, 10s), qPrintable(agent.log()));
            moveClocks(world, agentClock, nine.addSecs(45 * 60));
            QVERIFY2(waitUntil([&] { return server.notifications.size() == 2; }, 10s), qPrintable(agent.log()));
            QTest::qWait(300);
            QCOMPARE(summaries(server), (QStringList{shownTitle(u"朝会"_s), shownTitle(u"戻ったフォルダ"_s)}));
            for (const auto& shown : std::as_const(server.notifications))
                QCOMPARE(shown.sender, agentName);
            QCOMPARE(agentAnswer(u"Held"_s), fileDigest(PendingSet::path()));
            QVERIFY(waitUntil([&] { return tessaly.center.isHandedOff() == tessalyOnTheBus; }));
            // One copy per data folder still: a second one is refused.
            DataFolderLock second;
            QCOMPARE(second.take(), DataFolderLock::Result::HeldElsewhere);
            QCOMPARE(second.holder(), qint64(::getpid()));
        }
    }

    // A set the agent refuses (damaged when an agent starts anew): the
    // application learns it and shows the reminders itself, until the agent
    // holds its set again; and it writes the set again at once.
    void refusedSetIsShownByTheApplication()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        App app;
        QVERIFY(waitUntil([&] { return app.link->isAgentRunning(); }));
        QVERIFY(waitUntil([&] { return app.center.isHandedOff(); }));

        // Damaged, and (for now) not written again. The agent that runs
        // keeps the set it holds; the one started after it has none.
        app.writesWhenAsked = false;
        const QString pending = PendingSet::path();
        QVERIFY(writeBytes(pending, "{\"format\":1,\"requests\":["));
        QVERIFY(waitUntil([] { return !agentAnswer(u"Refusal"_s).isEmpty(); }));
        QVERIFY(app.center.isHandedOff());
        const qint64 first = agentPid();
        ::kill(pid_t(first), SIGKILL);
        QVERIFY(waitUntil([&] { return anotherAgent(first); }));
        QVERIFY(waitUntil([] { return !agentAnswer(u"Refusal"_s).isEmpty(); }));
        QVERIFY(waitUntil([&] { return app.link->isAgentRunning(); }));
        QVERIFY(!app.center.isHandedOff());
        app.center.add(reminderDueAt(u"app"_s, app.clock.now(), 60));
        app.clock.advance(61s);
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));
        QCOMPARE(summaries(server), QStringList{shownTitle(u"予定 app"_s)});

        // A good set again: the agent shows them, the application does not.
        app.write({dueIn(u"agent"_s, 2)});
        QVERIFY(waitUntil([&] { return app.center.isHandedOff(); }));
        QVERIFY(waitUntil([&] { return server.notifications.size() == 2; }, 10s));
        QCOMPARE(summaries(server).last(), shownTitle(u"予定 agent"_s));

        // Damaged again: the application writes its set again at once, and
        // the agent holds it.
        app.writesWhenAsked = true;
        app.write({dueIn(u"later"_s, 600)});
        QVERIFY(waitUntil([&] { return app.center.isHandedOff(); }));
        QVERIFY(writeBytes(pending, "{\"format\":1,\"requests\":["));
        QVERIFY(waitUntil([&] { return PendingSet::read(pending).has_value(); }));
        QVERIFY(waitUntil([&] { return app.center.isHandedOff(); }));
        QCOMPARE(agentAnswer(u"Refusal"_s), QString());
    }

    // No notification server when a reminder comes due (the desktop's has
    // not started yet, or crashed): logged, and shown once one starts.
    void noNotificationServer()
    {
        QVERIFY(PendingSet::write(PendingSet::path(), {dueIn(u"x"_s, 1)}));
        AgentChild agent;
        QVERIFY(agent.start());
        QVERIFY(agent.waitForLog(u"event-x could not be shown"_s));
        FakeNotificationServer server;
        QVERIFY(server.start());
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));
        QCOMPARE(summaries(server), QStringList{shownTitle(u"予定 x"_s)});
        QTest::qWait(1000);
        QCOMPARE(server.notifications.size(), 1);
        // Logged out and in again: not again.
        agent.stop();
        QVERIFY(agent.start());
        QTest::qWait(1000);
        QCOMPARE(server.notifications.size(), 1);
    }

    // A server that takes the calls but never answers: logged; the reminder
    // goes to the server that takes over from it, once.
    void serverThatDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("answersCapabilities");
        QTest::addColumn<QString>("logged");
        QTest::newRow("hangs at once") << false << u"event-x could not be shown"_s;
        QTest::newRow("hangs on the notification") << true << u"did not answer for event-x"_s;
    }
    void serverThatDoesNotAnswer()
    {
        QFETCH(bool, answersCapabilities);
        QFETCH(QString, logged);
        auto hung = std::make_unique<FakeNotificationServer>();
        hung->hang = !answersCapabilities;
        hung->hangNotify = answersCapabilities;
        QVERIFY(hung->start());
        QVERIFY(PendingSet::write(PendingSet::path(), {dueIn(u"x"_s, 1)}));
        AgentChild agent;
        QVERIFY(agent.start());
        QVERIFY2(agent.waitForLog(logged, 20s), qPrintable(agent.log()));
        hung.reset();
        FakeNotificationServer server;
        QVERIFY(server.start());
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));
        QTest::qWait(1000);
        QCOMPARE(summaries(server), QStringList{shownTitle(u"予定 x"_s)});
    }

    // The agent killed: the application starts it again; the agent then
    // shows the set as before. Reminders switched off: not started.
    void killedAgentIsStartedAgain()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        App app;
        QVERIFY(waitUntil([] { return agentPid() > 0; }));
        const qint64 first = agentPid();
        QVERIFY(first > 0);
        ::kill(pid_t(first), SIGKILL);
        QVERIFY(waitUntil([&] { return anotherAgent(first); }));
        QVERIFY(waitUntil([&] { return app.center.isHandedOff(); }));
        app.write({dueIn(u"after"_s, 2)});
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));

        UserDefaults::standard().setValue(u"notifyEvents"_s, false);
        UserDefaults::standard().setValue(u"notifyDues"_s, false);
        stopAgent(SIGKILL);
        QTest::qWait(1000);
        QVERIFY(!agentRuns());
        QVERIFY(!app.center.isHandedOff());
    }

    // An agent that keeps dying is not started over and over; when the
    // application quits with reminders on and no agent, it starts one.
    void dyingAgentIsStartedABoundedNumberOfTimesAndAtQuit()
    {
        App app;
        QVERIFY(waitUntil([] { return agentRuns(); }));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly: the reminder agent ended .* times"_s));
        int restarts = 0;
        for (; restarts < 10; ++restarts) {
            const qint64 pid = agentPid();
            QVERIFY(pid > 0);
            ::kill(pid_t(pid), SIGKILL);
            if (!waitUntil([&] { return anotherAgent(pid); }, 3s))
                break;
        }
        QVERIFY2(restarts < 10, "started again after every end");
        QVERIFY(!agentRuns());
        // The application quits.
        app.link.reset();
        QVERIFY(waitUntil([] { return agentRuns(); }));
    }

    // The longest texts a calendar can hold reach the agent whole or cut,
    // never as a set it refuses: a 9,000-character title with a meeting.
    void longestTextsReachTheAgent()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        const QDateTime now = QDateTime::currentDateTime();
        CalendarEvent event;
        event.id = u"long"_s;
        event.calendarID = u"me@example.com"_s;
        event.title = QString(9000, u'長');
        event.start = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 62);
        event.end = event.start.addSecs(1800);
        event.meetingURL = QUrl(u"https://zoom.example/j/1"_s);
        event.reminders.useDefault = false;
        event.reminders.overrides.append({u"popup"_s, 1});
        const QList<NotificationRequest> requests = ReminderStage::requests(now, {event}, {}, {}, 10);
        QCOMPARE(requests.size(), 1);
        QVERIFY(PendingSet::write(PendingSet::path(), requests));
        AgentChild agent;
        QVERIFY(agent.start());
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }, 15s));
        const auto shown = server.notifications.first();
        QCOMPARE(shown.summary, shownTitle(QString(8192, u'長')));
        QCOMPARE(shown.actions, (QStringList{u"default"_s, u"開く"_s, u"join"_s, u"参加"_s}));
        QVERIFY2(!agent.log().contains(u"refused"_s), qPrintable(agent.log()));
    }
};

TESSALY_TEST_MAIN(FreedesktopAgentRecoveryTest)
#include "FreedesktopAgentRecoveryTest.moc"
