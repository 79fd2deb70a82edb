// Week loading: the week cache and its minute, today's and the upcoming
// lists, the weeks around, failures, and loads that end too late.

#include "core/Detach.h"
#include "core/Http.h"
#include "fakes/FakeBrowser.h"
#include "google/GoogleError.h"
#include "model/ModelTestBed.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <algorithm>
#include <ctime>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Phase = CalendarModel::Phase;

namespace {

// Pins the process's time zone for one test and puts the previous one back.
class TimeZoneGuard {
public:
    // Has to be declared before whatever computes local times, so that it is destroyed after it.
    explicit TimeZoneGuard(const QByteArray& zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read; without this call the new value of the
        // variable might not be noticed.
        tzset();
    }
    ~TimeZoneGuard()
    {
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

// The requests Qt holds to `server` that have not been answered.
qsizetype inFlightTo(const QUrl& server)
{
    // Counts replies, not connections, so requests that Qt itself has queued are included. The
    // port is enough to tell the server, as the fakes run on the local machine.
    qsizetype count = 0;
    for (const QNetworkReply* reply : network().findChildren<QNetworkReply*>())
        count += !reply->isFinished() && reply->url().port() == server.port();
    return count;
}

// `count` selected calendars besides the bed's, each with a meeting on the
// bed's Wednesday at 10:00 titled by its number ("会議 007").
void addSelectedCalendars(ModelTestBed& bed, int count)
{
    // The number is padded to three digits, so that sorting by title is sorting by number: "会議
    // 007" comes before "会議 010", which "会議 7" would not.
    for (int i = 0; i < count; ++i) {
        const QString id = u"c%1@group.calendar.google.com"_s.arg(i);
        bed.google.calendar().addCalendar(
            {{u"id"_s, id}, {u"summary"_s, u"予定 %1"_s.arg(i)}, {u"selected"_s, true}});
        bed.addTimed(id, u"会議 %1"_s.arg(i, 3, 10, QLatin1Char('0')), at(wednesday, 10), at(wednesday, 11));
    }
}

QStringList ids(const QList<CalendarEvent>& events)
{
    QStringList out;
    for (const CalendarEvent& e : events)
        out.append(e.id);
    return out;
}

} // namespace

class WeekLoadingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLoadFillsTheWeekTodayAndUpcoming();
    void eventsComeInTheModelsOrder();
    void titlesCompareByNormalisedScalars_data();
    void titlesCompareByNormalisedScalars();
    void weekOfThirtySecondsComesFromTheCache();
    void weekOfSixtyOneSecondsIsShownThenReloaded();
    void cacheKeepsTheWeeksNearTheShownOne();
    void lateLoadIsCachedButNotShown();
    void weekStepsWhileTheCalendarListLoadsAskForItOnce();
    void todayIsCutFromTheWeekOrFetched();
    void failedTodayKeepsTheListQuietly();
    void failedUpcomingIsRetriedAtTheNextReload();
    void forcedReloadRefetchesEverything();
    void oneFailingCalendarFailsTheLoad();
    void rateLimitAsksToWaitAndKeepsTheWeek_data();
    void rateLimitAsksToWaitAndKeepsTheWeek();
    void expiredSignInDisconnects();
    void allCalendarsHiddenSendsNothing();
    void mondayWeeks();
    void daylightSavingWeeks_data();
    void daylightSavingWeeks();
    void loadEndingAfterDisconnectPublishesNothing();
    void loadEndingAfterNewConnectPublishesNothing();
    void manySelectedCalendarsAreAskedAFewAtATime();
    void disconnectEndsEveryWaitingRequest();
};

// Three events separate the lists: one today, one tomorrow, and one on Tuesday the 15th, which is
// past the shown week but within the coming eight days.
void WeekLoadingTest::firstLoadFillsTheWeekTodayAndUpcoming()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    bed.addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday.addDays(1), 14), at(wednesday.addDays(1), 15));
    bed.addTimed(ModelTestBed::Team, u"来週"_s, at(wednesday.addDays(6), 14), at(wednesday.addDays(6), 15));
    CalendarModel& model = bed.makeModel();

    QCOMPARE(model.weekRange(), (DateInterval{at(thisSunday()), at(thisSunday().addDays(7))}));
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), (QStringList{u"朝会"_s, u"レビュー"_s}));
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"朝会"_s});
    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), (QStringList{u"朝会"_s, u"レビュー"_s, u"来週"_s}));
    QVERIFY(!model.problem());

    // One request per shown calendar for the week, the coming eight days,
    // and each neighbouring week; none for today, which is in the week.
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 2);
    QCOMPARE(bed.eventRequests(bed.clock.now()).size(), 2);
    // Eight days after the clock's time, Wednesday 09:00 in Tokyo: the 17th at 09:00, which is
    // midnight UTC. The range starts at the current time, not at the start of the day.
    QCOMPARE(bed.eventRequests(bed.clock.now()).first().queryValue(u"timeMax"_s), u"2026-12-17T00:00:00Z"_s);
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(-7))).size(), 2);
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(7))).size(), 2);
    // Four ranges for two calendars. The total rules out a request the four checks above do not
    // look for.
    QCOMPARE(bed.eventRequests().size(), 8);
}

void WeekLoadingTest::eventsComeInTheModelsOrder()
{
    ModelTestBed bed;
    const QDate thursday = wednesday.addDays(1);
    bed.addTimed(ModelTestBed::Primary, u"b 会議"_s, at(thursday, 9), at(thursday, 10));
    bed.addTimed(ModelTestBed::Team, u"a 会議"_s, at(thursday, 9), at(thursday, 9, 30));
    // The end date of an all-day event is exclusive, as in Google's calendar: this one covers
    // Thursday only.
    bed.addAllDay(ModelTestBed::Team, u"休み"_s, thursday, thursday.addDays(1));
    bed.addAllDay(ModelTestBed::Primary, u"出張"_s, wednesday, thursday.addDays(1));
    bed.addTimed(ModelTestBed::Primary, u"朝"_s, at(wednesday, 8), at(wednesday, 9));
    CalendarModel& model = bed.makeModel();
    // All-day events come first, so Thursday's day off stands before Wednesday's 8:00 meeting.
    // Timed events follow by start, and at the same start a goes before b, although b was added
    // first.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()),
             (QStringList{u"出張"_s, u"休み"_s, u"朝"_s, u"a 会議"_s, u"b 会議"_s}));
}

void WeekLoadingTest::titlesCompareByNormalisedScalars_data()
{
    // Titles of events at the same start, in the order they arrive, and the
    // order they are shown in: by Unicode scalar values once canonically
    // composed, equal titles keeping their arrival order.
    QTest::addColumn<QStringList>("arrived");
    QTest::addColumn<QStringList>("shown");
    // Compared as they are, the decomposed title would come first, since a plain e is U+0065 and é
    // is U+00E9. Once both are composed they start alike, and a before b decides.
    const QString composedA = u"\u00e9a"_s;    // é (one character) a
    const QString decomposedB = u"e\u0301b"_s; // e, combining acute, b
    QTest::newRow("composed and decomposed accents")
        << QStringList{decomposedB, composedA} << QStringList{composedA, decomposedB};
    const QString fullwidthA = u"\uff21"_s;       // U+FF21
    // As UTF-16 the emoji begins with the surrogate U+D83D, below U+FF21, so a comparison of
    // QString's code units would put it first. By scalar value, U+1F600 is the larger.
    const QString emoji = u"\U0001F600"_s;        // U+1F600, a surrogate pair
    QTest::newRow("beyond the basic plane after U+FFxx")
        << QStringList{emoji, fullwidthA} << QStringList{fullwidthA, emoji};
    const QString composed = u"caf\u00e9"_s;
    const QString decomposed = u"cafe\u0301"_s;
    QTest::newRow("canonically equal titles keep their order")
        << QStringList{composed, decomposed} << QStringList{composed, decomposed};
    // With the row above this shows that equal titles are left as they came; a second comparison
    // by raw characters would turn one of the two rows round.
    QTest::newRow("canonically equal titles keep their order, reversed")
        << QStringList{decomposed, composed} << QStringList{decomposed, composed};
}

void WeekLoadingTest::titlesCompareByNormalisedScalars()
{
    QFETCH(QStringList, arrived);
    QFETCH(QStringList, shown);
    ModelTestBed bed;
    // Same calendar, same start and same end, so only the titles and the order of arrival can
    // decide.
    for (const QString& title : arrived)
        bed.addTimed(ModelTestBed::Primary, title, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), shown);
}

void WeekLoadingTest::weekOfThirtySecondsComesFromTheCache()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    // Steps away first, so that coming back has to take the first week from the cache or fetch it.
    model.move(1);
    bed.settle();
    bed.google.clearRequests();

    bed.clock.advance(std::chrono::seconds(30));
    model.move(-1);
    // Shown at once, with no request for the week and no calendar list.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
    // The titles were compared before this call, so they cannot have come from an answer. Settling
    // then gives a request that should not exist the time to appear.
    bed.settle();
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 0);
    QCOMPARE(bed.calendarListRequests(), 0);
    QVERIFY(!model.loading());
}

// Weeks stepped through one after the other are not all kept for the day:
// the weeks near the shown one come from the cache, a fresh week far behind
// is fetched again.
void WeekLoadingTest::cacheKeepsTheWeeksNearTheShownOne()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    bed.settle();
    // Ten steps of a second each keep all the weeks well under a minute old. What is fetched again
    // later is fetched because it was dropped, not because of its age.
    for (int step = 0; step < 10; ++step) {
        bed.clock.advance(std::chrono::seconds(1));
        model.move(1);
        bed.settle();
    }
    QCOMPARE(model.weekRange().start, at(thisSunday().addDays(70)));
    bed.google.clearRequests();

    model.move(-1);
    bed.settle();
    // After the step back the model shows week nine, with week eight as its neighbour; both are
    // still held.
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(63))).size(), 0);
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(56))).size(), 0);

    model.move(-9);
    bed.settle();
    QCOMPARE(model.weekRange().start, at(thisSunday()));
    // The first week is only some ten seconds old, yet both calendars are asked for it again.
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 2);
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
}

void WeekLoadingTest::weekOfSixtyOneSecondsIsShownThenReloaded()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    model.move(1);
    bed.settle();
    // Put on the server after the first load, so the model can learn of it only by asking again.
    bed.addTimed(ModelTestBed::Team, u"追加"_s, at(wednesday, 15), at(wednesday, 16));
    bed.google.clearRequests();

    // One second past the minute for which a cached week counts as fresh.
    bed.clock.advance(std::chrono::seconds(61));
    model.move(-1);
    // Checked before the event loop runs: the old content is there at once, with the loading flag
    // already up for the request behind it.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
    QVERIFY(model.loading());
    bed.settle();
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), (QStringList{u"朝会"_s, u"追加"_s}));
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 2);
    // A week that has grown old does not make the calendar list old.
    QCOMPARE(bed.calendarListRequests(), 0);
}

void WeekLoadingTest::lateLoadIsCachedButNotShown()
{
    ModelTestBed bed;
    const QDate later = thisSunday().addDays(21);
    bed.addTimed(ModelTestBed::Primary, u"三週後"_s, at(later, 10), at(later, 11));
    bed.addTimed(ModelTestBed::Primary, u"五週後"_s, at(later.addDays(14), 10), at(later.addDays(14), 11));
    CalendarModel& model = bed.makeModel();
    bed.google.clearRequests();

    // The third week's requests take their time; the fifth's do not (and
    // the weeks it prefetches are the fourth and the sixth).
    for (const QString& id : {ModelTestBed::Primary, ModelTestBed::Team})
        bed.google.script(ModelTestBed::eventsPath(id), {.delay = std::chrono::milliseconds(400)});
    // The second step follows without waiting, so the load of the third week is still on its way
    // when the fifth becomes the shown one.
    model.move(3);
    model.move(2);
    // The first week has no events here, so a single event means that a load has come in.
    QVERIFY(test::waitUntil([&] { return model.weekEvents().size() == 1; }));
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"五週後"_s});
    // The first load to end cleared the flag, though the other still runs.
    QVERIFY(!model.loading());
    QCOMPARE(bed.eventRequests(at(later)).size(), 2);
    // The slow answers come in.
    QTest::qWait(500);
    bed.settle();
    // The answers for the third week have arrived by now: the wait of 500 ms is real time and
    // longer than their delay of 400. They must not replace the week on screen.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"五週後"_s});

    // The late week went into the cache: going back asks nothing.
    bed.google.clearRequests();
    model.move(-2);
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"三週後"_s});
    bed.settle();
    QCOMPARE(bed.eventRequests(at(later)).size(), 0);
}

void WeekLoadingTest::weekStepsWhileTheCalendarListLoadsAskForItOnce()
{
    // The first list fails, so no calendars are known; the next one is
    // slow, and the user steps through the weeks meanwhile: every load waits
    // for that one list instead of asking for it again (a list of megabytes
    // read two or three times at once).
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    // Only the first request for the list fails; it is the one makeModel() causes.
    bed.google.script(ModelTestBed::calendarListPath(), {.status = 500});
    CalendarModel& model = bed.makeModel();
    QVERIFY(model.problem());
    QVERIFY(model.calendars().isEmpty());

    bed.google.clearRequests();
    // Delays up to five answers, so that surplus requests would be slow too and overlap, as they
    // would in use, rather than slip by.
    bed.google.script(ModelTestBed::calendarListPath(), {.delay = std::chrono::milliseconds(400), .times = 5});
    // Started without waiting for its end, so that the steps below happen while the list is being
    // read. The first argument asks for the calendar list, the second makes the reload a forced
    // one.
    detach(model.reload(true, true));
    model.move(1);
    model.move(-1);
    model.move(1);
    // Two steps forward and two back end at the week with the meeting.
    model.move(-1);
    // The flag alone would not do: it can go down when one of several loads ends, before the
    // events are there.
    QVERIFY(test::waitUntil([&] { return !model.loading() && !model.weekEvents().isEmpty(); }));
    bed.settle();
    QCOMPARE(bed.google.count(ModelTestBed::calendarListPath(), "GET"), 1);
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
    QVERIFY(!model.problem());

    // Read again when asked to, while none is on its way.
    bed.google.clearRequests();
    // Sharing holds only while a list is being read; a finished one does not stand in for a new
    // request.
    bed.reload(true, true);
    QCOMPARE(bed.google.count(ModelTestBed::calendarListPath(), "GET"), 1);
}

void WeekLoadingTest::todayIsCutFromTheWeekOrFetched()
{
    ModelTestBed bed;
    // Tuesday 23:00 to Wednesday 01:00 reaches into today and counts. The third event starts at
    // midnight, exactly where today ends, and does not.
    bed.addTimed(ModelTestBed::Primary, u"夜から"_s, at(wednesday.addDays(-1), 23), at(wednesday, 1));
    bed.addTimed(ModelTestBed::Primary, u"今日"_s, at(wednesday, 12), at(wednesday, 13));
    bed.addTimed(ModelTestBed::Primary, u"明日"_s, at(wednesday.addDays(1), 0), at(wednesday.addDays(1), 1));
    CalendarModel& model = bed.makeModel();
    const QDateTime todayStart = at(wednesday);
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), (QStringList{u"夜から"_s, u"今日"_s}));
    // The shown week holds today, so its list is cut from the events already loaded.
    QCOMPARE(bed.eventRequests(todayStart).size(), 0);

    // Elsewhere, today's list is fetched only once it is five minutes old.
    bed.addTimed(ModelTestBed::Team, u"後から"_s, at(wednesday, 16), at(wednesday, 17));
    bed.clock.advance(std::chrono::seconds(100));
    // Five weeks on, the shown week no longer holds today. The list is 100 seconds old and is left
    // as it is, although an event has been added meanwhile.
    model.move(5);
    bed.settle();
    QCOMPARE(bed.eventRequests(todayStart).size(), 0);
    // 100 and 201 seconds make 301, one past the five minutes.
    bed.clock.advance(std::chrono::seconds(201));
    model.move(1);
    bed.settle();
    QCOMPARE(bed.eventRequests(todayStart).size(), 2);
    // Midnight in Tokyo at the end of the 9th is 15:00 UTC, so the request covers the calendar day
    // and not the next 24 hours.
    QCOMPARE(bed.eventRequests(todayStart).first().queryValue(u"timeMax"_s), u"2026-12-09T15:00:00Z"_s);
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), (QStringList{u"夜から"_s, u"今日"_s, u"後から"_s}));
}

void WeekLoadingTest::failedTodayKeepsTheListQuietly()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"今日"_s, at(wednesday, 12), at(wednesday, 13));
    CalendarModel& model = bed.makeModel();
    // Moves to a week without today, so that its list needs requests of its own once it is old.
    model.move(5);
    bed.settle();
    bed.clock.advance(std::chrono::seconds(301));

    // The sixth week loads; then today's request (its first on the team
    // calendar after the week's) fails.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Team), {});
    // Scripted answers are used up in order: the empty one before this gives the week a normal
    // answer, this one meets the request for today.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Team), {.status = 503});
    QSignalSpy today(&model, &CalendarModel::todayEventsChanged);
    model.move(1);
    bed.settle();
    QCOMPARE(bed.eventRequests(at(wednesday)).size(), 2);
    // The other calendar's answer did arrive, but half a list is not published. The old one stays,
    // and as the shown week itself loaded, no problem is reported.
    QCOMPARE(today.count(), 0);
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"今日"_s});
    QVERIFY(!model.problem());
}

void WeekLoadingTest::failedUpcomingIsRetriedAtTheNextReload()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    // Makes the upcoming list older than five minutes, so that a plain reload asks for it.
    bed.clock.advance(std::chrono::seconds(301));
    bed.addTimed(ModelTestBed::Primary, u"追加"_s, at(wednesday, 15), at(wednesday, 16));

    // The week's request goes through, the upcoming one after it fails.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {});
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = 500});
    QSignalSpy upcoming(&model, &CalendarModel::upcomingEventsChanged);
    bed.reload();
    // The upcoming range starts at the clock's time. The clock is stepped before each reload, so a
    // count for the current time covers that reload alone.
    QCOMPARE(bed.eventRequests(bed.clock.now()).size(), 2);
    QCOMPARE(upcoming.count(), 0);
    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), QStringList{u"朝会"_s});
    QVERIFY(!model.problem());

    // Well within five minutes, the next reload asks again.
    bed.clock.advance(std::chrono::seconds(10));
    bed.reload();
    // The failure did not mark the list as fresh; otherwise ten seconds later nothing would be
    // asked.
    QCOMPARE(bed.eventRequests(bed.clock.now()).size(), 2);
    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), (QStringList{u"朝会"_s, u"追加"_s}));

    // And then it is fresh for five minutes.
    bed.clock.advance(std::chrono::seconds(10));
    bed.reload();
    // Now the list is ten seconds old from a load that succeeded, and is left alone.
    QCOMPARE(bed.eventRequests(bed.clock.now()).size(), 0);
}

void WeekLoadingTest::forcedReloadRefetchesEverything()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // Five weeks on, today lies outside the shown week, so a forced reload has to fetch it
    // separately.
    model.move(5);
    bed.settle();
    bed.google.clearRequests();
    bed.clock.advance(std::chrono::seconds(10));

    bed.reload(false, true);
    QCOMPARE(bed.eventRequests(model.weekRange().start).size(), 2);
    QCOMPARE(bed.eventRequests(at(wednesday)).size(), 2);
    QCOMPARE(bed.eventRequests(bed.clock.now()).size(), 2);
    // The cache was emptied: the neighbours come again.
    QCOMPARE(bed.eventRequests(model.weekRange().start.addDays(7)).size(), 2);
    // Forcing covers the events only. The calendar list has its own argument, tried in the second
    // reload.
    QCOMPARE(bed.calendarListRequests(), 0);

    bed.google.clearRequests();
    bed.reload(true, true);
    QCOMPARE(bed.calendarListRequests(), 1);
}

void WeekLoadingTest::oneFailingCalendarFailsTheLoad()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    // Kept by id, so that the comparison after the failure is of the same events and not merely of
    // equal titles.
    const QStringList shown = ids(model.weekEvents());
    // One of the two calendars fails, once. The other one's answer is good, and still nothing of
    // the new week may be shown.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Team), {.status = 503});
    QSignalSpy week(&model, &CalendarModel::weekEventsChanged);

    model.move(3);
    bed.settle();
    QCOMPARE(week.count(), 0);
    // The anchor has moved on, but the list still holds the events of the week shown before, and
    // the phase stays Ready: a passing failure does not end the session.
    QCOMPARE(ids(model.weekEvents()), shown);
    QVERIFY(!model.loading());
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Google（127.0.0.1:"_s + QString::number(bed.google.port()) + u"）側で一時的な失敗がありました。少し待ってから読み直してください。"_s);
    QVERIFY(model.problem()->detail->contains(u"backendError"_s));
    QCOMPARE(model.phase(), Phase::Ready);

    // The next good load clears the problem.
    model.move(1);
    bed.settle();
    QVERIFY(!model.problem());
}

void WeekLoadingTest::rateLimitAsksToWaitAndKeepsTheWeek_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("403 rateLimitExceeded") << 403 << u"rateLimitExceeded"_s;
    QTest::newRow("403 userRateLimitExceeded") << 403 << u"userRateLimitExceeded"_s;
    QTest::newRow("403 quotaExceeded") << 403 << u"quotaExceeded"_s;
    // Here the status alone has to be enough, as no reason is given.
    QTest::newRow("429") << 429 << QString();
}

void WeekLoadingTest::rateLimitAsksToWaitAndKeepsTheWeek()
{
    QFETCH(int, status);
    QFETCH(QString, reason);
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    // Ten refusals, so that further requests in the same reload meet the limit too.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = status, .reason = reason, .times = 10});

    bed.reload(false, true);
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Google（127.0.0.1:"_s + QString::number(bed.google.port()) + u"）への問い合わせが多すぎました。少し待ってから読み直してください。"_s);
    QVERIFY(model.problem()->detail->contains(u"usageLimits"_s));
    // The forced reload gave up the cached week, yet the events on screen stay.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
    QCOMPARE(model.phase(), Phase::Ready);
}

void WeekLoadingTest::expiredSignInDisconnects()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // An empty event will do as selection; it only has to be there, to see that it outlives the
    // disconnect.
    model.setSelected(Selected(CalendarEvent()));
    bed.google.oauth().revokeRefreshToken(bed.refreshToken);
    // Both steps are needed. With a valid access token the request would go through, and with a
    // valid refresh token a new access token would be fetched.
    bed.google.oauth().expireAccessTokens();

    model.move(3);
    bed.settle();
    QCOMPARE(model.phase(), Phase::SignedOut);
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Google カレンダーへの接続が切れています。もう一度接続してください。"_s);
    // All that came from the account is gone, while the selection is kept. The stored token is
    // removed as well, so the next start does not try it again.
    QVERIFY(model.calendars().isEmpty());
    QVERIFY(model.weekEvents().isEmpty());
    QVERIFY(!model.account());
    QVERIFY(!model.loading());
    QVERIFY(model.selected());
    QVERIFY(!Keychain::read(u"google-refresh-token"_s));
}

void WeekLoadingTest::allCalendarsHiddenSendsNothing()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    CalendarModel& model = bed.makeModel();
    // A copy, so that the loop does not depend on what setVisible() does to the model's own list.
    const QList<CalendarInfo> calendars = model.calendars();
    for (const CalendarInfo& calendar : calendars) {
        if (model.isVisible(calendar))
            model.setVisible(calendar, false);
    }
    bed.settle();
    bed.google.clearRequests();

    // Forced, so that neither the cache nor the age of a list can be the reason why no request
    // goes out. Hidden calendars end in empty lists, not in a problem.
    bed.reload(false, true);
    QVERIFY(model.weekEvents().isEmpty());
    QVERIFY(model.upcomingEvents().isEmpty());
    QVERIFY(bed.eventRequests().isEmpty());
    QVERIFY(!model.problem());
}

void WeekLoadingTest::mondayWeeks()
{
    ModelTestBed bed;
    // Written before the model is made, so that the first load already uses it; 2 makes Monday the
    // first day.
    UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::WeekStartKey), 2);
    CalendarModel& model = bed.makeModel();
    const QDate monday(2026, 12, 7);
    QCOMPARE(model.weekRange(), (DateInterval{at(monday), at(monday.addDays(7))}));
    QList<QDateTime> days;
    for (int i = 0; i < 7; ++i)
        days.append(at(monday.addDays(i)));
    QCOMPARE(model.weekDays(), days);
    QCOMPARE(bed.eventRequests(at(monday)).size(), 2);
    // Midnight in Tokyo on Monday the 7th is 15:00 UTC on Sunday.
    QCOMPARE(bed.eventRequests(at(monday)).first().queryValue(u"timeMin"_s), u"2026-12-06T15:00:00Z"_s);
}

void WeekLoadingTest::daylightSavingWeeks_data()
{
    QTest::addColumn<QDate>("sunday");
    QTest::addColumn<QString>("timeMin");
    QTest::addColumn<QString>("timeMax");
    QTest::addColumn<int>("hours");
    // New York goes from five hours behind UTC to four in this week, so it starts at 05:00 and
    // ends at 04:00 UTC: 7 × 24 − 1 = 167 hours.
    QTest::newRow("spring forward") << QDate(2024, 3, 10) << u"2024-03-10T05:00:00Z"_s << u"2024-03-17T04:00:00Z"_s << 167;
    // The other way round, from four hours behind to five: 7 × 24 + 1 = 169 hours.
    QTest::newRow("fall back") << QDate(2024, 11, 3) << u"2024-11-03T04:00:00Z"_s << u"2024-11-10T05:00:00Z"_s << 169;
}

void WeekLoadingTest::daylightSavingWeeks()
{
    QFETCH(QDate, sunday);
    QFETCH(QString, timeMin);
    QFETCH(QString, timeMax);
    QFETCH(int, hours);
    // Declared before the bed, so the model is built, used and destroyed in this zone.
    const TimeZoneGuard zone("America/New_York");
    ModelTestBed bed(ModelTestBed::Start::SignedIn, at(sunday.addDays(3), 9));
    CalendarModel& model = bed.makeModel();

    const DateInterval week = model.weekRange();
    QCOMPARE(week.start, at(sunday));
    // secsTo() counts elapsed time, so the hour lost or gained shows here, although both ends are
    // midnights.
    QCOMPARE(week.start.secsTo(week.end), hours * 3600);
    QCOMPARE(model.weekDays().size(), 7);
    // One of the days has 23 or 25 hours. Days counted as 24 hours each would start at 23:00 or
    // 01:00 after it.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(model.weekDays()[i].time(), QTime(0, 0));
    QCOMPARE(model.weekDays().last().date(), sunday.addDays(6));
    const FakeRequest request = bed.eventRequests(at(sunday)).first();
    QCOMPARE(request.queryValue(u"timeMin"_s), timeMin);
    QCOMPARE(request.queryValue(u"timeMax"_s), timeMax);

    // A week later at the same clock time, whatever the offset did.
    model.move(-1);
    // The clock stands on Sunday plus three days. A week back is Sunday minus four, at midnight:
    // the anchor is the start of a day, not the time of the clock.
    QCOMPARE(model.anchor(), at(sunday.addDays(-4)));
    model.move(2);
    // From minus four, two weeks forward: −4 + 14 = 10. This crosses the change of offset and must
    // still land on midnight.
    QCOMPARE(model.anchor(), at(sunday.addDays(10)));
    // Lets the loads begun by the steps end before the bed and then the zone go away.
    bed.settle();
}

void WeekLoadingTest::loadEndingAfterDisconnectPublishesNothing()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"三週後"_s, at(thisSunday().addDays(21), 10), at(thisSunday().addDays(21), 11));
    CalendarModel& model = bed.makeModel();
    // Makes today's and the upcoming list old too, so that a load which carried on would have
    // these to publish as well.
    bed.clock.advance(std::chrono::seconds(301));
    for (const QString& id : {ModelTestBed::Primary, ModelTestBed::Team})
        bed.google.script(ModelTestBed::eventsPath(id), {.delay = std::chrono::milliseconds(300), .times = 10});
    model.move(3);
    // The disconnect must come when both requests have reached the server but neither has been
    // answered.
    QVERIFY(test::waitUntil([&] { return bed.eventRequests(at(thisSunday().addDays(21))).size() == 2; }));

    model.disconnect();
    // The spies are set up after the disconnect, so its own signals are not counted, only those of
    // a load that comes in later.
    QSignalSpy week(&model, &CalendarModel::weekEventsChanged);
    QSignalSpy today(&model, &CalendarModel::todayEventsChanged);
    QSignalSpy upcoming(&model, &CalendarModel::upcomingEventsChanged);
    QSignalSpy calendars(&model, &CalendarModel::calendarsChanged);
    QSignalSpy problem(&model, &CalendarModel::problemChanged);
    // Real time, twice the delay of the scripted answers.
    QTest::qWait(600);
    bed.settle();
    QCOMPARE(week.count() + today.count() + upcoming.count() + calendars.count() + problem.count(), 0);
    QVERIFY(model.weekEvents().isEmpty());
    QVERIFY(!model.loading());
    QCOMPARE(model.phase(), Phase::SignedOut);
}

void WeekLoadingTest::loadEndingAfterNewConnectPublishesNothing()
{
    ModelTestBed bed;
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    // Collects the titles at each change, so that an event of the old session is noticed even if a
    // later load replaces it at once.
    QStringList published;
    QObject::connect(&model, &CalendarModel::weekEventsChanged, &model,
                     [&] { published += ModelTestBed::titles(model.weekEvents()); });

    // A slow answer that belongs to the session about to be replaced.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary),
                      {.body = R"({"items":[{"id":"old1","summary":"前のセッション",)"
                               R"("start":{"dateTime":"2026-12-30T01:00:00Z"},"end":{"dateTime":"2026-12-30T02:00:00Z"}}]})"_ba,
                       .delay = std::chrono::milliseconds(400)});
    // The scripted event of 30 December lies in this week, so its date would not keep it out; only
    // the change of session can.
    model.move(3);
    QVERIFY(test::waitUntil([&] { return bed.eventRequests(at(thisSunday().addDays(21))).size() == 2; }));
    // Connecting again while the load runs starts a new session. The old answer, 400 ms late, may
    // come before or after the sign-in is done.
    model.connect();
    QCOMPARE(model.phase(), Phase::SigningIn);
    QVERIFY(browser.waitForOpened());
    test::await(browser.approve());
    QVERIFY(test::waitUntil([&] { return model.phase() == Phase::Ready; }));
    bed.settle();
    QTest::qWait(500);
    bed.settle();
    QVERIFY(!published.contains(u"前のセッション"_s));
    // The new session goes on with the week that was shown, not with today's.
    QCOMPARE(model.weekRange().start, at(thisSunday().addDays(21)));
    QVERIFY(!model.loading());
    QVERIFY(!model.problem());
}

// A calendar list of many selected calendars, answered slowly: a few
// requests are in flight at a time, and every calendar's meeting comes into
// the week, in the model's order.
void WeekLoadingTest::manySelectedCalendarsAreAskedAFewAtATime()
{
    ModelTestBed bed;
    constexpr int Many = 150;
    addSelectedCalendars(bed, Many);
    bed.google.holdAnswers(true);
    // Made directly instead of through the bed: the server holds its answers back, and the loop
    // below has to release them before the first load can get anywhere.
    bed.model = std::make_unique<CalendarModel>(bed.clock);
    qsizetype most = 0;
    QVERIFY(waitUntil(
        [&] {
            // Counted before the answers are released, when the most requests are waiting. Each
            // pass lets one batch through and the model sends the next.
            most = std::max(most, inFlightTo(bed.google.url()));
            if (bed.google.heldAnswers() > 0)
                bed.google.releaseAnswers();
            return bed.model->weekEvents().size() == Many;
        },
        std::chrono::seconds(60)));
    // More than none shows that the count saw requests at all; six is the most that may be out at
    // a time.
    QVERIFY2(most > 0 && most <= 6, qPrintable(QString::number(most)));
    QStringList expected;
    for (int i = 0; i < Many; ++i)
        expected << u"会議 %1"_s.arg(i, 3, 10, QLatin1Char('0'));
    // Answers come in batches, but the meetings all start at the same time, so the expected order
    // is that of their padded titles.
    QCOMPARE(ModelTestBed::titles(bed.model->weekEvents()), expected);
    // The neighbouring weeks may still be loading; with answers flowing again, settling can come
    // to an end.
    bed.google.holdAnswers(false);
    bed.google.releaseAnswers();
    bed.settle();
}

// A disconnect while most of the calendars' requests still wait their turn:
// none of them goes out after it, none is left in flight, and nothing is
// published.
void WeekLoadingTest::disconnectEndsEveryWaitingRequest()
{
    ModelTestBed bed;
    constexpr int Many = 150;
    addSelectedCalendars(bed, Many);
    bed.google.holdAnswers(true);
    bed.model = std::make_unique<CalendarModel>(bed.clock);
    CalendarModel& model = *bed.model;
    // Releases answers only until the first event request is seen. From then on they are held, so
    // the first six stay unanswered and the other calendars keep waiting behind them.
    QVERIFY(waitUntil([&] {
        if (bed.eventRequests().isEmpty() && bed.google.heldAnswers() > 0)
            bed.google.releaseAnswers(); // the token and the calendar list
        return bed.eventRequests().size() >= 6;
    }));
    model.disconnect();
    // Set up after the disconnect, so its own signals are not counted.
    QSignalSpy week(&model, &CalendarModel::weekEventsChanged);
    QSignalSpy problem(&model, &CalendarModel::problemChanged);
    const qsizetype asked = bed.eventRequests().size();
    // A condition of the test itself: were all calendars already asked, there would be no waiting
    // request left to stop.
    QVERIFY(asked < Many);
    bed.google.holdAnswers(false);
    bed.google.releaseAnswers();
    // Requests already out must end as well, whether answered or aborted, rather than stay with
    // the network manager.
    QVERIFY(waitUntil([&] { return inFlightTo(bed.google.url()) == 0; }));
    bed.settle();
    // The server is answering again, so a request still in the queue would have had its chance to
    // go out by now.
    QCOMPARE(bed.eventRequests().size(), asked);
    QCOMPARE(week.count() + problem.count(), 0);
    QVERIFY(model.weekEvents().isEmpty());
    QVERIFY(!model.loading());
    QCOMPARE(model.phase(), Phase::SignedOut);
}

TESSALY_TEST_MAIN(WeekLoadingTest)
#include "WeekLoadingTest.moc"
