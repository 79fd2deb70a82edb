// The desktop notification layer against a fake notification server on a
// private session bus (the test runs under dbus-run-session).

#include "notify/FreedesktopNotifications.h"

#include "fakes/FakeNotificationServer.h"
#include "notify/NotificationCenter.h"
#include "notify/Notifier.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/OpenedUrls.h"
#include "support/RecordingDesktop.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

using Authorisation = NotificationPresenter::Authorisation;
using Delivery = NotificationPresenter::Delivery;

namespace {

// Builds a request due at 09:01 on 2026-12-09, one minute after the 09:00 at which ManualClock
// starts, so a test that goes through NotificationCenter has to move the clock before anything is
// shown. The title is derived from the id ("x" gives "題 x"), which lets tests recognise a
// notification by its summary.
NotificationRequest request(const QString& id, const QString& category, const QString& body = u"本文"_s)
{
    NotificationRequest r;
    r.identifier = id;
    r.title = u"題 "_s + id;
    r.body = body;
    r.category = category;
    r.fireDate = QDate(2026, 12, 9);
    r.fireTime = QTime(9, 1);
    // Only a meeting carries data for "join". The times are seconds since the epoch: 1796778000 is
    // 2026-12-09T01:00:00Z and the end is 1800 seconds later, the values the hand-off URL in
    // joinOpensTheMeetingAndHandsItOff() must show.
    if (category == u"meeting"_s)
        r.userInfo = {{u"url"_s, u"https://zoom.example/j/1"_s}, {u"title"_s, u"定例"_s},
                      {u"start"_s, 1796778000.0}, {u"end"_s, 1796779800.0}};
    return r;
}

// Lets the bus deliver what is under way.
void roundTrip()
{
    // About 100 ms in all, with the event loop running, since client and fake server both live in
    // this process. A fixed pause suits checks that something does not happen, where there is no
    // condition to wait for.
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
}

} // namespace

// Each test makes its own client, and its own server where it needs one, as locals. The server is
// gone when the test returns, and the tests that expect no server depend on that.
class FreedesktopNotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, so none of them runs against a
        // missing bus.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a private session bus (dbus-run-session)");
    }

    void authorisedWhenRunningOrActivatable()
    {
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        QCOMPARE(await(client.authorisation()), Authorisation::Denied);
        {
            // The block ends the server's life before the next part; were it still running, the
            // last check would pass without the service file.
            FakeNotificationServer server;
            QVERIFY(server.start());
            QCOMPARE(await(client.authorisation()), Authorisation::Authorised);
        }
        // Not running, but the bus can start it.
        const QString folder = qEnvironmentVariable("TESSALY_BUS_SERVICES");
        // With an empty folder name the path below would point at the root of the file system.
        QVERIFY(!folder.isEmpty());
        QFile file(folder + u"/org.freedesktop.Notifications.service"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // /bin/false exits at once without taking the name, so an Authorised answer can only come
        // from the name being activatable, not from a server that was started.
        file.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        file.close();
        // The bus rereads its service files on this call. It blocks until the bus has answered, so
        // the question that follows meets the new state.
        QDBusConnection::sessionBus().interface()->call(u"ReloadConfig"_s);
        // Kept in a variable and compared only after the clean-up: a failing QCOMPARE returns from
        // the function, and a service file left behind would make the name activatable for the
        // tests that follow.
        const Authorisation activatable = await(client.authorisation());
        file.remove();
        QDBusConnection::sessionBus().interface()->call(u"ReloadConfig"_s);
        QCOMPARE(activatable, Authorisation::Authorised);
    }

    void notifyArguments_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("body");
        // Set apart as an isolate (U+2068 … U+2069), as every outside text.
        const QString raw = u"\u206810:00–10:30・あと15分・<b>会議室</b> & 2\u2069"_s;
        const QString escaped = u"\u206810:00–10:30・あと15分・&lt;b&gt;会議室&lt;/b&gt; &amp; 2\u2069"_s;
        // "body-markup" decides whether the body is escaped: with it, <b> must arrive as &lt;b&gt;
        // so that it is shown as text; without it, the characters go out as they are.
        const QStringList full{u"actions"_s, u"body"_s, u"body-markup"_s};
        const QStringList plain{u"body"_s};
        // Actions are a flat list of pairs, key then label, so the meeting's four strings are two
        // buttons. The key is what comes back on a click.
        QTest::newRow("meeting") << u"meeting"_s << full
                                 << QStringList{u"default"_s, u"開く"_s, u"join"_s, u"参加"_s} << escaped;
        QTest::newRow("meeting, no actions, no markup") << u"meeting"_s << plain << QStringList{} << raw;
        QTest::newRow("event") << u"event"_s << full << QStringList{u"default"_s, u"開く"_s} << escaped;
        // An empty category still gets the default action. The server does not list "body" here,
        // yet the body is expected to be sent all the same.
        QTest::newRow("digest") << QString() << QStringList{u"actions"_s} << QStringList{u"default"_s, u"開く"_s}
                                << raw;
    }
    void notifyArguments()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, actions);
        QFETCH(QString, body);
        FakeNotificationServer server;
        server.capabilities = capabilities;
        QVERIFY(server.start());
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        // The body goes in without isolate marks; the expected texts have them, so the client must
        // add them.
        await(client.present(request(u"x"_s, category, u"10:00–10:30・あと15分・<b>会議室</b> & 2"_s)));
        QCOMPARE(server.notifications.size(), 1);
        const auto& n = server.notifications.first();
        QCOMPARE(n.appName, u"TESSALY"_s);
        // In the notification protocol 0 asks for a new notification instead of replacing one, and
        // the timeout of -1 below leaves the duration to the server.
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.summary, u"\u2068題 x\u2069"_s);
        QCOMPARE(n.body, body);
        QCOMPARE(n.actions, actions);
        QCOMPARE(n.hints.value(u"desktop-entry"_s).toString(), u"tessaly"_s);
        QCOMPARE(n.expireTimeout, -1);
    }

    // Titles, places and issue titles come from outside: the server gets
    // them without control characters (a NUL cut the text short, ESC and BEL
    // showed as boxes) and each line isolated, so that an override in it
    // cannot turn the server's own text around.
    void textsFromOutsideReachTheServerClean_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("shownBody");
        const QString fsi = QChar(0x2068);
        const QString pdi = QChar(0x2069);
        const QString rlo = QChar(0x202E);
        // The _s literal keeps its full length, so the text after the NUL is really passed to the
        // client and must survive: 定例, NUL, 会議 becomes 定例会議.
        QTest::newRow("NUL") << u"定例\0会議"_s << u"10:00–10:30・あと10分・A\0B"_s << fsi + u"定例会議"_s + pdi
                             << fsi + u"10:00–10:30・あと10分・AB"_s + pdi;
        // Only the control characters go. The printable rest of the escape sequence, "[1m", stays
        // in the title.
        QTest::newRow("ESC and BEL") << u"\x1b[1m定例\a"_s << u"\a本文"_s << fsi + u"[1m定例"_s + pdi
                                     << fsi + u"本文"_s + pdi;
        // U+0085 counts as a line break, so 定 and 例 end up on two lines, each with its own
        // isolate, while U+009B is simply dropped.
        QTest::newRow("C1") << u"定\u0085例\u009b"_s << u"本文"_s << fsi + u"定"_s + pdi + u"\n"_s + fsi + u"例"_s + pdi
                            << fsi + u"本文"_s + pdi;
        // The override itself is kept. The U+2069 at the end of its line ends its effect, so
        // "widgets#2 直す" on the next line reads normally.
        QTest::newRow("override") << rlo + u"gniteem"_s << u"widgets#1 "_s + rlo + u"abc\nwidgets#2 直す"_s
                                  << fsi + rlo + u"gniteem"_s + pdi
                                  << fsi + u"widgets#1 "_s + rlo + u"abc"_s + pdi + u"\n"_s + fsi + u"widgets#2 直す"_s + pdi;
        // A leading U+2069 left in place would close the isolate the client has just opened, and
        // the override after it would then act outside. It has to be removed.
        QTest::newRow("closing of an isolate it did not open")
            << QString(QChar(0x2069)) + rlo + u"x"_s << u"本文"_s << fsi + rlo + u"x"_s + pdi << fsi + u"本文"_s + pdi;
    }
    void textsFromOutsideReachTheServerClean()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, summary);
        QFETCH(QString, shownBody);
        FakeNotificationServer server;
        // Without "body-markup" nothing is escaped, so the rows compare the cleaning alone.
        server.capabilities = {u"actions"_s, u"body"_s};
        QVERIFY(server.start());
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        NotificationRequest r = request(u"event-x"_s, u"event"_s, body);
        r.title = title;
        await(client.present(r));
        QCOMPARE(server.notifications.size(), 1);
        QCOMPARE(server.notifications.first().summary, summary);
        QCOMPARE(server.notifications.first().body, shownBody);
    }

    void clicksComeBackForOwnNotificationsOnly()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        QSignalSpy responses(&client, &NotificationPresenter::responded);
        await(client.present(request(u"m"_s, u"meeting"_s)));
        await(client.present(request(u"e"_s, u"event"_s)));
        const uint meeting = server.notifications.at(0).id;
        const uint event = server.notifications.at(1).id;
        server.invoke(meeting, u"join"_s);
        server.invoke(event, u"default"_s);
        // An id the fake never gave out, so the client has no request for it and must stay silent.
        server.invoke(event + 100, u"join"_s); // someone else's
        roundTrip();
        QCOMPARE(responses.count(), 2);
        // The server's signal carries just an id and an action key; the request's identifier and
        // userInfo have to come from what the client remembered when it presented the
        // notification.
        const auto first = responses.at(0).at(0).value<NotificationResponse>();
        QCOMPARE(first.actionIdentifier, u"join"_s);
        QCOMPARE(first.requestIdentifier, u"m"_s);
        QCOMPARE(first.userInfo.value(u"url"_s).toString(), u"https://zoom.example/j/1"_s);
        QCOMPARE(responses.at(1).at(0).value<NotificationResponse>().actionIdentifier, u"default"_s);
        // Closed: forgotten.
        server.close(meeting);
        // The closing must have reached the client before the next click, or the click could still
        // find its request.
        roundTrip();
        server.invoke(meeting, u"join"_s);
        roundTrip();
        QCOMPARE(responses.count(), 2);
    }

    void joinOpensTheMeetingAndHandsItOff()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        ManualClock clock; // 09:00
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        NotificationCenter center(client, clock);
        Notifier notifier(center, clock);
        OpenedUrls urls;
        RecordingDesktop desktop;
        desktop.handler = true;
        center.add(request(u"event-m"_s, u"meeting"_s));
        // Brings the clock to 09:01, exactly the request's fire time.
        clock.advance(60s);
        QVERIFY(waitUntil([&] { return server.notifications.size() == 1; }));
        const uint id = server.notifications.first().id;
        // The default action comes first to show that opening a notification does not open the
        // meeting; only "join" may do that.
        server.invoke(id, u"default"_s);
        roundTrip();
        QVERIFY(urls.urls.isEmpty());
        server.invoke(id, u"join"_s);
        QVERIFY(waitUntil([&] { return !urls.urls.isEmpty(); }));
        QCOMPARE(urls.urls, QList<QUrl>{QUrl(u"https://zoom.example/j/1"_s)});
        // The title is percent-encoded UTF-8 and the times are the request's epoch seconds written
        // in UTC.
        QCOMPARE(desktop.calls.last(), u"open nurrel://prepare?title=%E5%AE%9A%E4%BE%8B"
                                       u"&start=2026-12-09T01:00:00Z&end=2026-12-09T01:30:00Z"_s);
    }

    void shownInFireOrderAndRemovedNever()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        ManualClock clock;
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        NotificationCenter center(client, clock);
        const auto at = [](const QString& id, int minute, int second) {
            NotificationRequest r = request(id, u"event"_s);
            r.fireTime = QTime(9, minute, second);
            return r;
        };
        // Added out of order on purpose: c at 09:02:00, a at 09:01:00, b at 09:01:30. The expected
        // order a, b, c therefore cannot come from the order of adding.
        center.add(at(u"c"_s, 2, 0));
        center.add(at(u"a"_s, 1, 0));
        center.add(at(u"gone"_s, 1, 10));
        center.add(at(u"b"_s, 1, 30));
        center.remove({u"gone"_s});
        // All due at once (the machine slept through them): still in order.
        clock.setNow(QDateTime(QDate(2026, 12, 9), QTime(9, 5)));
        clock.advance(30s);
        QVERIFY(waitUntil([&] { return server.notifications.size() == 3; }));
        // Gives a fourth notification time to arrive; without the pause, a removed request shown
        // late would go unnoticed.
        roundTrip();
        QStringList order;
        for (const auto& n : server.notifications)
            order << n.summary;
        QCOMPARE(order, (QStringList{u"\u2068題 a\u2069"_s, u"\u2068題 b\u2069"_s, u"\u2068題 c\u2069"_s}));
    }

    void noServerIsNoCrash()
    {
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        await(client.present(request(u"x"_s, u"meeting"_s)));
        // A connection name that was never opened yields a disconnected QDBusConnection, which is
        // a different case from a working bus without a server. Both calls must still finish.
        FreedesktopNotifications offline(QDBusConnection(u"never-connected"_s), 2000);
        QCOMPARE(await(offline.authorisation()), Authorisation::Denied);
        await(offline.present(request(u"x"_s, u"meeting"_s)));
    }

    // How an attempt ended decides whether it may be tried again: only a
    // server that took the notification may still show it.
    void deliveryOutcomes_data()
    {
        // "taken" is how many notifications the fake recorded. It separates the two silent
        // servers: one got nothing, so NotShown; the other recorded one without answering, so
        // NoAnswer.
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("taken");
        QTest::newRow("answers") << u"answers"_s << int(Delivery::Outcome::Shown) << 1;
        QTest::newRow("no server") << u"none"_s << int(Delivery::Outcome::NotShown) << 0;
        QTest::newRow("no answer at all: nothing sent") << u"hangs"_s << int(Delivery::Outcome::NotShown) << 0;
        QTest::newRow("no answer to the notification") << u"hangsNotify"_s << int(Delivery::Outcome::NoAnswer) << 1;
    }
    void deliveryOutcomes()
    {
        QFETCH(QString, server);
        QFETCH(int, outcome);
        QFETCH(int, taken);
        FakeNotificationServer fake;
        fake.hang = server == u"hangs"_s;
        fake.hangNotify = server == u"hangsNotify"_s;
        if (server != u"none"_s)
            QVERIFY(fake.start());
        // The limit of 300 is far below the 5 s of await(), so the outcome is the client's own
        // verdict on a silent server.
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 300);
        const Delivery delivery = await(client.present(request(u"event-x"_s, u"event"_s)), 5s);
        QCOMPARE(int(delivery.outcome), outcome);
        QCOMPARE(fake.notifications.size(), taken);
        // A problem text is present exactly when the outcome is not Shown.
        QCOMPARE(delivery.problem.isEmpty(), outcome == int(Delivery::Outcome::Shown));
    }

    // A server that starts, or takes over from another, is noticed: what
    // failed goes to it at once.
    void serverChangesAreNoticed()
    {
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 2000);
        QSignalSpy changes(&client, &NotificationPresenter::serverChanged);
        const quint64 before = client.server();
        {
            FakeNotificationServer server;
            QVERIFY(server.start());
            QVERIFY(changes.wait(2000));
        }
        // The server's going counts as a change too: one for its start, one for its end.
        QVERIFY(waitUntil([&] { return changes.count() == 2; }));
        // No server runs at either moment, yet the values must differ, so server() cannot be read
        // as a mere sign of whether one is there.
        QVERIFY(client.server() != before);
    }

    void hungServerDoesNotHoldUp()
    {
        FakeNotificationServer server;
        server.hang = true;
        QVERIFY(server.start());
        FreedesktopNotifications client(QDBusConnection::sessionBus(), 200);
        QElapsedTimer timer;
        timer.start();
        await(client.present(request(u"x"_s, u"meeting"_s)), 5s);
        // The ceiling leaves room for several waits of 200 ms and a slow machine.
        QVERIFY(timer.elapsed() < 3000);
    }
};

TESSALY_TEST_MAIN(FreedesktopNotificationsTest)
#include "FreedesktopNotificationsTest.moc"
