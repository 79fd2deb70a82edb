// The calendar model's state: phases, settings, undo steps, notices, and the
// reloads on activation and at a new day.

#include "model/ModelTestBed.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Phase = CalendarModel::Phase;

namespace {

// Plays a calendar model through starts, settings, activations and a change of day, with a fake
// Google and a clock that moves only when a test advances it. Each test builds its own
// ModelTestBed, and stored settings go in before makeModel(), as they are read from there. Tests
// that count requests call settle() first, so that those still under way are included. The
// activation is imitated by emitting the application's own signal, so no window has to gain the
// focus.
void activate()
{
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
}

// The steps do nothing when undone and differ by their label alone, which is enough to see which
// ones are kept. The co_return makes the empty lambda a coroutine.
UndoStep step(const QString& label)
{
    return {label, [](GoogleCalendarAPI) -> QCoro::Task<> { co_return; }};
}

} // namespace

// There is no init() or cleanup(): the bed is a local variable of each test and ends with it.
class CalendarModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void phaseFollowsConfigurationAndToken_data();
    void phaseFollowsConfigurationAndToken();
    void firstLoadFetchesTheCalendarList();
    void weekStartFallsBackToSunday_data();
    void weekStartFallsBackToSunday();
    void settingTheSameWeekStartStoresAndReloads();
    void visibilityWithAWrongValueIsIgnoredWhole();
    void visibilityFallsBackToSelectedOrPrimary_data();
    void visibilityFallsBackToSelectedOrPrimary();
    void undoStackKeepsTheNewestThirty();
    void newerNoticeKeepsItsFullTime();
    void activationReloadsOnlyAfterAMinute();
    void firstActivationDuringTheFirstLoadAsksNothingTwice();
    void newDayMovesTheAnchorAndReloads();
    void selectionAndSidebarAreSetByViews();
};

void CalendarModelTest::phaseFollowsConfigurationAndToken_data()
{
    QTest::addColumn<ModelTestBed::Start>("start");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("hasAuth");
    QTest::newRow("not configured") << ModelTestBed::Start::NotConfigured << Phase::NotConfigured << false;
    // The auth object depends on the configuration, not on the token: it is already there when
    // signed out, since a sign-in needs it.
    QTest::newRow("signed out") << ModelTestBed::Start::SignedOut << Phase::SignedOut << true;
    QTest::newRow("ready") << ModelTestBed::Start::SignedIn << Phase::Ready << true;
}

void CalendarModelTest::phaseFollowsConfigurationAndToken()
{
    QFETCH(ModelTestBed::Start, start);
    QFETCH(Phase, phase);
    QFETCH(bool, hasAuth);
    ModelTestBed bed(start);
    QVERIFY(bed.listening());
    CalendarModel& model = bed.makeModel();
    QCOMPARE(model.phase(), phase);
    QCOMPARE(model.auth() != nullptr, hasAuth);
    // The starting anchor is midnight of the bed's today, Wednesday 9 December 2026, on which the
    // dates in the other tests rest.
    QCOMPARE(model.anchor(), at(QDate(2026, 12, 9)));
    QVERIFY(model.showSidebar());
    QVERIFY(!model.mini());
    QVERIFY(!model.problem());
    if (phase != Phase::Ready) {
        // Nothing loads, and a reload does nothing either.
        bed.settle();
        // Even a reload asked for outright must send nothing while the phase is not ready.
        test::await(model.reload(true, true));
        QVERIFY(bed.google.requests().isEmpty());
        QVERIFY(model.calendars().isEmpty());
    }
}

void CalendarModelTest::firstLoadFetchesTheCalendarList()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(QDate(2026, 12, 9), 10), at(QDate(2026, 12, 9), 10, 30));
    // Placed at the same time as the shown event, so its absence below comes from its calendar and
    // not from its hour.
    bed.addTimed(ModelTestBed::Holidays, u"hidden"_s, at(QDate(2026, 12, 9), 10), at(QDate(2026, 12, 9), 11));
    CalendarModel& model = bed.makeModel();
    QCOMPARE(bed.calendarListRequests(), 1);
    // All three calendars are listed although two are shown; hiding affects the events, not the
    // list.
    QCOMPARE(model.calendars().size(), 3);
    // The account is taken from the id of the primary calendar.
    QCOMPARE(model.account(), ModelTestBed::Primary);
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"朝会"_s});
    QVERIFY(!model.loading());
    // Only the shown calendars were asked.
    for (const FakeRequest& r : bed.eventRequests())
        QVERIFY(!r.path.contains(u"holiday"_s));
}

void CalendarModelTest::weekStartFallsBackToSunday_data()
{
    // A JSON value, so that the rows can hold wrong types as well as wrong numbers.
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<int>("weekStart");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 1;
    // A number written as a string is not converted; it counts as no setting.
    QTest::newRow("a string") << QJsonValue(u"2"_s) << 1;
    // 2.5 is not cut to 2, which would have meant Monday.
    QTest::newRow("a fraction") << QJsonValue(2.5) << 1;
    QTest::newRow("zero") << QJsonValue(0) << 1;
    // One above the range, which runs from 1 for Sunday to 7 for Saturday.
    QTest::newRow("eight") << QJsonValue(8) << 1;
    QTest::newRow("Monday") << QJsonValue(2) << 2;
    QTest::newRow("Saturday") << QJsonValue(7) << 7;
}

void CalendarModelTest::weekStartFallsBackToSunday()
{
    QFETCH(QJsonValue, stored);
    QFETCH(int, weekStart);
    // Signed out, nothing is loaded, and the week follows from the setting and the anchor alone.
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    // The row without a value leaves the key absent, instead of storing something that stands for
    // nothing.
    if (!stored.isUndefined())
        UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::WeekStartKey), stored);
    const CalendarModel& model = bed.makeModel();
    QCOMPARE(model.weekStart(), weekStart);
    // The week starts on that weekday (Qt: Monday 1 ... Sunday 7).
    QCOMPARE(model.weekRange().start.date().dayOfWeek(), (weekStart + 5) % 7 + 1);
    QVERIFY(model.inWeek(model.anchor()));
}

void CalendarModelTest::settingTheSameWeekStartStoresAndReloads()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // The model already uses 1 as its fallback, with nothing stored; that is why setting 1 below
    // is the same value and still has something to write.
    QVERIFY(!UserDefaults::standard().contains(u"weekStart"_s));
    QSignalSpy changed(&model, &CalendarModel::weekStartChanged);
    QSignalSpy week(&model, &CalendarModel::weekEventsChanged);
    model.setWeekStart(1);
    // The signal comes although the value did not change, so listeners must not take it as proof
    // of a difference.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(UserDefaults::standard().integer(u"weekStart"_s), 1);
    // The reload found the week in the cache.
    QCOMPARE(week.count(), 1);

    // Monday weeks: the shown range moves and is loaded.
    model.setWeekStart(2);
    bed.settle();
    // Wednesday 9 December now lies in the week from Monday the 7th instead of Sunday the 6th.
    QCOMPARE(model.weekRange().start, at(QDate(2026, 12, 7)));
    // One request for each of the two shown calendars.
    QCOMPARE(bed.eventRequests(at(QDate(2026, 12, 7))).size(), 2);

    // Out of range counts as Sunday, also when set.
    model.setWeekStart(9);
    QCOMPARE(model.weekStart(), 1);
    // What gets stored is the corrected 1, not the 9 that was passed in.
    QCOMPARE(UserDefaults::standard().integer(u"weekStart"_s), 1);
}

void CalendarModelTest::visibilityWithAWrongValueIsIgnoredWhole()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::VisibilityKey),
                                      QJsonObject{{ModelTestBed::Primary, false}, {ModelTestBed::Team, u"no"_s}});
    // The value for the primary calendar is valid, but it is dropped together with the wrong one
    // beside it; nothing is taken over in part.
    QVERIFY(bed.makeModel().visibility().isEmpty());

    UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::VisibilityKey),
                                      QJsonObject{{ModelTestBed::Primary, false}, {ModelTestBed::Holidays, true}});
    const QMap<QString, bool> expected{{ModelTestBed::Primary, false}, {ModelTestBed::Holidays, true}};
    // A new model is made for the second value, and both entries come through, the false one
    // included.
    QCOMPARE(bed.makeModel().visibility(), expected);
}

void CalendarModelTest::visibilityFallsBackToSelectedOrPrimary_data()
{
    // -1: absent, 0: false, 1: true.
    QTest::addColumn<int>("selected");
    // Google may leave out either flag, so absent is kept apart from false.
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("visible");
    // One of the two flags is enough: a primary calendar shows even when nothing is said about its
    // selection.
    QTest::newRow("primary, selected absent") << -1 << 1 << -1 << true;
    QTest::newRow("not selected, primary absent") << 0 << -1 << -1 << false;
    QTest::newRow("selected, not primary") << 1 << 0 << -1 << true;
    // The user's own choice comes first, here against primary and in the next row against not
    // selected.
    QTest::newRow("primary hidden by the user") << -1 << 1 << 0 << false;
    QTest::newRow("shown by the user") << 0 << -1 << 1 << true;
}

void CalendarModelTest::visibilityFallsBackToSelectedOrPrimary()
{
    QFETCH(int, selected);
    QFETCH(int, primary);
    QFETCH(int, choice);
    QFETCH(bool, visible);
    // Maps -1 to an empty optional, 0 to false and 1 to true.
    const auto flag = [](int value) { return value < 0 ? std::optional<bool>() : std::optional<bool>(value == 1); };
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    // With -1 nothing is stored at all, so the model has to fall back to the calendar's flags.
    if (choice >= 0)
        UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::VisibilityKey),
                                          QJsonObject{{u"c"_s, choice == 1}});
    CalendarInfo calendar;
    calendar.id = u"c"_s;
    calendar.selected = flag(selected);
    calendar.primary = flag(primary);
    QCOMPARE(bed.makeModel().isVisible(calendar), visible);
}

void CalendarModelTest::undoStackKeepsTheNewestThirty()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    CalendarModel& model = bed.makeModel();
    QSignalSpy changed(&model, &CalendarModel::undoStackChanged);
    // One step more than the limit, so exactly one has to go.
    for (int i = 1; i <= 31; ++i)
        model.appendUndo(step(QString::number(i)));
    // The last step pushes out the oldest, and that still counts as a single change.
    QCOMPARE(changed.count(), 31);
    QCOMPARE(model.undoStack().size(), 30);
    // New steps go to the end and the oldest leaves from the front: 1 is gone, and 2 to 31 remain.
    QCOMPARE(model.undoStack().first().label, u"2"_s);
    QCOMPARE(model.undoStack().last().label, u"31"_s);
}

void CalendarModelTest::newerNoticeKeepsItsFullTime()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    CalendarModel& model = bed.makeModel();
    model.announce(u"予定を移動しました"_s);
    QCOMPARE(model.changeNotice(), u"予定を移動しました"_s);
    // The first notice would end at 8 seconds; the second, announced at 5, ends at 13.
    bed.clock.advance(std::chrono::seconds(5));
    model.announce(u"予定を削除しました"_s);
    // The first notice's eight seconds end here; the second stays.
    bed.clock.advance(std::chrono::seconds(4));
    QCOMPARE(model.changeNotice(), u"予定を削除しました"_s);
    // 5 + 4 + 3.9 makes 12.9 seconds, just short of the second notice's end.
    bed.clock.advance(std::chrono::milliseconds(3900));
    QCOMPARE(model.changeNotice(), u"予定を削除しました"_s);
    bed.clock.advance(std::chrono::milliseconds(100));
    // Waits instead of comparing at once, so that the notice may also be cleared through the event
    // loop.
    QVERIFY(test::waitUntil([&] { return !model.changeNotice(); }));
}

void CalendarModelTest::activationReloadsOnlyAfterAMinute()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // The first load has already asked for things, so later counts are measured against this
    // number.
    const qsizetype before = bed.google.requests().size();

    bed.clock.advance(std::chrono::seconds(30));
    activate();
    bed.settle();
    QCOMPARE(bed.google.requests().size(), before);

    // 30 and 31 seconds make 61 since the load. The activation in between did not reload, and it
    // did not restart the minute either.
    bed.clock.advance(std::chrono::seconds(31));
    activate();
    bed.settle();
    // The week again, without the calendar list.
    QCOMPARE(bed.eventRequests(model.weekRange().start).size(), 2 + 2);
    QCOMPARE(bed.calendarListRequests(), 1);

    // Not in any phase but ready.
    model.disconnect();
    // Cleared after disconnecting, so that the check below sees just what the activation causes.
    bed.google.clearRequests();
    bed.clock.advance(std::chrono::seconds(120));
    activate();
    bed.settle();
    const auto& requests = bed.google.requests();
    // Looks for calendar paths alone; a request of another kind would not fail this.
    QVERIFY(std::none_of(requests.cbegin(), requests.cend(),
                         [](const FakeRequest& r) { return r.path.startsWith(u"/calendar"_s); }));
}

void CalendarModelTest::firstActivationDuringTheFirstLoadAsksNothingTwice()
{
    // Started with a saved sign-in, the window comes to the front while
    // the first load is on its way (Google slow to list the calendars):
    // every range is asked for once per calendar, the week, today's and
    // the coming days' lists, and the weeks around alike.
    ModelTestBed bed;
    // Scripted before the model is made, because the model starts loading by itself. The delay
    // keeps that load open long enough to activate in the middle of it.
    bed.google.script(ModelTestBed::calendarListPath(), {.delay = std::chrono::milliseconds(150)});
    // Made by hand, since makeModel() hands over a model whose first load is already finished.
    bed.model = std::make_unique<CalendarModel>(bed.clock);
    CalendarModel& model = *bed.model;
    QVERIFY(waitUntil([&] { return model.loading(); }));
    activate();
    QVERIFY(waitUntil([&] { return bed.calendarListRequests() == 1 && !model.loading(); }));
    bed.settle();
    // The clock has not moved, so this second activation falls within the minute and must not load
    // either.
    activate();
    bed.settle();

    QCOMPARE(bed.calendarListRequests(), 1);
    // Counted by path and start together, as the same calendar is rightly asked for several
    // ranges.
    QMap<QString, int> asked; // calendar and range start
    for (const FakeRequest& r : bed.eventRequests())
        ++asked[r.path + u' ' + r.queryValue(u"timeMin"_s).value_or(QString())];
    // Without this check the loop below would pass on an empty map.
    QVERIFY(!asked.isEmpty());
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key() + u" asked "_s + QString::number(it.value()) + u" times"_s));
    // The week of both shown calendars is among them.
    QCOMPARE(bed.eventRequests(model.weekRange().start).size(), 2);
}

void CalendarModelTest::newDayMovesTheAnchorAndReloads()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // Two weeks ahead, from 9 to 23 December, so the anchor is away from today when the day
    // changes.
    model.move(2);
    bed.settle();
    QCOMPARE(model.anchor(), at(QDate(2026, 12, 23)));

    // The night of Saturday 12 December: the next week is a new day away.
    bed.clock.setNow(at(QDate(2026, 12, 12), 23, 59).addSecs(30));
    bed.google.clearRequests();
    // 61 seconds after 23:59:30 it is 00:00:31 on Sunday the 13th.
    bed.clock.advance(std::chrono::seconds(61));
    bed.settle();
    // The anchor goes to the new day even though the user had moved to another week.
    QCOMPARE(model.anchor(), at(QDate(2026, 12, 13)));
    // Weeks start on Sunday here, so the new day also opens a new week that has to be fetched.
    QCOMPARE(model.weekRange().start, at(QDate(2026, 12, 13)));
    QCOMPARE(bed.eventRequests(at(QDate(2026, 12, 13))).size(), 2);
    // A new day brings new events to load, but the list of calendars is not asked for again.
    QCOMPARE(bed.calendarListRequests(), 0);
}

void CalendarModelTest::selectionAndSidebarAreSetByViews()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(QDate(2026, 12, 9), 10), at(QDate(2026, 12, 9), 11));
    CalendarModel& model = bed.makeModel();
    QSignalSpy selected(&model, &CalendarModel::selectedChanged);
    // The selection is made from an event of the loaded week and read back through the model, so
    // its kind and title have to survive the way in and out.
    model.setSelected(Selected(model.weekEvents().first()));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(model.selected()->kind(), Selected::Kind::Event);
    QCOMPARE(model.selected()->event()->title, u"朝会"_s);
    QSignalSpy sidebar(&model, &CalendarModel::showSidebarChanged);
    // The sidebar is already shown in a new model, so this also shows that the signal comes for an
    // unchanged value.
    model.setShowSidebar(true);
    QCOMPARE(sidebar.count(), 1);
}

TESSALY_TEST_MAIN(CalendarModelTest)
#include "CalendarModelTest.moc"
