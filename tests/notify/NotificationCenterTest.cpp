#include "notify/NotificationCenter.h"

#include "notify/DeliveredLog.h"
#include "support/ManualClock.h"
#include "support/RecordingPresenter.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tessaly;
using namespace tessaly::test;
using namespace std::chrono_literals;

using Outcome = NotificationPresenter::Delivery::Outcome;

namespace {

NotificationRequest requestAt(const QString& id, int hour, int minute, int second = 0)
{
    NotificationRequest r;
    r.identifier = id;
    r.title = id;
    r.fireDate = QDate(2026, 12, 9);
    r.fireTime = QTime(hour, minute, second);
    return r;
}

} // namespace

class NotificationCenterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test's requests are new to the delivered log.
    void init() { QFile::remove(DeliveredLog::defaultPath()); }

    void handedOffShowsNothingAndSelfShownAreRemembered()
    {
        ManualClock clock; // 09:00
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        DeliveredLog log(DeliveredLog::defaultPath());
        center.setDeliveredLog(&log);
        // The agent holds the set that has both.
        center.handOver({u"event-a"_s, u"event-b"_s}, u"d1"_s);
        center.setHandedOff(true);
        center.add(requestAt(u"event-a"_s, 9, 1));
        center.add(requestAt(u"event-b"_s, 9, 2));
        clock.advance(61s);
        QVERIFY(presenter.shown.isEmpty());
        QCOMPARE(center.pending().size(), 1);
        // The agent went away: the application shows what comes due itself,
        // and notes it for an agent that starts later.
        center.setHandedOff(false);
        clock.advance(60s);
        QTest::qWait(10);
        QCOMPARE(presenter.shown, QStringList{u"event-b"_s});
        DeliveredLog fresh(DeliveredLog::defaultPath());
        QVERIFY(fresh.contains(u"event-b"_s));
        QVERIFY(!fresh.contains(u"event-a"_s));
        // Already shown by the agent: not again.
        fresh.add(u"event-c"_s);
        center.add(requestAt(u"event-c"_s, 9, 3));
        clock.advance(60s);
        QTest::qWait(10);
        QCOMPARE(presenter.shown, QStringList{u"event-b"_s});
    }

    void showsEachInFireOrderAtItsTime()
    {
        ManualClock clock; // 09:00
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        center.add(requestAt(u"c"_s, 9, 2));
        center.add(requestAt(u"a"_s, 9, 1));
        center.add(requestAt(u"b"_s, 9, 1, 30));
        clock.advance(59s);
        QVERIFY(presenter.shown.isEmpty());
        clock.advance(1s);
        QCOMPARE(presenter.shown, QStringList{u"a"_s});
        clock.advance(60s);
        QCOMPARE(presenter.shown, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QVERIFY(center.pending().isEmpty());
        clock.advance(10min);
        QCOMPARE(presenter.shown.size(), 3);
    }

    void sameIdentifierReplacesAndRemovedNeverShow()
    {
        ManualClock clock;
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        center.add(requestAt(u"a"_s, 9, 1));
        NotificationRequest again = requestAt(u"a"_s, 9, 5);
        again.title = u"新しい"_s;
        center.add(again);
        center.add(requestAt(u"gone"_s, 9, 2));
        QCOMPARE(center.pending().size(), 2);
        QCOMPARE(center.pending().first().title, u"新しい"_s);
        center.remove({u"gone"_s, u"unknown"_s});
        clock.advance(4min);
        QVERIFY(presenter.shown.isEmpty());
        clock.advance(1min);
        QCOMPARE(presenter.shown, QStringList{u"a"_s});
    }

    void wallClockJumpIsNoticedWithinThirtySecondsAndShownOnce()
    {
        ManualClock clock;
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        center.add(requestAt(u"late"_s, 10, 0));
        center.add(requestAt(u"later"_s, 12, 0));
        // Suspended for an hour and a half: the timers did not run, the wall
        // clock moved on.
        clock.setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 30)));
        QVERIFY(presenter.shown.isEmpty());
        clock.advance(30s);
        QCOMPARE(presenter.shown, QStringList{u"late"_s});
        clock.advance(5min);
        QCOMPARE(presenter.shown, QStringList{u"late"_s});
        QCOMPARE(center.pending().size(), 1);
    }

    void timeZoneChangeMovesTheWallClockTime()
    {
        ManualClock clock(QDateTime(QDate(2026, 12, 9), QTime(0, 0), Qt::UTC)); // 09:00 in Tokyo
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        center.add(requestAt(u"nine-thirty"_s, 9, 30));
        const QByteArray tz = qgetenv("TZ");
        // In Seoul the same wall time comes at the same instant; in Bangkok
        // (two hours behind Tokyo) it is 07:00 now and 09:30 is far off.
        qputenv("TZ", "Asia/Bangkok");
        tzset();
        clock.advance(31min);
        const QStringList inBangkok = presenter.shown;
        qputenv("TZ", tz);
        tzset();
        clock.advance(30s);
        QVERIFY(inBangkok.isEmpty());
        QCOMPARE(presenter.shown, QStringList{u"nine-thirty"_s});
    }

    // No notification server when it came due: claimed (so the agent does
    // not show it as well), tried again after a wait or as soon as a server
    // starts, also once the agent has taken over, and shown once.
    void failedShowingIsTriedAgain()
    {
        ManualClock clock; // 09:00
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        DeliveredLog log(DeliveredLog::defaultPath());
        center.setDeliveredLog(&log);
        center.add(requestAt(u"event-a"_s, 9, 1));
        center.add(requestAt(u"event-b"_s, 9, 1));
        presenter.failures = {Outcome::NotShown, Outcome::NoAnswer};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^tessaly: event-a could not be shown .*"_s));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^tessaly: the notification server did not answer for event-b .*"_s));
        clock.advance(60s);
        QTest::qWait(10);
        QCOMPARE(presenter.tried, (QStringList{u"event-a"_s, u"event-b"_s}));
        QVERIFY(presenter.shown.isEmpty());
        DeliveredLog agents(DeliveredLog::defaultPath());
        QVERIFY(agents.contains(u"event-a"_s));
        QVERIFY(agents.contains(u"event-b"_s));
        // The agent starts meanwhile: the tries are still the application's.
        center.setHandedOff(true);
        clock.advance(DeliveryRetries::wait(1));
        QTest::qWait(10);
        // Only the one the server never took goes again by time.
        QCOMPARE(presenter.shown, QStringList{u"event-a"_s});
        clock.advance(10min);
        QTest::qWait(10);
        QCOMPARE(presenter.shown, QStringList{u"event-a"_s});
        presenter.changeServer();
        QTest::qWait(10);
        QCOMPARE(presenter.shown, (QStringList{u"event-a"_s, u"event-b"_s}));
        presenter.changeServer();
        clock.advance(10min);
        QTest::qWait(10);
        QCOMPARE(presenter.tried.size(), 4);
    }

    // Of two that come to the same request, only one shows it.
    void shownByWhoeverClaimsItFirst()
    {
        ManualClock clock; // 09:00
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        DeliveredLog log(DeliveredLog::defaultPath());
        center.setDeliveredLog(&log);
        center.add(requestAt(u"event-a"_s, 9, 1));
        // The agent claims it just before the application looks.
        DeliveredLog agents(DeliveredLog::defaultPath());
        QCOMPARE(agents.claim(u"event-a"_s), DeliveredLog::Claim::Claimed);
        QCOMPARE(agents.claim(u"event-a"_s), DeliveredLog::Claim::AlreadyShown);
        clock.advance(60s);
        QTest::qWait(10);
        QVERIFY(presenter.tried.isEmpty());
    }

    void clicksPassThrough()
    {
        ManualClock clock;
        RecordingPresenter presenter;
        NotificationCenter center(presenter, clock);
        QList<NotificationResponse> got;
        connect(&center, &NotificationCenter::responded, this,
                [&](const NotificationResponse& r) { got << r; });
        presenter.click(u"join"_s, {{u"url"_s, u"https://meet.example/x"_s}});
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().actionIdentifier, u"join"_s);
        QCOMPARE(got.first().userInfo.value(u"url"_s).toString(), u"https://meet.example/x"_s);
    }
};

TESSALY_TEST_MAIN(NotificationCenterTest)
#include "NotificationCenterTest.moc"
