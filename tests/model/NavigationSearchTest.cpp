// Week navigation, the day query of the week grid, the writable calendars,
// and search with its pause.

#include "google/GoogleError.h"
#include "model/ModelTestBed.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Phase = CalendarModel::Phase;

namespace {

// These tests step through weeks, ask for the events of a day, sort the writable calendars and
// search, all on a CalendarModel that talks to the fake Google. State such as the anchor and the
// searching flag is checked right after a call, requests and results only after the event loop has
// run. A search first waits for 350 ms on the manual clock, so a test has to advance the clock and
// then wait for searching() to turn false. The bed shows two of its three calendars by default,
// which is why a week or a search counts as two requests.
CalendarInfo searchCalendar(const QString& id, const QString& role, std::optional<bool> primary = std::nullopt,
                      std::optional<QString> summary = std::nullopt, std::optional<QString> override_ = std::nullopt)
{
    CalendarInfo c;
    c.id = id;
    c.accessRole = role.isEmpty() ? std::nullopt : std::optional(role);
    c.primary = primary;
    c.summary = summary;
    c.summaryOverride = override_;
    return c;
}

QStringList idsOf(const QList<CalendarInfo>& calendars)
{
    QStringList out;
    for (const CalendarInfo& c : calendars)
        out.append(c.id);
    return out;
}

// Week loads and searches ask the same path, and only a search carries the q parameter. Without
// this filter the loads and prefetches of makeModel() would be counted as well.
QList<FakeRequest> searches(const ModelTestBed& bed)
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : bed.eventRequests()) {
        if (r.queryValue(u"q"_s))
            out.append(r);
    }
    return out;
}

} // namespace

class NavigationSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moveKeepsTheClockTime();
    void goTodayAndGoToPutTheAnchorAtMidnight();
    void eventsOnADayOverlapIt_data();
    void eventsOnADayOverlapIt();
    void writableCalendarsPrimaryFirstThenByName_data();
    void writableCalendarsPrimaryFirstThenByName();

    void quickTypingSendsOneSearch();
    void blankTextEndsTheSearch();
    void searchMergesCalendarsInEventOrder();
    void searchFindingNothingShowsAnEmptyList();
    void searchWithoutSignInIsLikeABlankText();
    void searchShowsAFailureOnlyWhenNothingCameBack();
    void searchEndingAfterDisconnectPublishesNothing();
};

// The anchor starts at midnight of the clock's day and keeps that time while whole weeks are
// added: one week on gives December 16, three back from there November 25, whose week begins on
// Sunday the 22nd.
void NavigationSearchTest::moveKeepsTheClockTime()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // Made after the first load, so the single signal belongs to the step below.
    QSignalSpy anchor(&model, &CalendarModel::anchorChanged);
    model.move(1);
    QCOMPARE(anchor.count(), 1);
    QCOMPARE(model.anchor(), at(wednesday.addDays(7)));
    model.move(-3);
    QCOMPARE(model.anchor(), at(wednesday.addDays(-14)));
    QCOMPARE(model.weekRange().start, at(thisSunday().addDays(-14)));
    bed.settle();
    // Jumping three weeks back lands outside the prefetched neighbours, so this week is asked of
    // Google, once for each shown calendar.
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(-14))).size(), 2);
}

void NavigationSearchTest::goTodayAndGoToPutTheAnchorAtMidnight()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // The 15:45 is dropped. January 20, 2027 is a Wednesday, so its week begins on the 17th.
    model.go(QDateTime(QDate(2027, 1, 20), QTime(15, 45)));
    QCOMPARE(model.anchor(), at(QDate(2027, 1, 20)));
    QCOMPARE(model.weekRange().start, at(QDate(2027, 1, 17)));
    bed.settle();
    QCOMPARE(bed.eventRequests(at(QDate(2027, 1, 17))).size(), 2);

    // The clock now says 12:00, which shows that goToday() takes the day from the clock but not
    // the hour.
    bed.clock.advance(std::chrono::hours(3));
    model.goToday();
    QCOMPARE(model.anchor(), at(wednesday));
    bed.settle();
}

// The day asked about is Thursday, taken from its midnight up to but not including the next. An
// event that only touches one of these two edges is not on it.
void NavigationSearchTest::eventsOnADayOverlapIt_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("listed");
    const QDate thursday = wednesday.addDays(1);
    QTest::newRow("from the evening before") << at(wednesday, 23) << at(thursday, 1) << true;
    QTest::newRow("ending at midnight") << at(wednesday, 22) << at(thursday) << false;
    QTest::newRow("starting at the next midnight") << at(thursday.addDays(1)) << at(thursday.addDays(1), 1) << false;
    QTest::newRow("over the whole day") << at(wednesday, 12) << at(thursday.addDays(1), 12) << true;
}

void NavigationSearchTest::eventsOnADayOverlapIt()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, listed);
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"予定"_s, start, end);
    const CalendarModel& model = bed.makeModel();
    // Every row lies in the shown week, so the event is known to be loaded. An empty day below
    // then comes from the day query and not from missing data.
    QCOMPARE(model.weekEvents().size(), 1);
    QCOMPARE(model.events(at(wednesday.addDays(1))).size(), listed ? 1 : 0);
}

void NavigationSearchTest::writableCalendarsPrimaryFirstThenByName_data()
{
    QTest::addColumn<QList<CalendarInfo>>("calendars");
    QTest::addColumn<QStringList>("writable");
    // The primary calendar is only readable here, and being primary does not bring it into the
    // list.
    QTest::newRow("capitals first, readers left out")
        << QList<CalendarInfo>{searchCalendar(u"p"_s, u"reader"_s, true), searchCalendar(u"b"_s, u"owner"_s, {}, u"b"_s),
                               searchCalendar(u"A"_s, u"writer"_s, {}, u"A"_s)}
        << QStringList{u"A"_s, u"b"_s};
    QTest::newRow("primary first whatever its name")
        << QList<CalendarInfo>{searchCalendar(u"a"_s, u"owner"_s, false, u"A"_s), searchCalendar(u"z"_s, u"owner"_s, true, u"Z"_s)}
        << QStringList{u"z"_s, u"a"_s};
    // The name is the override, else the summary, else the id: x sorts as C although its summary
    // is A, B by its id, and y as A, which gives y, B, x. The calendar n would sort first with its
    // 0, but its role does not allow writing.
    QTest::newRow("override, summary, id")
        << QList<CalendarInfo>{searchCalendar(u"x"_s, u"owner"_s, {}, u"A"_s, u"C"_s), searchCalendar(u"B"_s, u"owner"_s),
                               searchCalendar(u"y"_s, u"owner"_s, {}, u"A"_s), searchCalendar(u"n"_s, u"freeBusyReader"_s, {}, u"0"_s)}
        << QStringList{u"y"_s, u"B"_s, u"x"_s};
    // The ids would sort the other way round, so this order can only come from a sort that keeps
    // equal names as they arrived.
    QTest::newRow("equal names keep their order")
        << QList<CalendarInfo>{searchCalendar(u"2"_s, u"owner"_s, {}, u"same"_s), searchCalendar(u"1"_s, u"owner"_s, {}, u"same"_s)}
        << QStringList{u"2"_s, u"1"_s};
}

void NavigationSearchTest::writableCalendarsPrimaryFirstThenByName()
{
    QFETCH(QList<CalendarInfo>, calendars);
    QFETCH(QStringList, writable);
    ModelTestBed bed;
    // The bed's own calendars go first, so that the row alone decides the list. This has to happen
    // before makeModel(), which reads the calendars.
    bed.google.calendar().removeCalendar(ModelTestBed::Primary);
    bed.google.calendar().removeCalendar(ModelTestBed::Team);
    bed.google.calendar().removeCalendar(ModelTestBed::Holidays);
    for (const CalendarInfo& c : calendars) {
        QJsonObject entry{{u"id"_s, c.id}};
        // A missing value is sent as JSON null and not left out, so the model has to read null as
        // absent. The lambda is generic because it takes optional strings and an optional bool.
        const auto put = [&](const QString& key, const auto& value) {
            if (value)
                entry.insert(key, *value);
            else
                entry.insert(key, QJsonValue::Null);
        };
        put(u"accessRole"_s, c.accessRole);
        put(u"primary"_s, c.primary);
        put(u"summary"_s, c.summary);
        put(u"summaryOverride"_s, c.summaryOverride);
        bed.google.calendar().addCalendar(entry);
    }
    const CalendarModel& model = bed.makeModel();
    // The full list keeps the calendars that cannot be written to; only writableCalendars() leaves
    // them out.
    QCOMPARE(model.calendars().size(), calendars.size());
    QCOMPARE(idsOf(model.writableCalendars()), writable);
}

void NavigationSearchTest::quickTypingSendsOneSearch()
{
    ModelTestBed bed;
    // Forty days ahead is outside the loaded weeks, so the result can only come from the search.
    bed.addTimed(ModelTestBed::Primary, u"abc 会議"_s, at(wednesday.addDays(40), 10), at(wednesday.addDays(40), 11));
    CalendarModel& model = bed.makeModel();
    QSignalSpy searching(&model, &CalendarModel::searchingChanged);
    model.search(u"a"_s);
    // The flag is up from the first letter, before any request, so the pause already counts as
    // searching.
    QVERIFY(model.searching());
    bed.clock.advance(std::chrono::milliseconds(200));
    model.search(u"ab"_s);
    bed.clock.advance(std::chrono::milliseconds(300));
    model.search(u" abc\n"_s);
    // Each call starts the pause again: the texts come at 0, 200 and 500 ms, and the search is due
    // at 850. This stops at 849 ms, and the last millisecond follows below.
    bed.clock.advance(std::chrono::milliseconds(349));
    bed.settle();
    QVERIFY(searches(bed).isEmpty());
    QVERIFY(!model.searchResults());

    bed.clock.advance(std::chrono::milliseconds(1));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    const auto sent = searches(bed);
    QCOMPARE(sent.size(), 2);
    for (const FakeRequest& r : sent) {
        // The blank and the line break around the typed text are trimmed before it is sent.
        QCOMPARE(r.queryValue(u"q"_s), u"abc"_s);
        // The range reaches one year each way from the clock, whose 09:00 in Tokyo is 00:00Z. The
        // 850 ms that have passed do not show in whole seconds.
        QCOMPARE(r.queryValue(u"timeMin"_s), u"2025-12-09T00:00:00Z"_s);
        QCOMPARE(r.queryValue(u"timeMax"_s), u"2027-12-09T00:00:00Z"_s);
    }
    QCOMPARE(ModelTestBed::titles(*model.searchResults()), QStringList{u"abc 会議"_s});
}

void NavigationSearchTest::blankTextEndsTheSearch()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.search(u"abc"_s);
    QVERIFY(model.searching());
    // Blank text takes effect at once, without the pause, and also drops the search that was
    // waiting: the second that passes below would have set it off.
    model.search(u"   "_s);
    QVERIFY(!model.searching());
    // No results at all, which differs from the empty list of a search that found nothing.
    QVERIFY(!model.searchResults());
    bed.clock.advance(std::chrono::seconds(1));
    bed.settle();
    QVERIFY(searches(bed).isEmpty());
    QVERIFY(!model.searchResults());
}

// Events are added out of order and to different calendars, so the merged list has to be sorted as
// a whole and not calendar by calendar.
void NavigationSearchTest::searchMergesCalendarsInEventOrder()
{
    ModelTestBed bed;
    const QDate far = wednesday.addDays(60);
    bed.addTimed(ModelTestBed::Primary, u"定例 2"_s, at(far, 10), at(far, 11));
    bed.addTimed(ModelTestBed::Team, u"定例 1"_s, at(far, 10), at(far, 10, 30));
    bed.addTimed(ModelTestBed::Team, u"定例 0"_s, at(far.addDays(-30), 10), at(far.addDays(-30), 11));
    bed.addAllDay(ModelTestBed::Primary, u"定例 終日"_s, far, far.addDays(1));
    bed.addTimed(ModelTestBed::Holidays, u"定例 隠れ"_s, at(far, 10), at(far, 11));
    CalendarModel& model = bed.makeModel();
    model.search(u"定例"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    // The all-day event leads, even before one that is thirty days earlier. Timed events follow by
    // start, and of the two at 10:00 the one ending at 10:30 comes first. The calendar that is not
    // shown is not searched.
    QCOMPARE(ModelTestBed::titles(*model.searchResults()),
             (QStringList{u"定例 終日"_s, u"定例 0"_s, u"定例 1"_s, u"定例 2"_s}));
}

void NavigationSearchTest::searchFindingNothingShowsAnEmptyList()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.search(u"nothing"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    // The list has to exist before it is looked into: empty means searched and nothing found.
    QVERIFY(model.searchResults());
    QVERIFY(model.searchResults()->isEmpty());
    QVERIFY(!model.problem());
}

// Without a client configuration the model never becomes ready, so makeModel() returns without
// waiting for a load. The search ends within the call, with one signal and no pause.
void NavigationSearchTest::searchWithoutSignInIsLikeABlankText()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    QSignalSpy results(&model, &CalendarModel::searchResultsChanged);
    model.search(u"abc"_s);
    QCOMPARE(results.count(), 1);
    QVERIFY(!model.searching());
    QVERIFY(!model.searchResults());
    bed.clock.advance(std::chrono::seconds(1));
    QVERIFY(bed.google.requests().isEmpty());
}

void NavigationSearchTest::searchShowsAFailureOnlyWhenNothingCameBack()
{
    ModelTestBed bed;
    const QDate far = wednesday.addDays(60);
    bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(far, 10), at(far, 11));
    CalendarModel& model = bed.makeModel();

    // One calendar fails: the other's events are enough.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Team), {.status = 500});
    model.search(u"定例"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    QCOMPARE(ModelTestBed::titles(*model.searchResults()), QStringList{u"定例"_s});
    QVERIFY(!model.problem());

    // Both fail: the first failure is shown with an empty list.
    for (const QString& id : {ModelTestBed::Primary, ModelTestBed::Team})
        bed.google.script(ModelTestBed::eventsPath(id), {.status = 403});
    model.search(u"定例 2"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(test::waitUntil([&] { return !model.searching(); }));
    QVERIFY(model.searchResults()->isEmpty());
    QVERIFY(model.problem());
    // The port differs from run to run, so the expected text takes it from the fake.
    QCOMPARE(model.problem()->message, u"Google（127.0.0.1:"_s + QString::number(bed.google.port()) + u"）から失敗が返りました（403）。「詳細をコピー」を押して、中身を送ってください。"_s);
}

// Disconnecting while a search is under way has to end it for good: its late answers may bring
// neither results nor a problem.
void NavigationSearchTest::searchEndingAfterDisconnectPublishesNothing()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = std::chrono::milliseconds(300)});
    model.search(u"定例"_s);
    bed.clock.advance(std::chrono::milliseconds(350));
    // Both requests have to be out before the disconnect, otherwise only the pause would be
    // tested. The delay above keeps the primary calendar's answer back meanwhile.
    QVERIFY(test::waitUntil([&] { return searches(bed).size() == 2; }));

    model.disconnect();
    QVERIFY(!model.searching());
    // Made after the disconnect, so a signal from the disconnect itself does not count.
    QSignalSpy results(&model, &CalendarModel::searchResultsChanged);
    // Real time, longer than the 300 ms delay, so that an answer still being listened to would
    // arrive before the checks.
    QTest::qWait(500);
    QCOMPARE(results.count(), 0);
    QVERIFY(!model.searchResults());
    QVERIFY(!model.searching());
    QVERIFY(!model.problem());
}

TESSALY_TEST_MAIN(NavigationSearchTest)
#include "NavigationSearchTest.moc"
