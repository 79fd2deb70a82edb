// The system's alarm on the real-time clock: it rings at its wall-clock time,
// at once for a time that has passed, and a new time replaces the old one.

#include "notify/WallClockAlarm.h"

#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class WallClockAlarmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ringsAtItsTime()
    {
        const auto alarm = tessaly::WallClockAlarm::system();
        QSignalSpy rang(alarm.get(), &tessaly::WallClockAlarm::rang);
        const QDateTime when = alarm->now().addMSecs(300);
        alarm->setAlarm(when);
        QVERIFY(rang.wait(3000));
        QCOMPARE(rang.count(), 1);
        QVERIFY(alarm->now() >= when);
        QTest::qWait(200);
        QCOMPARE(rang.count(), 1);
    }

    void aPassedTimeRingsAtOnce()
    {
        const auto alarm = tessaly::WallClockAlarm::system();
        QSignalSpy rang(alarm.get(), &tessaly::WallClockAlarm::rang);
        QElapsedTimer timer;
        timer.start();
        alarm->setAlarm(alarm->now().addSecs(-3600));
        QVERIFY(rang.wait(3000));
        QVERIFY(timer.elapsed() < 1000);
    }

    void aNewTimeReplacesTheOld()
    {
        const auto alarm = tessaly::WallClockAlarm::system();
        QSignalSpy rang(alarm.get(), &tessaly::WallClockAlarm::rang);
        alarm->setAlarm(alarm->now().addMSecs(200));
        alarm->setAlarm(alarm->now().addSecs(3600));
        QTest::qWait(600);
        QCOMPARE(rang.count(), 0);
        // Nothing waits: no ring either.
        alarm->setAlarm(QDateTime());
        QTest::qWait(300);
        QCOMPARE(rang.count(), 0);
    }
};

TESSALY_TEST_MAIN(WallClockAlarmTest)
#include "WallClockAlarmTest.moc"
