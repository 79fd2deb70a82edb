/*
 * Checks how ReminderStage::requests turns calendar events into reminder notifications at a fixed
 * moment, 09:00 in Tokyo. The tests build events with makeEvent, pass them in up to three lists
 * with a default lead time in minutes, and compare what comes back. Identifiers carry the event
 * id, the start in epoch seconds and the lead time, so comparing them checks choice and order
 * together. Other tests read the title, body, fire time, category and userInfo. The expected
 * wall-clock times are local ones, so they hold only with Tokyo as the local zone.
 */
#include "notify/ReminderStage.h"

#include "support/TestHome.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tessaly;

namespace {

// Tokyo (no daylight saving): 2026-12-09 09:00 local is 00:00 UTC.
const QDateTime now = QDateTime(QDate(2026, 12, 9), QTime(0, 0), Qt::UTC);

// Days are in December 2026 and hours in UTC, nine behind the local times in the expected texts:
// utc(9, 1) is 10:00 on the 9th.
QDateTime utc(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), Qt::UTC);
}

// Without popups the event keeps the default reminders. An empty list is something else: it turns
// the default off and adds nothing, so the event has no reminder.
CalendarEvent makeEvent(const QString& id, const QDateTime& start, qint64 lengthSecs = 1800,
                    std::optional<QList<int>> popups = std::nullopt)
{
    CalendarEvent e;
    e.id = id;
    e.calendarID = u"c"_s;
    e.title = u"予定 "_s + id;
    e.start = start;
    e.end = start.addSecs(lengthSecs);
    if (popups) {
        e.reminders.useDefault = false;
        for (int m : *popups)
            e.reminders.overrides.append({u"popup"_s, m});
    }
    return e;
}

QStringList reminderIds(const QList<NotificationRequest>& requests)
{
    QStringList out;
    for (const auto& r : requests)
        out << r.identifier;
    return out;
}

} // namespace

class ReminderStageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whichEventsAndLeadTimes_data()
    {
        QTest::addColumn<CalendarEvent>("ev");
        QTest::addColumn<QStringList>("expected");
        // 10:00 JST on the 9th is 01:00 UTC: 1796778000 seconds.
        QTest::newRow("default lead time") << makeEvent(u"a"_s, utc(9, 1)) << QStringList{u"event-a-1796778000-10"_s};
        // 15:00 UTC on the 9th is midnight of the 10th in Tokyo. The event is still to come and
        // its 10-minute lead time has not passed, so the empty result is not due to the time.
        CalendarEvent allDay = makeEvent(u"a"_s, utc(9, 15), 86400);
        allDay.isAllDay = true;
        QTest::newRow("all-day") << allDay << QStringList{};
        // The length limit lies exactly here: 86400 seconds gives no reminder, and one second less
        // in the next row gives one.
        QTest::newRow("24 hours") << makeEvent(u"a"_s, utc(9, 1), 86400) << QStringList{};
        QTest::newRow("a second under a day")
            << makeEvent(u"a"_s, utc(9, 1), 86399) << QStringList{u"event-a-1796778000-10"_s};
        // Runs from 08:59 to 09:59 local, so it is still going on at 09:00. Having begun is enough
        // to leave it out.
        QTest::newRow("already begun") << makeEvent(u"a"_s, utc(8, 23, 59), 3600) << QStringList{};
        QTest::newRow("starting now") << makeEvent(u"a"_s, now) << QStringList{};
        // Given as 10 and 30 but expected as 30 and 10, because the result follows the fire time:
        // 09:30 comes before 09:50.
        QTest::newRow("own reminders 10 and 30")
            << makeEvent(u"a"_s, utc(9, 1), 1800, QList<int>{10, 30})
            << QStringList{u"event-a-1796778000-30"_s, u"event-a-1796778000-10"_s};
        QTest::newRow("own reminders, none a popup")
            << makeEvent(u"a"_s, utc(9, 1), 1800, QList<int>{}) << QStringList{};
        // Starts at 09:05 local: the 10-minute lead time has passed, 0 has not.
        QTest::newRow("lead time passed")
            << makeEvent(u"a"_s, utc(9, 0, 5), 1800, QList<int>{0, 10}) << QStringList{u"event-a-1796774700-0"_s};
    }
    void whichEventsAndLeadTimes()
    {
        QFETCH(CalendarEvent, ev);
        QFETCH(QStringList, expected);
        QCOMPARE(reminderIds(ReminderStage::requests(now, {}, {}, {ev}, 10)), expected);
    }

    void defaultLeadTimeComesFromTheSetting()
    {
        // The event has no reminders of its own, so the 25 passed as the last argument ends up in
        // the identifier.
        QCOMPARE(reminderIds(ReminderStage::requests(now, {makeEvent(u"a"_s, utc(9, 1))}, {}, {}, 25)),
                 QStringList{u"event-a-1796778000-25"_s});
    }

    // The three copies share id and start and sit in different lists. Only the one from the first
    // list may come through, with its 15 minutes and its title; a request with 5 would come from a
    // later copy.
    void firstCopyWins()
    {
        CalendarEvent week = makeEvent(u"dup"_s, utc(9, 1), 1800, QList<int>{5});
        CalendarEvent today = week;
        today.title = u"今日の写し"_s;
        CalendarEvent upcoming = week;
        upcoming.title = u"最新"_s;
        upcoming.reminders.overrides = {{u"popup"_s, 15}};
        const auto requests = ReminderStage::requests(now, {upcoming}, {today}, {week}, 10);
        QCOMPARE(reminderIds(requests), QStringList{u"event-dup-1796778000-15"_s});
        QCOMPARE(requests.first().title, u"最新"_s);
    }

    // x starts at 10:30 with 10 minutes, y at 10:40 with 20, so both fire at 10:20. The e events
    // start at 11:00, one a minute, and fire from 10:50 on. Of the 50 requests 40 stay: x, y and
    // e0 to e37.
    void sortedByFireTimeStableAndCapped()
    {
        // 50 events at 10:00..; x and y fire at the same instant and keep list order.
        QList<CalendarEvent> week;
        for (int i = 0; i < 48; ++i)
            week << makeEvent(u"e%1"_s.arg(i), utc(9, 2).addSecs(i * 60));
        CalendarEvent x = makeEvent(u"x"_s, utc(9, 1, 30));
        CalendarEvent y = makeEvent(u"y"_s, utc(9, 1, 40), 1800, QList<int>{20});
        const auto requests = ReminderStage::requests(now, {}, {x}, week + QList<CalendarEvent>{y}, 10);
        QCOMPARE(requests.size(), 40);
        QCOMPARE(requests.at(0).identifier, u"event-x-%1-10"_s.arg(utc(9, 1, 30).toSecsSinceEpoch()));
        QCOMPARE(requests.at(1).identifier, u"event-y-%1-20"_s.arg(utc(9, 1, 40).toSecsSinceEpoch()));
        // Cuts the identifier after its second part, so the start time need not be worked out for
        // the e events.
        QCOMPARE(requests.at(2).identifier.section(u'-', 0, 1), u"event-e0"_s);
        QCOMPARE(requests.last().identifier.section(u'-', 0, 1), u"event-e37"_s);
    }

    void bodyAndTrigger_data()
    {
        QTest::addColumn<CalendarEvent>("ev");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QDateTime>("fire");
        CalendarEvent room = makeEvent(u"a"_s, utc(9, 1), 1800, QList<int>{15});
        // The blanks and the line break around the place must be gone from the body.
        room.location = u"  第一会議室\n"_s;
        QTest::newRow("same day, a place") << room << u"10:00–10:30・あと15分・第一会議室"_s
                                           << QDateTime(QDate(2026, 12, 9), QTime(9, 45));
        CalendarEvent web = makeEvent(u"a"_s, utc(9, 1), 1800, QList<int>{0});
        // With a web address as the location, the body names the rooms instead.
        web.location = u"https://example.com/room"_s;
        web.rooms = {u"A棟"_s, u"B棟"_s};
        QTest::newRow("at the start, rooms") << web << u"10:00–10:30・いまから・A棟・B棟"_s
                                             << QDateTime(QDate(2026, 12, 9), QTime(10, 0));
        // 10:00 tomorrow with a day's lead time fires at 10:00 today.
        QTest::newRow("another day") << makeEvent(u"a"_s, utc(10, 1), 3600, QList<int>{1440})
                                     << u"12月10日(木) 10:00–11:00・あと24時間"_s
                                     << QDateTime(QDate(2026, 12, 9), QTime(10, 0));
        // 90 minutes are split into one hour and 30 minutes, and 12:00 less 90 minutes fires at
        // 10:30.
        QTest::newRow("hours and minutes") << makeEvent(u"a"_s, utc(9, 3), 1800, QList<int>{90})
                                           << u"12:00–12:30・あと1時間30分"_s
                                           << QDateTime(QDate(2026, 12, 9), QTime(10, 30));
    }
    void bodyAndTrigger()
    {
        QFETCH(CalendarEvent, ev);
        QFETCH(QString, body);
        QFETCH(QDateTime, fire);
        const auto requests = ReminderStage::requests(now, {ev}, {}, {}, 10);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().body, body);
        QCOMPARE(requests.first().title, ev.title);
        // The request holds date and time apart. Put together as local time they must equal the
        // expected moment.
        QCOMPARE(QDateTime(requests.first().fireDate, requests.first().fireTime), fire);
    }

    void meetingCategoryCarriesTheMeeting()
    {
        CalendarEvent meeting = makeEvent(u"m"_s, utc(9, 1));
        meeting.meetingURL = QUrl(u"https://zoom.example/j/123?pwd=x"_s);
        CalendarEvent plain = makeEvent(u"p"_s, utc(9, 2));
        const auto requests = ReminderStage::requests(now, {meeting, plain}, {}, {}, 10);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).category, u"meeting"_s);
        const QVariantMap info = requests.at(0).userInfo;
        QCOMPARE(info.value(u"url"_s), QVariant(u"https://zoom.example/j/123?pwd=x"_s));
        QCOMPARE(info.value(u"title"_s), QVariant(u"予定 m"_s));
        // Start and end travel as seconds in a double: 1796778000 plus the 1800 of the default
        // length is 1796779800.
        QCOMPARE(info.value(u"start"_s), QVariant(1796778000.0));
        QCOMPARE(info.value(u"end"_s), QVariant(1796779800.0));
        QCOMPARE(requests.at(1).category, u"event"_s);
        // An event without a meeting link must not carry meeting data.
        QVERIFY(requests.at(1).userInfo.isEmpty());
    }

    // The start lies 1.5 seconds before the epoch and becomes -1, cut towards zero. The identifier
    // therefore has two hyphens in a row, the separator and the sign. The moment passed as now is
    // 100 seconds before the epoch, so the event is still ahead.
    void startBefore1970KeepsItsSign()
    {
        CalendarEvent old = makeEvent(u"o"_s, QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC), 600, QList<int>{0});
        const QDateTime longAgo = QDateTime::fromMSecsSinceEpoch(-100000, Qt::UTC);
        QCOMPARE(reminderIds(ReminderStage::requests(longAgo, {old}, {}, {}, 10)), QStringList{u"event-o--1-0"_s});
    }
};

TESSALY_TEST_MAIN(ReminderStageTest)
#include "ReminderStageTest.moc"
