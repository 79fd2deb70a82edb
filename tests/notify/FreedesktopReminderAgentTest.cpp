// Reminders with Tessaly closed, end to end on a private session bus: the
// application writes its schedule, starts the real tessaly-reminders and
// quits; the agent shows the digest it missed and the reminder on time
// through a fake notification server, answers "参加" (the meeting through a
// stand-in opener, then the hand-off to Nurrel) and "開く" (a stand-in for
// Tessaly), and shows nothing twice after a restart.

#include "fakes/FakeNotificationServer.h"
#include "github/Deadline.h"
#include "notify/DigestStage.h"
#include "notify/NotificationCenter.h"
#include "notify/PendingSet.h"
#include "notify/ReminderAgentLink.h"
#include "notify/ReminderStage.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/RecordingPresenter.h"
#include "support/ReminderAgentRun.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>


using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

namespace {

// A program that appends its first argument (or "started") to `log`.
QString recorderScript(const QString& name, const QString& log)
{
    const QString path = QDir::homePath() + u"/"_s + name;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nprintf '%s\\n' \"${1:-started}\" >> '" + log.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList logLines(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Nurrel installed and the handler of its scheme, for the agent's GIO.
bool installNurrel()
{
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/applications"_s;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(apps);
    QDir().mkpath(config);
    QFile entry(apps + u"/nurrel.desktop"_s);
    QFile mimeapps(config + u"/mimeapps.list"_s);
    if (!entry.open(QIODevice::WriteOnly) || !mimeapps.open(QIODevice::WriteOnly))
        return false;
    entry.write("[Desktop Entry]\nType=Application\nName=Nurrel\nExec=true %u\n"
                "MimeType=x-scheme-handler/nurrel;\nNoDisplay=true\n");
    mimeapps.write("[Default Applications]\nx-scheme-handler/nurrel=nurrel.desktop\n");
    return true;
}

// Starts the agent as the application does at its start, and waits until it
// holds its name and the set the application wrote last (the application
// then hands off its own schedule).
bool startAgentAsTheAppDoes()
{
    ManualClock clock;
    RecordingPresenter presenter;
    NotificationCenter center(presenter, clock);
    QFile set(PendingSet::path());
    if (!set.open(QIODevice::ReadOnly))
        return false;
    QStringList written;
    for (const NotificationRequest& r : PendingSet::read(PendingSet::path()).value_or(QList<NotificationRequest>()))
        written << r.identifier;
    center.handOver(written, PendingSet::digest(set.readAll()));
    ReminderAgentLink link(QDBusConnection::sessionBus(), center);
    link.start();
    const bool running = waitUntil([&] { return link.isAgentRunning(); });
    return running && waitUntil([&] { return center.isHandedOff(); });
}

} // namespace

class FreedesktopReminderAgentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a private session bus (dbus-run-session)");
        qputenv("TESSALY_REMINDERS_PROGRAM",
                QFile::encodeName(QCoreApplication::applicationDirPath() + u"/tessaly-reminders"_s));
        QVERIFY(QFileInfo(QString::fromLocal8Bit(qgetenv("TESSALY_REMINDERS_PROGRAM"))).isExecutable());
    }

    void cleanupTestCase() { stopAgent(); }

    void closedTessalyStillRemindsAndAnswers()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        const QString opened = QDir::homePath() + u"/opened.log"_s;
        const QString started = QDir::homePath() + u"/started.log"_s;
        qputenv("TESSALY_URL_OPENER", QFile::encodeName(recorderScript(u"open-url"_s, opened)));
        qputenv("TESSALY_APP_PROGRAM", QFile::encodeName(recorderScript(u"tessaly-app"_s, started)));
        QVERIFY(installNurrel());

        // What the application's last rebuild wrote two minutes ago, before
        // it quit: a meeting that starts in a minute with a reminder a minute
        // before it (so in a moment), and a digest for a minute ago.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime written = now.addSecs(-120);
        if (written.date() != now.date() || now.time() > QTime(23, 55))
            QSKIP("too close to midnight for a digest of today");
        CalendarEvent meeting;
        meeting.id = u"standup"_s;
        meeting.calendarID = u"me@example.com"_s;
        meeting.title = u"定例"_s;
        meeting.start = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 63);
        meeting.end = meeting.start.addSecs(1800);
        meeting.meetingURL = QUrl(u"https://zoom.example/j/1"_s);
        meeting.reminders.useDefault = false;
        meeting.reminders.overrides.append({u"popup"_s, 1});
        QList<NotificationRequest> requests = ReminderStage::requests(written, {meeting}, {}, {}, 10);
        GitHubIssue issue;
        issue.id = u"I1"_s;
        issue.repo = u"acme/widgets"_s;
        issue.number = 7;
        issue.title = u"直す"_s;
        issue.due = now.date().toString(u"yyyy-MM-dd"_s);
        const QTime digestTime = now.addSecs(-60).time();
        requests += DigestStage::requests(written, {Deadline(issue)}, digestTime.hour(), digestTime.minute(), false);
        QCOMPARE(requests.size(), 2);
        const QDateTime fire = requests.first().fireAt();
        QVERIFY(PendingSet::write(PendingSet::path(), requests));

        // The application starts the agent (and hands it the delivery).
        QVERIFY(!agentRuns());
        QVERIFY(startAgentAsTheAppDoes());
        // ... and has quit.

        // The digest it missed comes at once, the reminder at its time.
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));
        QVERIFY(QDateTime::currentDateTime() < fire);
        const auto digest = server.notifications.at(0);
        QCOMPARE(digest.summary, u"\u2068締め切り：今日が期日 1件\u2069"_s);
        QCOMPARE(digest.body, u"\u2068widgets#7 直す\u2069"_s);
        QCOMPARE(digest.actions, (QStringList{u"default"_s, u"開く"_s}));
        QVERIFY(waitUntil([&] { return server.notifications.size() == 2; }, 15s));
        QVERIFY(QDateTime::currentDateTime() >= fire);
        const auto reminder = server.notifications.at(1);
        QCOMPARE(reminder.summary, u"\u2068定例\u2069"_s);
        QCOMPARE(reminder.actions, (QStringList{u"default"_s, u"開く"_s, u"join"_s, u"参加"_s}));
        QCOMPARE(reminder.hints.value(u"desktop-entry"_s).toString(), u"tessaly"_s);

        // "参加": the meeting, then the hand-off.
        server.invoke(reminder.id, u"join"_s);
        QVERIFY(waitUntil([&] { return logLines(opened).size() == 2; }));
        const QStringList urls = logLines(opened);
        QCOMPARE(urls.at(0), u"https://zoom.example/j/1"_s);
        QVERIFY2(urls.at(1).startsWith(u"nurrel://prepare?title=%E5%AE%9A%E4%BE%8B&start="_s), qPrintable(urls.at(1)));
        QVERIFY(logLines(started).isEmpty());
        // "開く" (the notification's default action) starts Tessaly.
        server.invoke(digest.id, u"default"_s);
        QVERIFY(waitUntil([&] { return logLines(started) == QStringList{u"started"_s}; }));
        QCOMPARE(logLines(opened).size(), 2);

        // Logged out and in again: nothing is shown twice.
        stopAgent();
        QVERIFY(startAgentAsTheAppDoes());
        QTest::qWait(1000);
        QCOMPARE(server.notifications.size(), 2);
    }

    void oneAgentPerSession()
    {
        // Whatever ran before (the test above skips itself near midnight):
        // the application writes its set before it starts the agent.
        if (!agentRuns()) {
            if (!QFileInfo::exists(PendingSet::path()))
                QVERIFY(PendingSet::write(PendingSet::path(), {}));
            QVERIFY(startAgentAsTheAppDoes());
        }
        const qint64 first = agentPid();
        QProcess second;
        second.start(QString::fromLocal8Bit(qgetenv("TESSALY_REMINDERS_PROGRAM")), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(agentPid(), first);
    }
};

TESSALY_TEST_MAIN(FreedesktopReminderAgentTest)
#include "FreedesktopReminderAgentTest.moc"
