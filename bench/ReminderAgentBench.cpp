// The reminder agent's cost while it waits, as a user's session has it: the
// real tessaly-reminders (beside this program) on a private session bus with
// a fake notification server, a pending set of one reminder due in three
// seconds, a busy day of 60 more after an idle stretch, and one in an hour;
// with --long-titles, titles of 700 characters, so that the set fills the
// 256 KiB the agent takes (those left out are logged). It prints
//   - how late the first reminder reached the server;
//   - the agent's resident memory once it has read the set, after the first
//     delivery, and after the 60 (and its peak), beside the target of 15 MB;
//   - its wake-ups (context switches of all its threads) over an idle
//     stretch before the next reminder, beside the target of none;
//   - its resident memory after a click on "参加" (the URL goes to /bin/true);
//   - a flood of 20,000 Reload() calls (a program gone wrong on the bus, as
//     many at once as the bus lets one connection wait for, a set of the same
//     size written just before): how long the agent took to answer them, how
//     many bytes it read meanwhile, how late a reminder due two seconds into
//     the flood came, and its resident memory before, right after and two
//     seconds after the flood.
// Settings and data live in a temporary home.
#include "BenchWait.h"
#include "fakes/FakeNotificationServer.h"
#include "notify/PendingSet.h"
#include "notify/ReminderAgentProcess.h"
#include "notify/ReminderAgentService.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double TargetMB = 15.0;
constexpr int IdleSeconds = 20;
// The busy stretch: reminders four to a second.
constexpr int Busy = 60;
constexpr int LongTitle = 700;
constexpr int Flood = 20000;
// What the session bus lets one connection wait for at once is 128.
constexpr int FloodAtOnce = 100;

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM").
qint64 statusKB(qint64 pid, const QByteArray& field)
{
    QFile file(u"/proc/%1/status"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The bytes `pid` has read so far (files, pipes and sockets alike).
qint64 bytesRead(qint64 pid)
{
    QFile file(u"/proc/%1/io"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Voluntary and involuntary context switches of every thread of `pid`.
qint64 switches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + u"/status"_s);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

NotificationRequest benchReminder(const QString& id, const QDateTime& fire, const QString& title = u"定例"_s)
{
    NotificationRequest r;
    r.identifier = u"event-"_s + id;
    r.title = title;
    r.body = u"10:00–10:30・あと10分"_s;
    r.category = u"meeting"_s;
    r.userInfo = {{u"url"_s, u"https://zoom.example/j/1"_s}, {u"title"_s, title},
                  {u"start"_s, double(fire.toSecsSinceEpoch() + 60)}, {u"end"_s, double(fire.toSecsSinceEpoch() + 1860)}};
    r.fireDate = fire.date();
    r.fireTime = fire.time();
    r.lateUntil = fire.addSecs(1800);
    return r;
}

} // namespace

int main(int argc, char* argv[])
{
    // A private session bus first: the bus address must be set before Qt
    // connects to it.
    QTemporaryDir busDir;
    QFile config(busDir.filePath(u"bus.conf"_s));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                 "<listen>unix:dir="
                 + busDir.path().toUtf8()
                 + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    QProcess bus;
    bus.setProgram(u"dbus-daemon"_s);
    bus.setArguments({u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address=1"_s});
    bus.start();
    if (!bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "ReminderAgentBench: dbus-daemon did not start\n");
        return 1;
    }
    const QByteArray address = bus.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("TESSALY_PRIVATE_BUS", "1");

    QCoreApplication app(argc, argv);
    TestHome home;
    FakeNotificationServer server;
    if (!server.start()) {
        std::fprintf(stderr, "ReminderAgentBench: no notification server on the private bus %s (%s)\n",
                     address.constData(), qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
        return 1;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 3);
    const QDateTime busyFrom = first.addSecs(IdleSeconds + 5);
    const bool longTitles = app.arguments().contains(u"--long-titles"_s);
    const QString busyTitle = longTitles ? QString(LongTitle, u'長') : u"定例"_s;
    QList<NotificationRequest> set{benchReminder(u"soon"_s, first)};
    for (int i = 0; i < Busy; ++i)
        set << benchReminder(u"busy-%1"_s.arg(i), busyFrom.addSecs(i / 4), busyTitle);
    set << benchReminder(u"later"_s, now.addSecs(3600));
    QStringList written;
    PendingSet::write(PendingSet::path(), set, &written);
    const qsizetype busy = written.filter(u"event-busy-"_s).size();

    qputenv("TESSALY_URL_OPENER", "/bin/true");
    qputenv("TESSALY_APP_PROGRAM", "/bin/true");
    QProcess agent;
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(QCoreApplication::applicationDirPath() + u"/tessaly-reminders"_s, {});
    if (!agent.waitForStarted(5000)) {
        std::fprintf(stderr, "ReminderAgentBench: tessaly-reminders did not start\n");
        return 1;
    }
    const qint64 pid = agent.processId();
    QTest::qWait(1000);
    const double startMB = statusKB(pid, "VmRSS") / 1024.0;
    if (!bench::settle([&] { return !server.notifications.isEmpty(); }, std::chrono::seconds(15))) {
        std::fprintf(stderr, "ReminderAgentBench: the first reminder never came\n");
        agent.kill();
        return 1;
    }
    const double lateMs = double(first.msecsTo(QDateTime::currentDateTime()));
    // Let the delivery's replies settle before the idle stretch begins.
    QTest::qWait(1000);
    const double rssMB = statusKB(pid, "VmRSS") / 1024.0;
    const qint64 before = switches(pid);
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(IdleSeconds * 1000);
    const qint64 wakeups = switches(pid) - before;
    const qint64 idleSeconds = idle.elapsed() / 1000;
    if (!bench::settle([&] { return server.notifications.size() == 1 + busy; }, std::chrono::seconds(120))) {
        std::fprintf(stderr, "ReminderAgentBench: %lld of the %lld reminders came\n",
                     qint64(server.notifications.size()) - 1, qint64(busy));
        agent.kill();
        return 1;
    }
    QTest::qWait(1000);
    const double busyMB = statusKB(pid, "VmRSS") / 1024.0;
    const double peakMB = statusKB(pid, "VmHWM") / 1024.0;
    server.invoke(server.notifications.first().id, u"join"_s);
    QTest::qWait(1500);
    const double joinedMB = statusKB(pid, "VmRSS") / 1024.0;

    // The flood: a set of the same size first, one reminder due two seconds
    // into the flood and as many as before an hour later.
    const QDateTime floodDue = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3);
    QList<NotificationRequest> floodSet{benchReminder(u"flood"_s, floodDue)};
    for (int i = 0; i < Busy; ++i)
        floodSet << benchReminder(u"hour-%1"_s.arg(i), floodDue.addSecs(3600 + i), busyTitle);
    QStringList floodWritten;
    PendingSet::write(PendingSet::path(), floodSet, &floodWritten);
    if (!floodWritten.contains(u"event-flood"_s)) {
        std::fprintf(stderr, "ReminderAgentBench: the set had no room for the reminder of the flood\n");
        agent.kill();
        return 1;
    }
    QTest::qWait(1000);
    const qsizetype shownBefore = server.notifications.size();
    const double beforeFloodMB = statusKB(pid, "VmRSS") / 1024.0;
    const qint64 readBefore = bytesRead(pid);
    QDBusConnection session = QDBusConnection::sessionBus();
    const QDBusMessage reload = QDBusMessage::createMethodCall(
        ReminderAgentProcess::serviceName, ReminderAgentService::objectPath, ReminderAgentService::interfaceName,
        u"Reload"_s);
    int sent = 0;
    int answered = 0;
    int failed = 0;
    std::function<void()> pump = [&] {
        while (sent < Flood && sent - answered - failed < FloodAtOnce) {
            ++sent;
            auto* call = new QDBusPendingCallWatcher(session.asyncCall(reload, 120000), &app);
            QObject::connect(call, &QDBusPendingCallWatcher::finished, &app, [&, call] {
                (call->isError() ? failed : answered) += 1;
                call->deleteLater();
                pump();
            });
        }
    };
    QElapsedTimer flood;
    flood.start();
    QDateTime floodShown;
    pump();
    const bool floodAnswered = bench::settle(
        [&] {
            if (!floodShown.isValid() && server.notifications.size() > shownBefore)
                floodShown = QDateTime::currentDateTime();
            return answered + failed == Flood;
        },
        std::chrono::seconds(600));
    const qint64 floodMs = flood.elapsed();
    const qint64 floodRead = bytesRead(pid) - readBefore;
    const double afterFloodMB = statusKB(pid, "VmRSS") / 1024.0;
    bench::settle(
        [&] {
            if (!floodShown.isValid() && server.notifications.size() > shownBefore)
                floodShown = QDateTime::currentDateTime();
            return floodShown.isValid();
        },
        std::chrono::seconds(60));
    QTest::qWait(2000);
    const double settledMB = statusKB(pid, "VmRSS") / 1024.0;

    // The same number of calls that expect no answer (as a script's
    // dbus-send sends them): the bus does not hold them back, so they all
    // wait in the agent's queue at once.
    const qint64 readBeforeBurst = bytesRead(pid);
    QDBusMessage oneWay = reload;
    oneWay.setAutoStartService(false);
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < Flood; ++i)
        session.send(oneWay);
    // Answered in order after them: the burst has been taken in.
    const QDBusMessage after = session.call(reload, QDBus::Block, 600000);
    const qint64 burstMs = burst.elapsed();
    const qint64 burstRead = bytesRead(pid) - readBeforeBurst;
    const double afterBurstMB = statusKB(pid, "VmRSS") / 1024.0;
    QTest::qWait(3000);
    const double burstSettledMB = statusKB(pid, "VmRSS") / 1024.0;

    std::printf("first reminder shown %.0f ms after its time\n", lateMs);
    std::printf("pending set: %lld requests, %lld bytes%s\n", qint64(written.size()),
                qint64(QFileInfo(PendingSet::path()).size()), longTitles ? " (titles of 700 characters)" : "");
    std::printf("resident memory: %.1f MB with the set read, %.1f MB after the first reminder, %.1f MB after %lld "
                "more (peak %.1f MB), target < %.0f MB: %s\n",
                startMB, rssMB, busyMB, qint64(busy), peakMB, TargetMB, peakMB < TargetMB ? "met" : "MISSED");
    std::printf("resident memory after a click on 参加: %.1f MB\n", joinedMB);
    std::printf("wake-ups while idle for %lld s before the next reminder: %lld, target 0: %s\n", idleSeconds,
                wakeups, wakeups == 0 ? "met" : "MISSED");
    std::printf("Reload() flood: %d calls answered in %lld ms%s (%d failed), %lld bytes read by the agent (the set: "
                "%lld bytes); the reminder due meanwhile shown %s ms after its time; resident memory %.1f MB before, "
                "%.1f MB right after, %.1f MB 2 s later\n",
                answered, floodMs, floodAnswered ? "" : " (not all)", failed, floodRead,
                qint64(QFileInfo(PendingSet::path()).size()),
                floodShown.isValid() ? qPrintable(QString::number(floodDue.msecsTo(floodShown))) : "never",
                beforeFloodMB, afterFloodMB, settledMB);
    std::printf("Reload() without waiting for answers: %d calls taken in %lld ms%s, %lld bytes read by the agent; "
                "resident memory %.1f MB right after, %.1f MB 3 s later\n",
                Flood, burstMs, after.type() == QDBusMessage::ReplyMessage ? "" : " (no answer to the last)",
                burstRead, afterBurstMB, burstSettledMB);

    agent.terminate();
    agent.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
    return 0;
}
