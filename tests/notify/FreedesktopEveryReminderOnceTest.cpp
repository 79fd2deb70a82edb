// Every reminder shown once, by the reminder agent or by Tessaly, never both
// and never none, with the real tessaly-reminders on a private session bus,
// a fake notification server, and Tessaly as it runs over a fake Google: the
// agent and the data folder lost while Tessaly runs, and more reminders than
// the agent's set can hold, with Tessaly open and with Tessaly closed. The
// agent's clock and Tessaly's move together as the test says.

#include "fakes/FakeNotificationServer.h"
#include "notify/PendingSet.h"
#include "support/Await.h"
#include "support/ReminderAgentRun.h"
#include "support/RunningTessaly.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

namespace {

const QDateTime morning(wednesday, QTime(9, 0));

// The titles the server showed, with how often each.
QMap<QString, int> shownCounts(const FakeNotificationServer& server)
{
    QMap<QString, int> counts;
    for (const auto& n : server.notifications)
        counts[n.summary] += 1;
    return counts;
}

// One event of the world: its title and when its reminder (the default,
// ten minutes before it) comes.
struct Planned {
    QString title;
    QDateTime fire;
    QDateTime end;
};

// `count` events of 20 minutes on Wednesday from 10:00, `perSlot` of them
// starting together, a slot every `minutes` minutes; titles `padding`
// characters long before their number.
QList<Planned> plan(ModelTestBed& world, int count, int perSlot, int minutes, int padding)
{
    QList<Planned> planned;
    for (int i = 0; i < count; ++i) {
        const QDateTime start = QDateTime(wednesday, QTime(10, 0)).addSecs(qint64(i / perSlot) * minutes * 60);
        const QString title = QString(padding, u'長') + u"予定 %1"_s.arg(i);
        world.addTimed(ModelTestBed::Primary, title, start, start.addSecs(20 * 60));
        planned.append({title, start.addSecs(-10 * 60), start.addSecs(20 * 60)});
    }
    return planned;
}

QList<QDateTime> fireTimes(const QList<Planned>& planned)
{
    QList<QDateTime> times;
    for (const Planned& p : planned)
        if (!times.contains(p.fire))
            times.append(p.fire);
    std::sort(times.begin(), times.end());
    return times;
}

// Nothing shown twice, and the titles shown are exactly `expected`.
QString compareShown(const FakeNotificationServer& server, const QStringList& expected)
{
    const QMap<QString, int> counts = shownCounts(server);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() != 1)
            return u"shown %1 times: …%2"_s.arg(it.value()).arg(it.key().right(12));
    for (const QString& title : expected)
        if (!counts.contains(shownTitle(title)))
            return u"never shown: …"_s + title.right(10);
    if (counts.size() != expected.size())
        return u"%1 shown, %2 expected"_s.arg(counts.size()).arg(expected.size());
    return {};
}

// Moves both clocks to each time a reminder of `planned` comes in turn,
// waiting each time until as many have been shown; then what was shown is
// compared (compareShown()). What went wrong, or empty.
QString walkThrough(ModelTestBed& world, AgentClock& agentClock, const FakeNotificationServer& server,
                    const QList<Planned>& planned)
{
    QStringList expected;
    for (const QDateTime& fire : fireTimes(planned)) {
        moveClocks(world, agentClock, fire);
        for (const Planned& p : planned)
            if (p.fire == fire)
                expected << p.title;
        if (!waitUntil([&] { return server.notifications.size() >= expected.size(); }, 10s))
            return u"by %1: %2"_s.arg(fire.toString(u"HH:mm"_s), compareShown(server, expected));
    }
    QTest::qWait(300);
    return compareShown(server, expected);
}

} // namespace

class FreedesktopEveryReminderOnceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a private session bus (dbus-run-session)");
        QVERIFY(useTheBuiltAgent());
    }

    void init()
    {
        QFile::remove(PendingSet::path());
        QFile::remove(DeliveredLog::defaultPath());
    }

    void cleanup() { stopAgent(); }

    // The data folder (or only the set in it) removed and the agent killed
    // while Tessaly runs: Tessaly starts the agent again, which finds no
    // set. Tessaly hands it its set again (and holds its lock in the folder
    // made anew); until the agent holds it, Tessaly shows its reminders
    // itself. Every later reminder is shown once.
    void agentAndFolderLostWhileTessalyRuns_data()
    {
        QTest::addColumn<bool>("wholeFolder");
        QTest::newRow("the folder") << true;
        QTest::newRow("the set only") << false;
    }
    void agentAndFolderLostWhileTessalyRuns()
    {
        QFETCH(bool, wholeFolder);
        FakeNotificationServer server;
        QVERIFY(server.start());
        ModelTestBed world(ModelTestBed::Start::SignedIn, morning);
        const QList<Planned> planned = plan(world, 4, 1, 10, 0);
        AgentClock agentClock(morning);
        RunningTessaly tessaly(world);
        world.clock.advance(1s);
        QVERIFY(waitUntil([&] { return tessaly.rebuilt.count() >= 1 && tessaly.center.isHandedOff(); }));
        const qint64 first = agentPid();
        QVERIFY(first > 0);

        const QString folder = QFileInfo(PendingSet::path()).absolutePath();
        if (wholeFolder) {
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
                QVERIFY(QFile::remove(folder + u"/"_s + name));
            QVERIFY(QDir().rmdir(folder));
        } else {
            QVERIFY(QFile::remove(PendingSet::path()));
        }
        ::kill(pid_t(first), SIGKILL);
        QVERIFY(waitUntil([&] { return agentPid() > 0 && agentPid() != first; }));
        // As time goes on, Tessaly hands the new agent its set again, in the
        // folder as it is now.
        QVERIFY2(waitUntil(
                     [&] {
                         moveClocks(world, agentClock, world.clock.now().addMSecs(200));
                         return QFileInfo::exists(PendingSet::path()) && !tessaly.center.setDigest().isEmpty()
                                && agentAnswer(u"Held"_s) == tessaly.center.setDigest();
                     },
                     10s),
                 qPrintable(u"Tessaly wrote %1, the agent holds %2"_s.arg(tessaly.center.setDigest().left(8),
                                                                          agentAnswer(u"Held"_s).left(8))));
        QVERIFY(world.clock.now() < planned.first().fire);

        const QString problem = walkThrough(world, agentClock, server, planned);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Served by the agent again, and one copy of Tessaly per data
        // folder still: its lock is in the folder as it is now.
        QVERIFY(waitUntil([&] { return tessaly.center.isHandedOff(); }));
        DataFolderLock second;
        QCOMPARE(second.take(), DataFolderLock::Result::HeldElsewhere);
    }

    // More reminders than the agent's set holds (by their size, or by their
    // number) with Tessaly open throughout: each is shown once, by the agent
    // or by Tessaly.
    void overBudgetWithTessalyOpen_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("perSlot");
        QTest::addColumn<int>("padding");
        QTest::newRow("60 with titles of 3,000 characters") << 60 << 1 << 3000;
        QTest::newRow("520") << 520 << 20 << 0;
    }
    void overBudgetWithTessalyOpen()
    {
        QFETCH(int, count);
        QFETCH(int, perSlot);
        QFETCH(int, padding);
        FakeNotificationServer server;
        QVERIFY(server.start());
        ModelTestBed world(ModelTestBed::Start::SignedIn, morning);
        const QList<Planned> planned = plan(world, count, perSlot, 2, padding);
        AgentClock agentClock(morning);
        RunningTessaly tessaly(world);
        world.clock.advance(1s);
        QVERIFY(waitUntil([&] { return tessaly.rebuilt.count() >= 1 && tessaly.center.isHandedOff(); }));
        const std::optional<QList<NotificationRequest>> set = PendingSet::read(PendingSet::path());
        QVERIFY(set);
        QVERIFY2(set->size() < count, "the set holds them all");

        const QString problem = walkThrough(world, agentClock, server, planned);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The same with Tessaly closed part of the way: the set it last wrote
    // holds the reminders that come next (it was written again as the
    // earliest fired), so the agent shows those; what the set had no room
    // for is logged with its count, and shown when Tessaly next runs if its
    // event has not ended by then.
    void overBudgetWithTessalyClosed()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        ModelTestBed world(ModelTestBed::Start::SignedIn, morning);
        // A reminder every five minutes; each event ends half an hour after
        // its reminder.
        const QList<Planned> planned = plan(world, 60, 1, 5, 3000);
        const QList<QDateTime> fires = fireTimes(planned);
        AgentClock agentClock(morning);
        // The agent of the session.
        AgentChild agent;
        QVERIFY(agent.start());
        QStringList expected;
        QStringList held;
        {
            RunningTessaly tessaly(world);
            world.clock.advance(1s);
            QVERIFY(waitUntil([&] { return tessaly.rebuilt.count() >= 1 && tessaly.center.isHandedOff(); }));
            for (int i = 0; i < 20; ++i) {
                moveClocks(world, agentClock, fires.at(i));
                expected << planned.at(i).title;
                QVERIFY2(waitUntil([&] { return server.notifications.size() >= expected.size(); }, 10s),
                         qPrintable(compareShown(server, expected)));
            }
            // A moment later, the agent holds what Tessaly wrote last.
            const int rebuilds = int(tessaly.rebuilt.count());
            moveClocks(world, agentClock, fires.at(19).addSecs(5));
            waitUntil([&] { return tessaly.rebuilt.count() > rebuilds; }, 2s);
            QVERIFY(waitUntil([&] { return tessaly.center.isHandedOff(); }));
            const std::optional<QList<NotificationRequest>> set = PendingSet::read(PendingSet::path());
            QVERIFY(set);
            for (const NotificationRequest& r : *set)
                held << r.title;
            QVERIFY2(held.size() >= 10 && held.size() < 40, qPrintable(QString::number(held.size())));
        }
        // Tessaly has quit: the agent shows the next ones, those the set
        // held, each at its time.
        QStringList next;
        for (int i = 20; i < 20 + held.size(); ++i)
            next << planned.at(i).title;
        QCOMPARE(held, next);
        for (int i = 20; i < 20 + held.size(); ++i) {
            moveClocks(world, agentClock, fires.at(i));
            expected << planned.at(i).title;
            QVERIFY2(waitUntil([&] { return server.notifications.size() >= expected.size(); }, 10s),
                     qPrintable(compareShown(server, expected)));
        }
        QVERIFY2(agent.waitForLog(u"left out"_s, 5s), qPrintable(agent.log()));
        // Ten more come due while Tessaly is closed; none is shown.
        const int last = 20 + int(held.size()) + 9;
        moveClocks(world, agentClock, fires.at(last).addSecs(60));
        QTest::qWait(500);
        QCOMPARE(compareShown(server, expected), QString());

        // Tessaly starts again a minute after the last of them: the six whose
        // events have not ended are shown at once, the four others not.
        for (int i = last - 5; i <= last; ++i)
            expected << planned.at(i).title;
        {
            RunningTessaly tessaly(world);
            world.clock.advance(1s);
            agentClock.set(world.clock.now());
            QVERIFY2(waitUntil([&] { return server.notifications.size() >= expected.size(); }, 10s),
                     qPrintable(compareShown(server, expected)));
            // And the rest at their time.
            for (int i = last + 1; i < planned.size(); ++i) {
                moveClocks(world, agentClock, fires.at(i));
                expected << planned.at(i).title;
                QVERIFY2(waitUntil([&] { return server.notifications.size() >= expected.size(); }, 10s),
                         qPrintable(compareShown(server, expected)));
            }
            QTest::qWait(300);
        }
        QCOMPARE(compareShown(server, expected), QString());
    }
};

TESSALY_TEST_MAIN(FreedesktopEveryReminderOnceTest)
#include "FreedesktopEveryReminderOnceTest.moc"
