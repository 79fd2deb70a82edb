// The reminder agent with a clock of the test's own: on time, never twice
// (also across restarts), late after a gap while it still makes sense, a
// changed pending set, and pending files it must refuse.

#include "notify/ReminderAgent.h"

#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "notify/DeliveredLog.h"
#include "notify/NotificationCenter.h"
#include "notify/Notifier.h"
#include "notify/PendingSet.h"
#include "support/OpenedUrls.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingPresenter.h"
#include "support/ReminderAgentRun.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

using Outcome = NotificationPresenter::Delivery::Outcome;

namespace {

// Wall time that moves only when the test says so; the alarm rings when
// the time is moved to or past it, as the real one does after a sleep.
class ManualAlarm final : public WallClockAlarm {
public:
    QDateTime current = QDateTime(QDate(2026, 12, 9), QTime(9, 0));
    QDateTime alarm;
    int armed = 0;

    QDateTime now() const override { return current; }
    void setAlarm(const QDateTime& when) override
    {
        alarm = when;
        ++armed;
    }
    // Moves the clock to `when`; rings if the alarm's time has come.
    void moveTo(const QDateTime& when)
    {
        current = when;
        if (alarm.isValid() && alarm <= current)
            Q_EMIT rang();
    }
};

QDateTime dec9(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 9), QTime(hour, minute, second));
}

// A reminder of an event from `start` to `end`, firing at `fire`.
NotificationRequest agentReminder(const QString& id, const QDateTime& fire, const QDateTime& end)
{
    NotificationRequest r;
    r.identifier = u"event-"_s + id;
    r.title = u"予定 "_s + id;
    r.body = u"10:00–10:30・あと10分"_s;
    r.category = u"event"_s;
    r.fireDate = fire.date();
    r.fireTime = fire.time();
    r.lateUntil = end;
    return r;
}

NotificationRequest agentDigest(const QDate& day)
{
    NotificationRequest r;
    r.identifier = u"due-"_s + day.toString(u"yyyy-MM-dd"_s);
    r.title = u"締め切り：今日が期日 1件"_s;
    r.body = u"widgets#1 直す"_s;
    r.fireDate = day;
    r.fireTime = QTime(9, 0);
    r.lateUntil = QDateTime(day.addDays(1), QTime(0, 0));
    return r;
}

QStringList agentIds(const QList<NotificationRequest>& requests)
{
    QStringList out;
    for (const auto& r : requests)
        out << r.identifier;
    return out;
}

// The warnings logged while it lives, kept instead of printed.
class CapturedWarnings {
public:
    QStringList lines;

    CapturedWarnings()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CapturedWarnings::handle);
    }
    ~CapturedWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (s_current && type == QtWarningMsg)
            s_current->lines << message;
    }
    static inline CapturedWarnings* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// The agent over the data folder of the test's home.
struct AgentBed {
    ManualAlarm clock;
    RecordingPresenter presenter;
    QString pendingPath = PendingSet::path();
    QString deliveredPath = DeliveredLog::defaultPath();
    std::unique_ptr<ReminderAgent> agent;

    AgentBed() { QFile::remove(deliveredPath); }
    void write(const QList<NotificationRequest>& requests) { QVERIFY(PendingSet::write(pendingPath, requests)); }
    void startAgent()
    {
        agent = std::make_unique<ReminderAgent>(presenter, clock, pendingPath, deliveredPath);
        agent->start();
    }
    // Lets the folder watch report a change and the presenter be called.
    void settle() const { QTest::qWait(150); }
};

} // namespace

class ReminderAgentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firesEachAtItsTimeInOrder()
    {
        AgentBed bed;
        bed.write({agentReminder(u"b"_s, dec9(9, 2), dec9(10, 30)), agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)),
                   agentDigest(QDate(2026, 12, 10))});
        bed.startAgent();
        QVERIFY(bed.presenter.shown.isEmpty());
        QCOMPARE(bed.clock.alarm, dec9(9, 1));
        bed.clock.moveTo(dec9(9, 0, 59));
        QVERIFY(bed.presenter.shown.isEmpty());
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});
        QCOMPARE(bed.clock.alarm, dec9(9, 2));
        bed.clock.moveTo(dec9(9, 2, 1));
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"event-a"_s, u"event-b"_s}));
        // Nothing else wakes it before tomorrow's digest.
        QCOMPARE(bed.clock.alarm, QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        bed.clock.moveTo(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"event-a"_s, u"event-b"_s, u"due-2026-12-10"_s}));
        QVERIFY(!bed.clock.alarm.isValid());
    }

    // A busy week, Tessaly closed after its last rebuild: each of the 60
    // coming reminders is shown by the agent, once, at its time. Tessaly's
    // own schedule, while it ran, held them all too (it shows those the
    // agent does not hold).
    void aBusyWeekIsShownWholeWithTessalyClosed()
    {
        ModelTestBed world;
        // Wednesday to Saturday, 15 events a day from 10:00 every half hour,
        // each with the default reminder 10 minutes before it.
        for (int day = 0; day < 4; ++day) {
            for (int slot = 0; slot < 15; ++slot) {
                const QDateTime start = at(wednesday.addDays(day), 10 + slot / 2, slot % 2 * 30);
                world.addTimed(ModelTestBed::Primary, u"予定 %1-%2"_s.arg(day).arg(slot), start,
                               start.addSecs(20 * 60));
            }
        }
        world.makeModel();
        struct Expected {
            QString identifier;
            QDateTime fire;
        };
        QList<Expected> expected;
        for (const CalendarEvent& event : world.model->weekEvents())
            expected.append({u"event-%1-%2-10"_s.arg(event.id).arg(event.start.toSecsSinceEpoch()),
                             event.start.addSecs(-10 * 60)});
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected& a, const Expected& b) { return a.fire < b.fire; });
        QCOMPARE(expected.size(), 60);
        {
            RecordingPresenter shownByTessaly;
            NotificationCenter center(shownByTessaly, world.clock);
            GitHubModel github(world.clock);
            Notifier notifier(center, world.clock);
            QSignalSpy rebuilt(&notifier, &Notifier::rebuilt);
            notifier.start(*world.model, github);
            world.clock.advance(1s);
            QVERIFY(QTest::qWaitFor([&] { return rebuilt.count() == 1; }, 2000));
            QStringList all;
            for (const Expected& e : std::as_const(expected))
                all << e.identifier;
            QCOMPARE(agentIds(center.pending()), all);
        }
        world.model.reset();

        AgentBed bed;
        bed.startAgent();
        QStringList shown;
        for (const Expected& e : std::as_const(expected)) {
            bed.clock.moveTo(e.fire.addSecs(-1));
            QCOMPARE(bed.presenter.shown, shown);
            QCOMPARE(bed.clock.alarm, e.fire);
            bed.clock.moveTo(e.fire);
            shown << e.identifier;
            QVERIFY(QTest::qWaitFor([&] { return bed.presenter.shown.size() == shown.size(); }, 2000));
            QCOMPARE(bed.presenter.shown, shown);
        }
        QVERIFY(!bed.clock.alarm.isValid());
        bed.clock.moveTo(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        bed.settle();
        QCOMPARE(bed.presenter.shown.size(), 60);
    }

    void neverTwiceNotAfterARestart()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        bed.startAgent();
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});
        // The application writes the same set again (a rebuild that changed
        // nothing of it): still once.
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30)),
                   agentReminder(u"c"_s, dec9(9, 6), dec9(10, 30))});
        bed.settle();
        bed.clock.moveTo(dec9(9, 2));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});

        // The agent ends (logout) and starts again a minute later.
        bed.agent.reset();
        bed.presenter.shown.clear();
        bed.clock.current = dec9(9, 3);
        bed.startAgent();
        bed.settle();
        QVERIFY(bed.presenter.shown.isEmpty());
        QCOMPARE(agentIds(bed.agent->pending()), (QStringList{u"event-b"_s, u"event-c"_s}));
        bed.clock.moveTo(dec9(9, 6));
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"event-b"_s, u"event-c"_s}));
    }

    void afterAGap_data()
    {
        QTest::addColumn<QDateTime>("wake");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("dropped");
        // Reminder at 09:50 of an event 10:00–10:30; today's digest at 09:00
        // (the agent last looked at 08:00).
        QTest::newRow("woke during the event: both, late, once")
            << dec9(10, 15) << QStringList{u"due-2026-12-09"_s, u"event-m"_s} << QStringList{};
        QTest::newRow("woke after the event, same day: the digest only")
            << dec9(11, 0) << QStringList{u"due-2026-12-09"_s} << QStringList{u"event-m"_s};
        QTest::newRow("woke the next day: neither")
            << QDateTime(QDate(2026, 12, 10), QTime(7, 0)) << QStringList{}
            << QStringList{u"event-m"_s, u"due-2026-12-09"_s};
    }
    void afterAGap()
    {
        QFETCH(QDateTime, wake);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, dropped);
        AgentBed bed;
        bed.clock.current = dec9(8, 0);
        bed.write({agentReminder(u"m"_s, dec9(9, 50), dec9(10, 30)), agentDigest(QDate(2026, 12, 9))});
        bed.startAgent();
        QSignalSpy drops(bed.agent.get(), &ReminderAgent::dropped);
        // The machine sleeps through both and wakes at `wake`.
        bed.clock.moveTo(wake);
        bed.settle();
        QCOMPARE(bed.presenter.shown, shown);
        QStringList got;
        for (const auto& d : drops)
            got << d.at(0).toString();
        QCOMPARE(got, dropped);
        QVERIFY(bed.agent->pending().isEmpty());
        // Another look at the clock shows nothing more.
        bed.clock.moveTo(wake.addSecs(60));
        Q_EMIT bed.clock.rang();
        bed.settle();
        QCOMPARE(bed.presenter.shown, shown);
    }

    void lateStartShowsWhatStillMakesSense()
    {
        // Written yesterday evening by the application; the session starts
        // at 10:10 today.
        AgentBed bed;
        bed.write({agentReminder(u"over"_s, dec9(8, 50), dec9(9, 30)), agentReminder(u"now"_s, dec9(9, 50), dec9(10, 30)),
                   agentDigest(QDate(2026, 12, 8)), agentDigest(QDate(2026, 12, 9)),
                   agentReminder(u"later"_s, dec9(11, 50), dec9(12, 30))});
        bed.clock.current = dec9(10, 10);
        bed.startAgent();
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"due-2026-12-09"_s, u"event-now"_s}));
        QCOMPARE(agentIds(bed.agent->pending()), QStringList{u"event-later"_s});
        QCOMPARE(bed.clock.alarm, dec9(11, 50));
    }

    void changedSetReplacesTheTimers()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 2), dec9(10, 30))});
        bed.startAgent();
        QCOMPARE(bed.clock.alarm, dec9(9, 1));
        // The lead time changed in the settings: the application's rebuild
        // writes other reminders of the same event.
        bed.write({agentReminder(u"b"_s, dec9(9, 2), dec9(10, 30)), agentReminder(u"a30"_s, dec9(9, 30), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor([&] { return bed.clock.alarm == dec9(9, 2); }, 2000));
        QCOMPARE(agentIds(bed.agent->pending()), (QStringList{u"event-b"_s, u"event-a30"_s}));
        bed.clock.moveTo(dec9(9, 1, 30));
        bed.settle();
        QVERIFY(bed.presenter.shown.isEmpty());
        bed.clock.moveTo(dec9(9, 30));
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"event-b"_s, u"event-a30"_s}));
        // Everything switched off: an empty set, and no alarm.
        bed.write({agentReminder(u"c"_s, dec9(9, 40), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor([&] { return bed.clock.alarm == dec9(9, 40); }, 2000));
        bed.write({});
        QVERIFY(QTest::qWaitFor([&] { return !bed.clock.alarm.isValid(); }, 2000));
        QVERIFY(bed.agent->pending().isEmpty());
    }

    void badFilesAreRefusedAndNothingIsLost_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = PendingSet::encode({agentReminder(u"x"_s, dec9(9, 1), dec9(10, 30))});
        QTest::newRow("not JSON") << QByteArray("{\"format\":1,\"requests\":[");
        QTest::newRow("cut short") << good.left(good.size() / 2);
        QTest::newRow("other format") << QByteArray("{\"format\":2,\"requests\":[]}");
        QTest::newRow("oversized") << QByteArray("{\"format\":1,\"requests\":[],\"pad\":\"")
                                              + QByteArray(300 * 1024, 'x') + QByteArray("\"}");
        QByteArray foreign = good;
        foreign.replace("event-x", "other-x");
        QTest::newRow("someone else's request") << foreign;
        QByteArray badTime = good;
        badTime.replace("09:01:00", "25:01:00");
        QTest::newRow("no time") << badTime;
        QByteArray textStart = PendingSet::encode({agentReminder(u"x"_s, dec9(9, 1), dec9(10, 30))});
        textStart.replace("\"sound\":true", "\"sound\":\"yes\"");
        QTest::newRow("sound as text") << textStart;
        // What a set notes of the reminders it had no room for: a count and
        // a time, nothing else.
        const QByteArray noted = good.left(good.size() - 1);
        QTest::newRow("left out: not an object") << noted + ",\"leftOut\":3}";
        QTest::newRow("left out: a count below zero") << noted + ",\"leftOut\":{\"count\":-1,\"from\":1796778000}}";
        QTest::newRow("left out: a count not whole") << noted + ",\"leftOut\":{\"count\":1.5,\"from\":1796778000}}";
        QTest::newRow("left out: no time") << noted + ",\"leftOut\":{\"count\":2}}";
        QTest::newRow("left out: a time out of reach") << noted + ",\"leftOut\":{\"count\":2,\"from\":1e300}}";
        // No more than the 500 the delivered log remembers.
        QList<NotificationRequest> many;
        for (int i = 0; i < 500; ++i)
            many << agentReminder(QString::number(i), dec9(9, 1), dec9(10, 30));
        QJsonObject root = QJsonDocument::fromJson(PendingSet::encode(many)).object();
        QJsonArray list = root.value(u"requests"_s).toArray();
        QCOMPARE(list.size(), 500);
        QJsonObject another = list.first().toObject();
        another.insert(u"identifier"_s, u"event-500"_s);
        list.append(another);
        root.insert(u"requests"_s, list);
        QTest::newRow("more than five hundred") << QJsonDocument(root).toJson(QJsonDocument::Compact);
    }
    void badFilesAreRefusedAndNothingIsLost()
    {
        QFETCH(QByteArray, bytes);
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30))});
        bed.startAgent();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly-reminders: refused .*reminders-pending\\.json "
                                                              u"\\(.+\\); the 1 reminders known before stay$"_s));
        QSignalSpy refusals(bed.agent.get(), &ReminderAgent::refusalChanged);
        QVERIFY(writeBytes(bed.pendingPath, bytes));
        bed.settle();
        QCOMPARE(agentIds(bed.agent->pending()), QStringList{u"event-a"_s});
        QCOMPARE(bed.clock.alarm, dec9(9, 1));
        // Told to the application, which then shows its reminders itself.
        QCOMPARE(refusals.count(), 1);
        QVERIFY(!bed.agent->refusal().isEmpty());
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});
        // A good set again: taken, and told.
        bed.write({agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor([&] { return bed.agent->refusal().isEmpty(); }, 2000));
        QCOMPARE(refusals.count(), 2);
        QCOMPARE(agentIds(bed.agent->pending()), QStringList{u"event-b"_s});
        // Refused again, then the very set it had: taken again, and told.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly-reminders: refused .*reminders-pending\\.json "
                                                              u"\\(.+\\); the 1 reminders known before stay$"_s));
        QVERIFY(writeBytes(bed.pendingPath, bytes));
        QVERIFY(QTest::qWaitFor([&] { return !bed.agent->refusal().isEmpty(); }, 2000));
        bed.write({agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor([&] { return bed.agent->refusal().isEmpty(); }, 2000));
        QCOMPARE(refusals.count(), 4);
        QCOMPARE(agentIds(bed.agent->pending()), QStringList{u"event-b"_s});
    }

    // Only the user's own file, as the application wrote it: a link, a file
    // of another user or one that others may write could hold anyone's
    // reminders.
    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("symbolic link") << u"link"_s;
        QTest::newRow("writable by others") << u"others"_s;
        QTest::newRow("writable by its group") << u"group"_s;
        QTest::newRow("owned by another user") << u"owner"_s;
        QTest::newRow("a pipe, which would never end") << u"pipe"_s;
    }
    void foreignFilesAreRefused()
    {
        QFETCH(QString, how);
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30))});
        bed.startAgent();
        const QByteArray other = PendingSet::encode({agentReminder(u"planted"_s, dec9(9, 2), dec9(10, 30))});
        const QString elsewhere = QDir::homePath() + u"/planted.json"_s;
        QVERIFY(writeBytes(elsewhere, other));
        QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner);
        if (how == u"owner"_s && ::geteuid() != 0)
            QSKIP("only the superuser can give a file to another user");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly-reminders: refused .*reminders-pending\\.json "
                                                              u"\\(.+\\); the 1 reminders known before stay$"_s));
        // Made aside and renamed in, as a single change of the folder.
        const QString staged = bed.pendingPath + u".staged"_s;
        if (how == u"link"_s) {
            QVERIFY(QFile::link(elsewhere, staged));
        } else if (how == u"pipe"_s) {
            QVERIFY(::mkfifo(QFile::encodeName(staged).constData(), 0600) == 0);
        } else {
            QVERIFY(QFile::copy(elsewhere, staged));
            if (how == u"others"_s)
                QVERIFY(::chmod(QFile::encodeName(staged).constData(), 0602) == 0);
            else if (how == u"group"_s)
                QVERIFY(::chmod(QFile::encodeName(staged).constData(), 0620) == 0);
            else
                QVERIFY(::chown(QFile::encodeName(staged).constData(), 65534, 65534) == 0);
        }
        QVERIFY(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(bed.pendingPath).constData()) == 0);
        bed.settle();
        QCOMPARE(agentIds(bed.agent->pending()), QStringList{u"event-a"_s});
        bed.clock.moveTo(dec9(9, 2));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});
    }

    // What a write cut short by a kill left beside the set is gone once the
    // agent starts; a write under way in another process is left alone.
    void leftoversOfKilledWritesAreRemoved()
    {
        AgentBed bed;
        const QString leftover = bed.pendingPath + u".tmp-Ab12Cd"_s;
        QVERIFY(writeBytes(leftover, "{\"format\":1,"));
        bed.startAgent();
        QVERIFY(!QFile::exists(leftover));
    }

    // The data folder removed and made again while the agent runs: it
    // follows the set through it, and keeps what it had meanwhile.
    void followsTheSetThroughItsFolderMadeAgain()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30))});
        bed.startAgent();
        const QString folder = QFileInfo(bed.pendingPath).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        bed.settle();
        QCOMPARE(agentIds(bed.agent->pending()), QStringList{u"event-a"_s});
        QVERIFY(QDir().mkpath(folder));
        bed.settle();
        bed.write({agentReminder(u"b"_s, dec9(9, 2), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor([&] { return agentIds(bed.agent->pending()) == QStringList{u"event-b"_s}; }, 2000));
        // Its parent too.
        const QString parent = QFileInfo(folder).absolutePath();
        QVERIFY(QDir(parent).removeRecursively());
        bed.settle();
        QVERIFY(QDir().mkpath(folder));
        bed.settle();
        bed.write({agentReminder(u"c"_s, dec9(9, 3), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor([&] { return agentIds(bed.agent->pending()) == QStringList{u"event-c"_s}; }, 2000));
        bed.clock.moveTo(dec9(9, 3));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-c"_s});
    }

    // The folder emptied and removed while a file in it stays open (the
    // running application's lock): the folder itself does not report it
    // gone, nor the folder made again; the folder above it does, and the
    // agent reads the set written there at once (the application left the
    // first reminder out of it).
    void readsASetInAFolderMadeAgainAtOnce()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        const QString folder = QFileInfo(bed.pendingPath).absolutePath();
        QFile held(folder + u"/tessaly.lock"_s);
        QVERIFY(held.open(QIODevice::ReadWrite));
        bed.startAgent();
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QVERIFY(QFile::remove(folder + u"/"_s + name));
        bed.settle();
        QVERIFY(QDir().rmdir(folder));
        bed.settle();
        QVERIFY(QDir().mkpath(folder));
        bed.write({agentReminder(u"c"_s, dec9(9, 2), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        QVERIFY(QTest::qWaitFor(
            [&] { return agentIds(bed.agent->pending()) == (QStringList{u"event-c"_s, u"event-b"_s}); }, 2000));
        QCOMPARE(bed.clock.alarm, dec9(9, 2));
        bed.clock.moveTo(dec9(9, 2));
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-c"_s});
    }

    // A folder further up renamed away with the data folder in it (a sync
    // tool or a restore that swaps the whole tree), and the data folder made
    // again in its place: nothing reports that, neither the folder nor the
    // one above it (both moved along). The agent looks again at its next
    // alarm and reads the set written there meanwhile.
    void readsASetInAFolderMadeAgainUnseenAtItsAlarm()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        const QString folder = QFileInfo(bed.pendingPath).absolutePath();
        const QString above = QFileInfo(folder).absolutePath();
        const QString further = QFileInfo(above).absolutePath();
        bed.startAgent();
        QVERIFY(QDir().rename(further, further + u"-old"_s));
        bed.settle();
        QVERIFY(QDir().mkpath(folder));
        bed.write({agentReminder(u"c"_s, dec9(9, 2), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 5), dec9(10, 30))});
        bed.settle();
        QCOMPARE(agentIds(bed.agent->pending()), (QStringList{u"event-a"_s, u"event-b"_s}));
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        QCOMPARE(bed.clock.alarm, dec9(9, 2));
        bed.clock.moveTo(dec9(9, 2));
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"event-a"_s, u"event-c"_s}));
        bed.agent.reset();
        QVERIFY(QDir(further).removeRecursively());
        QVERIFY(QDir().rename(further + u"-old"_s, further));
    }

    // No notification server when it came due: tried again once one starts,
    // or after a wait (the alarm rings for it), and shown once.
    void failedShowingIsTriedAgain()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30)), agentReminder(u"b"_s, dec9(9, 2), dec9(10, 30))});
        bed.startAgent();
        bed.presenter.failures = {Outcome::NotShown};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly-reminders: event-a could not be shown "
                                                              u"\\(made up by the test\\); tried 1 of .*"_s));
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        QCOMPARE(bed.presenter.tried, QStringList{u"event-a"_s});
        QVERIFY(bed.presenter.shown.isEmpty());
        // Noted as shown all the same: the application does not show it.
        QVERIFY(DeliveredLog(bed.deliveredPath).contains(u"event-a"_s));
        // A server starts.
        bed.presenter.changeServer();
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});

        // Twice no server: the alarm rings for the next try.
        bed.presenter.failures = {Outcome::NotShown, Outcome::NotShown};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly-reminders: event-b could not be shown .*"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly-reminders: event-b could not be shown .*"_s));
        bed.clock.moveTo(dec9(9, 2));
        bed.settle();
        QVERIFY(bed.clock.alarm.isValid());
        QVERIFY(bed.clock.alarm > dec9(9, 2));
        QVERIFY(bed.clock.alarm < dec9(9, 5));
        bed.clock.moveTo(bed.clock.alarm);
        bed.settle();
        QCOMPARE(bed.presenter.tried.count(u"event-b"_s), 2);
        bed.clock.moveTo(bed.clock.alarm);
        bed.settle();
        QCOMPARE(bed.presenter.shown, (QStringList{u"event-a"_s, u"event-b"_s}));
        QVERIFY(!bed.clock.alarm.isValid());
        // And never again.
        bed.presenter.changeServer();
        bed.clock.moveTo(dec9(9, 30));
        bed.settle();
        QCOMPARE(bed.presenter.tried, (QStringList{u"event-a"_s, u"event-a"_s, u"event-b"_s, u"event-b"_s, u"event-b"_s}));
    }

    // The server took it but did not answer: it may still show it, so it is
    // not sent to that server again; one that takes over gets it.
    void noAnswerGoesOnlyToAnotherServer()
    {
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), dec9(10, 30))});
        bed.startAgent();
        bed.presenter.failures = {Outcome::NoAnswer};
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^tessaly-reminders: the notification server did not answer for event-a .*"_s));
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        QVERIFY(!bed.clock.alarm.isValid());
        bed.clock.moveTo(dec9(9, 20));
        Q_EMIT bed.clock.rang();
        bed.settle();
        QCOMPARE(bed.presenter.tried, QStringList{u"event-a"_s});
        bed.presenter.changeServer();
        bed.settle();
        QCOMPARE(bed.presenter.shown, QStringList{u"event-a"_s});
    }

    // Tries end: after a few, or once the event is over.
    void triesAreBounded_data()
    {
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("givenUp");
        QTest::newRow("a few tries") << dec9(18, 0) << u"in \\d+ tries; given up$"_s;
        QTest::newRow("the event is over") << dec9(9, 2) << u"no longer of use; given up$"_s;
    }
    void triesAreBounded()
    {
        QFETCH(QDateTime, end);
        QFETCH(QString, givenUp);
        AgentBed bed;
        bed.write({agentReminder(u"a"_s, dec9(9, 1), end)});
        bed.startAgent();
        bed.presenter.failures = QList<Outcome>(20, Outcome::NotShown);
        CapturedWarnings warnings;
        bed.clock.moveTo(dec9(9, 1));
        bed.settle();
        for (int i = 0; i < 20 && bed.clock.alarm.isValid(); ++i) {
            bed.clock.moveTo(bed.clock.alarm);
            bed.settle();
        }
        QVERIFY(!bed.clock.alarm.isValid());
        const qsizetype tries = bed.presenter.tried.size();
        QVERIFY(tries > 1);
        QVERIFY(tries < 20);
        bed.presenter.changeServer();
        bed.clock.moveTo(dec9(17, 0));
        Q_EMIT bed.clock.rang();
        bed.settle();
        QCOMPARE(bed.presenter.tried.size(), tries);
        QVERIFY(bed.presenter.shown.isEmpty());
        // Each failure logged, and the end.
        QCOMPARE(warnings.lines.filter(u"tessaly-reminders: event-a could not be shown"_s).size(), tries);
        QCOMPARE(warnings.lines.filter(QRegularExpression(u"^tessaly-reminders: event-a .*"_s + givenUp)).size(), 1);
    }

    void theAnswersOfItsNotifications()
    {
        AgentBed bed;
        bed.startAgent();
        int activations = 0;
        bed.agent->setActivate([&] { ++activations; });
        OpenedUrls urls;
        RecordingDesktop desktop;
        desktop.handler = true;
        const QVariantMap info{{u"url"_s, u"https://zoom.example/j/1"_s}, {u"title"_s, u"定例"_s},
                               {u"start"_s, 1796778000.0}, {u"end"_s, 1796779800.0}};
        bed.presenter.click(u"join"_s, info);
        QCOMPARE(urls.urls, QList<QUrl>{QUrl(u"https://zoom.example/j/1"_s)});
        QCOMPARE(desktop.calls.last(), u"open nurrel://prepare?title=%E5%AE%9A%E4%BE%8B"
                                       u"&start=2026-12-09T01:00:00Z&end=2026-12-09T01:30:00Z"_s);
        QCOMPARE(activations, 0);
        bed.presenter.click(u"default"_s, info);
        QCOMPARE(activations, 1);
        QVariantMap file = info;
        file[u"url"_s] = u"file:///etc/passwd"_s;
        bed.presenter.click(u"join"_s, file);
        QCOMPARE(urls.urls.size(), 1);
        QCOMPARE(activations, 2);
    }
};

TESSALY_TEST_MAIN(ReminderAgentTest)
#include "ReminderAgentTest.moc"
