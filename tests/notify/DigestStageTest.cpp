/*
 * Checks the daily digest of due dates by calling DigestStage::requests with a fixed "now", so the
 * real clock plays no part. Small builders make the deadlines and times, and the returned requests
 * are compared by identifier, text and firing time. A table of cases covers which days get a
 * digest and what it says. Two further tests cover the chosen hour and minute, and a time that
 * daylight saving skips.
 */
#include "notify/DigestStage.h"

#include "support/TestHome.h"

#include <QApplication>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace tessaly;

namespace {

// The due date is an ISO day without a time. The number also makes the id, so different numbers
// give distinct issues that share one repository.
Deadline issue(const QString& due, int number, const QString& title = u"直す"_s)
{
    GitHubIssue i;
    i.id = u"I%1"_s.arg(number);
    i.repo = u"acme/widgets"_s;
    i.number = number;
    i.title = title;
    i.due = due;
    return Deadline(i);
}

// A day of December 2026 in the machine's local zone, the zone in which the digest hour is meant.
QDateTime local(int day, int hour)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0));
}

QStringList ids(const QList<NotificationRequest>& requests)
{
    QStringList out;
    for (const auto& r : requests)
        out << r.identifier;
    return out;
}

// The pointer goes into the caller's list, so that list must be a named one that outlives it; null
// when no request has the id.
const NotificationRequest* find(const QList<NotificationRequest>& requests, const QString& id)
{
    for (const auto& r : requests)
        if (r.identifier == id)
            return &r;
    return nullptr;
}

} // namespace

class DigestStageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows for days(), which asks for a digest at 09:00: with "now" at 08:00 today's is still
    // ahead, at 10:00 it has passed.
    void days_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("dayBefore");
        QTest::addColumn<QList<Deadline>>("dues");
        QTest::addColumn<QStringList>("expected"); // "identifier|title|body"
        const QList<Deadline> mixed{issue(u"2026-12-01"_s, 1, u"古い"_s), issue(u"2026-12-09"_s, 2, u"今日A"_s),
                                    issue(u"2026-12-09"_s, 3, u"今日B"_s)};
        QTest::newRow("before the hour: overdue then today")
            << local(9, 8) << false << mixed
            << QStringList{u"due-2026-12-09|締め切り：期日を過ぎた 1件・今日が期日 2件|"
                           u"widgets#1 古い\nwidgets#2 今日A\nwidgets#3 今日B"_s};
        // Overdue items join a digest that has something due but do not cause one: with the 9th's
        // gone, no later day gets any.
        QTest::newRow("after the hour: no digest today, overdue nowhere")
            << local(9, 10) << false << mixed << QStringList{};
        const QList<Deadline> third{issue(u"2026-12-12"_s, 7)};
        QTest::newRow("day before off") << local(9, 10) << false << third
                                        << QStringList{u"due-2026-12-12|締め切り：今日が期日 1件|widgets#7 直す"_s};
        QTest::newRow("day before on")
            << local(9, 10) << true << third
            << QStringList{u"due-2026-12-11|締め切り：明日が期日 1件|widgets#7 直す"_s,
                           u"due-2026-12-12|締め切り：今日が期日 1件|widgets#7 直す"_s};
        QList<Deadline> six;
        for (int i = 1; i <= 6; ++i)
            six << issue(u"2026-12-10"_s, i);
        // The title counts all six, while the body stops after four lines and does not mention the
        // other two.
        QTest::newRow("six on one day, four lines")
            << local(9, 10) << false << six
            << QStringList{u"due-2026-12-10|締め切り：今日が期日 6件|"
                           u"widgets#1 直す\nwidgets#2 直す\nwidgets#3 直す\nwidgets#4 直す"_s};
        GitHubMilestone m;
        m.id = u"M1"_s;
        m.repo = u"acme/widgets"_s;
        m.title = u"v1.0"_s;
        // 20:00 UTC on the 10th is already the 11th in Tokyo: the UTC day counts.
        m.dueOn = QDateTime(QDate(2026, 12, 10), QTime(20, 0), Qt::UTC);
        QTest::newRow("milestone by its UTC day")
            << local(9, 10) << false << QList<Deadline>{Deadline(m)}
            << QStringList{u"due-2026-12-10|締め切り：今日が期日 1件|⚑ widgets v1.0"_s};
        // From the 9th the digests reach as far as the 15th: the day-before notice for the 16th is
        // there, the one on the 16th itself is not yet.
        QTest::newRow("beyond a week") << local(9, 8) << true << QList<Deadline>{issue(u"2026-12-16"_s, 1)}
                                       << QStringList{u"due-2026-12-15|締め切り：明日が期日 1件|widgets#1 直す"_s};
        QTest::newRow("nothing due") << local(9, 8) << true << QList<Deadline>{} << QStringList{};
    }
    void days()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, dayBefore);
        QFETCH(QList<Deadline>, dues);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const auto& r : DigestStage::requests(now, dues, 9, 0, dayBefore)) {
            // Joined into one string per request, so a single comparison covers the number of
            // digests, their order and their texts.
            got << r.identifier + u'|' + r.title + u'|' + r.body;
            QVERIFY(r.category.isEmpty());
            QVERIFY(r.userInfo.isEmpty());
        }
        QCOMPARE(got, expected);
    }

    void triggerAtTheChosenTime()
    {
        // 07:45 has already passed at 08:00, so the issue due today yields nothing and only the
        // 11th remains.
        const auto requests = DigestStage::requests(local(9, 8), {issue(u"2026-12-09"_s, 1), issue(u"2026-12-11"_s, 2)},
                                                    7, 45, false);
        QCOMPARE(ids(requests), (QStringList{u"due-2026-12-11"_s}));
        QCOMPARE(requests.first().fireDate, QDate(2026, 12, 11));
        QCOMPARE(requests.first().fireTime, QTime(7, 45, 0));
        // 08:00 is before 08:30 today.
        const auto later = DigestStage::requests(local(9, 8), {issue(u"2026-12-09"_s, 1)}, 8, 30, false);
        QVERIFY(find(later, u"due-2026-12-09"_s));
    }

    void timeInTheSpringGapMovesToTheNextExistingTime()
    {
        // The zone belongs to the whole process, so it is kept here and put back below for the
        // tests that follow.
        const QByteArray tz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; the local times built below depend on it.
        tzset();
        // Clocks go from 02:00 to 03:00 on 2027-03-28.
        const QDateTime now(QDate(2027, 3, 27), QTime(12, 0));
        const auto requests = DigestStage::requests(now, {issue(u"2027-03-28"_s, 1)}, 2, 30, false);
        // Copied out with a guard for an empty list, because nothing is checked until the zone is
        // back.
        const QDate gapFire = requests.isEmpty() ? QDate() : requests.first().fireDate;
        const QTime gapTime = requests.isEmpty() ? QTime() : requests.first().fireTime;
        const auto ordinary = DigestStage::requests(now, {issue(u"2027-03-29"_s, 1)}, 2, 30, false);
        // Restored before the comparisons: a failing QCOMPARE returns from the function at once
        // and would leave the process on Berlin time.
        qputenv("TZ", tz);
        tzset();
        QCOMPARE(ids(requests), QStringList{u"due-2027-03-28"_s});
        QCOMPARE(gapFire, QDate(2027, 3, 28));
        // 02:30 does not exist that day, and the digest fires at 03:00, the first time that does,
        // not at 03:30. The day after keeps 02:30.
        QCOMPARE(gapTime, QTime(3, 0));
        QCOMPARE(ordinary.first().fireTime, QTime(2, 30));
    }
};

TESSALY_TEST_MAIN(DigestStageTest)
#include "DigestStageTest.moc"
