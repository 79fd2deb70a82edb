// How the real tessaly-reminders reads its set, on a private session bus
// with a fake notification server: a data folder renamed away and replaced
// (a restore, a sync tool), a flood of Reload() calls, and an agent killed
// while it shows a reminder.

#include "fakes/FakeNotificationServer.h"
#include "notify/DeliveredLog.h"
#include "notify/PendingSet.h"
#include "support/Await.h"
#include "support/ReminderAgentRun.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

namespace {

// The bytes a process has read so far, from files, pipes and sockets alike.
qint64 bytesRead(qint64 pid)
{
    QFile io(u"/proc/%1/io"_s.arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

class FreedesktopAgentSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a private session bus (dbus-run-session)");
        QVERIFY(useTheBuiltAgent());
    }

    void init()
    {
        QDir(QFileInfo(PendingSet::path()).absolutePath()).removeRecursively();
        QVERIFY(!PendingSet::path().isEmpty());
    }

    void cleanup() { stopAgent(); }

    // The data folder renamed away and a new one put in its place while
    // Tessaly is closed, with no reminder waiting (nothing rings the
    // agent's alarm): the agent reads each new set at once, three times in
    // a row.
    void folderRenamedAwayAndReplaced()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        const QString folder = QFileInfo(PendingSet::path()).absolutePath();
        QVERIFY(PendingSet::write(PendingSet::path(), {}));
        AgentChild agent;
        QVERIFY(agent.start());
        QTest::qWait(200);
        QStringList expected;
        for (int round = 0; round < 3; ++round) {
            // Made aside, then renamed in, as a restore does: a reminder
            // that came due a moment ago, still worth showing.
            const QString aside = folder + u".restored"_s;
            const QString id = u"round%1"_s.arg(round);
            QVERIFY(PendingSet::write(aside + u"/reminders-pending.json"_s,
                                      {reminderDueAt(id, QDateTime::currentDateTime(), -1)}));
            QVERIFY(QDir().rename(folder, folder + u".old%1"_s.arg(round)));
            QVERIFY(QDir().rename(aside, folder));
            expected << shownTitle(u"予定 "_s + id);
            QVERIFY2(waitUntil([&] { return server.notifications.size() == expected.size(); }, 5s),
                     qPrintable(agent.log()));
        }
        QTest::qWait(300);
        QCOMPARE(summaries(server), expected);
    }

    // Reload() called thousands of times with a set of nearly 256 KiB: each
    // call reads nothing while the set has not changed, the schedule is as
    // before, and a set written anew meanwhile is still read.
    void reloadFloodChangesNothing()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        AgentClock clock(now);
        QList<NotificationRequest> set;
        for (int i = 0; i < 120; ++i)
            set << reminderDueAt(u"full%1"_s.arg(i), now, 60 + i, QString(700, u'長') + QString::number(i));
        QStringList kept;
        QVERIFY(PendingSet::write(PendingSet::path(), set, &kept));
        const qint64 setSize = QFileInfo(PendingSet::path()).size();
        QVERIFY2(setSize > 200 * 1024, qPrintable(QString::number(setSize)));
        AgentChild agent;
        QVERIFY(agent.start());
        QDBusConnection bus = QDBusConnection::sessionBus();
        QCOMPARE(bus.call(agentMethod(u"Reload"_s), QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);

        const qint64 before = bytesRead(agent.pid());
        QVERIFY(before >= 0);
        // As many at once as the bus lets one connection wait for.
        constexpr int Calls = 2000;
        constexpr int AtOnce = 100;
        int sent = 0;
        int answered = 0;
        QStringList errors;
        std::function<void()> pump = [&] {
            while (sent < Calls && sent - answered - int(errors.size()) < AtOnce) {
                ++sent;
                auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(agentMethod(u"Reload"_s), 60000), this);
                connect(watcher, &QDBusPendingCallWatcher::finished, this, [&, watcher] {
                    if (watcher->isError())
                        errors << watcher->error().message();
                    else
                        ++answered;
                    watcher->deleteLater();
                    pump();
                });
            }
        };
        pump();
        QVERIFY2(waitUntil([&] { return answered + errors.size() == Calls; }, 120s),
                 qPrintable(QString::number(answered)));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0)));
        const qint64 read = bytesRead(agent.pid()) - before;
        // The calls themselves, and not the set once for each.
        QVERIFY2(read < 2 * setSize + Calls * 1024,
                 qPrintable(u"%1 bytes read for %2 calls (the set: %3 bytes)"_s.arg(read).arg(Calls).arg(setSize)));
        QCOMPARE(bus.call(agentMethod(u"Refusal"_s), QDBus::Block, 5000).arguments().value(0).toString(), QString());

        // The schedule is as it was: the first reminder at its time, once.
        clock.set(now.addSecs(60));
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }, 10s));
        QCOMPARE(server.notifications.first().summary, shownTitle(set.first().title));
        // A set written anew (of the same size) is read at the next call.
        QList<NotificationRequest> changed = set;
        changed[1].title = QString(700, u'新') + u"1"_s;
        QVERIFY(PendingSet::write(PendingSet::path(), changed));
        QCOMPARE(bus.call(agentMethod(u"Reload"_s), QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        clock.set(now.addSecs(61));
        QVERIFY(waitUntil([&] { return server.notifications.size() == 2; }, 10s));
        QCOMPARE(server.notifications.at(1).summary, shownTitle(changed.at(1).title));
        QTest::qWait(300);
        QCOMPARE(server.notifications.size(), 2);
    }

    // Killed while a reminder is on its way to the server (taken, not yet
    // answered): it is not shown again (never twice), and the next start
    // of the agent logs that it may not have been shown.
    void killedWhileShowingIsLoggedAtItsNextStart()
    {
        FakeNotificationServer server;
        server.hangNotify = true;
        QVERIFY(server.start());
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        AgentClock clock(now);
        QVERIFY(PendingSet::write(PendingSet::path(), {reminderDueAt(u"x"_s, now, 60), reminderDueAt(u"y"_s, now, 120)}));
        {
            AgentChild agent;
            QVERIFY(agent.start());
            clock.set(now.addSecs(60));
            QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));
            ::kill(pid_t(agent.pid()), SIGKILL);
        }
        server.hangNotify = false;
        AgentChild again;
        QVERIFY(again.start());
        QVERIFY2(again.waitForLog(u"event-x"_s, 5s), qPrintable(again.log()));
        QVERIFY2(again.log().contains(u"may not have been shown"_s), qPrintable(again.log()));
        QVERIFY2(!again.log().contains(u"event-y"_s), qPrintable(again.log()));
        QTest::qWait(300);
        QCOMPARE(server.notifications.size(), 1);
        clock.set(now.addSecs(120));
        QVERIFY(waitUntil([&] { return server.notifications.size() == 2; }));
        // Logged once, not at every start.
        again.stop();
        AgentChild third;
        QVERIFY(third.start());
        QTest::qWait(500);
        QVERIFY2(!third.log().contains(u"event-x"_s), qPrintable(third.log()));
    }
};

TESSALY_TEST_MAIN(FreedesktopAgentSetTest)
#include "FreedesktopAgentSetTest.moc"
