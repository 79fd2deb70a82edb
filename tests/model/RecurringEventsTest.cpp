// Recurring events in the calendar model, as Google lists them: one event
// per instance, in every week the series reaches; one instance moves or
// goes alone.

#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// How far a test steps the bed's clock after moving an event, before it waits for the write and
// its undo entry.
constexpr std::chrono::milliseconds moveDebounce{700};

// A weekly series on Wednesdays, 10:00 to 11:00 in Tokyo, from the bed's
// Wednesday on; its id.
QString addWeeklySeries(ModelTestBed& bed, const QString& title, const QStringList& rules)
{
    // Both times carry the offset +09:00, so the first instance starts at 01:00 UTC. The instance
    // ids checked below are built from that UTC time, as in "_20261209T010000Z".
    const QJsonObject event{
        {u"summary"_s, title},
        {u"start"_s, QJsonObject{{u"dateTime"_s, u"2026-12-09T10:00:00+09:00"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s}}},
        {u"end"_s, QJsonObject{{u"dateTime"_s, u"2026-12-09T11:00:00+09:00"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s}}},
        {u"recurrence"_s, QJsonArray::fromStringList(rules)},
    };
    return bed.google.calendar().addEvent(ModelTestBed::Primary, event).value(u"id"_s).toString();
}

// Keeps the order of the list and any repeats, so a comparison with a one-element list also shows
// that no instance appears twice.
QList<QDateTime> startsOf(const QList<CalendarEvent>& events, const QString& title)
{
    QList<QDateTime> out;
    for (const CalendarEvent& e : events) {
        if (e.title == title)
            out.append(e.start);
    }
    return out;
}

} // namespace

class RecurringEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seriesShowsInThisAndLaterWeeks();
    void seriesEndsWhereItsRuleSays();
    void movingOneInstanceMovesOnlyIt();
    void deletingOneInstanceLeavesTheOthers();
};

void RecurringEventsTest::seriesShowsInThisAndLaterWeeks()
{
    ModelTestBed bed;
    const QString id = addWeeklySeries(bed, u"定例"_s, {u"RRULE:FREQ=WEEKLY;BYDAY=WE"_s});
    CalendarModel& model = bed.makeModel();
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(wednesday, 10)});
    // An event's id in the model is the calendar's id, a slash and Google's instance id, which is
    // the series id followed by the instance's start in UTC.
    QCOMPARE(model.weekEvents().first().id, ModelTestBed::Primary + u'/' + id + u"_20261209T010000Z"_s);
    QCOMPARE(model.weekEvents().first().end, at(wednesday, 11));
    // The coming eight days hold this Wednesday's and the next one's.
    QCOMPARE(startsOf(model.upcomingEvents(), u"定例"_s),
             (QList<QDateTime>{at(wednesday, 10), at(wednesday.addDays(7), 10)}));

    model.move(1);
    bed.settle();
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(wednesday.addDays(7), 10)});
    QCOMPARE(model.weekEvents().first().id, ModelTestBed::Primary + u'/' + id + u"_20261216T010000Z"_s);

    // Over the turn of the year.
    model.move(3);
    bed.settle();
    // Three weeks after 16 December is 6 January 2027, still at 10:00.
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(QDate(2027, 1, 6), 10)});
}

void RecurringEventsTest::seriesEndsWhereItsRuleSays()
{
    ModelTestBed bed;
    addWeeklySeries(bed, u"三回だけ"_s, {u"RRULE:FREQ=WEEKLY;COUNT=3"_s});
    CalendarModel& model = bed.makeModel();
    int shownWeeks = 0;
    // Five weeks are counted for a series of three: 9, 16 and 23 December give one each, 30
    // December and 6 January none. A rule that is ignored would bring the sum to 5, a series that
    // is not expanded to 1.
    for (int week = 0; week < 5; ++week) {
        shownWeeks += startsOf(model.weekEvents(), u"三回だけ"_s).size();
        model.move(1);
        bed.settle();
    }
    QCOMPARE(shownWeeks, 3);
}

void RecurringEventsTest::movingOneInstanceMovesOnlyIt()
{
    ModelTestBed bed;
    const QString id = addWeeklySeries(bed, u"定例"_s, {u"RRULE:FREQ=WEEKLY;BYDAY=WE"_s});
    CalendarModel& model = bed.makeModel();
    model.move(1);
    bed.settle();
    const QDate next = wednesday.addDays(7);
    const CalendarEvent instance = shown(model, u"定例"_s);
    // The id names the start the series gave this instance. It stays the same after the move
    // below, which is why the instance can still be looked up by it later.
    QCOMPARE(instance.googleEventID(), id + u"_20261216T010000Z"_s);

    // This overload reschedules an event, while move(int) steps the shown week. The write does not
    // go out at once, so the clock has to be stepped before anything can be waited for.
    model.move(instance, at(next, 14));
    bed.clock.advance(moveDebounce);
    // The undo entry is the sign that the move has been taken up; only then are the patches
    // counted.
    QVERIFY(test::waitUntil([&] { return model.undoStack().size() == 1; }));
    bed.settle();
    QVERIFY(!model.problem());
    QCOMPARE(patches(bed, instance).size(), 1);

    // Read again from Google: this week's instance at its new time, the
    // others where they were.
    bed.reload(false, true);
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(next, 14)});
    // The moved instance is stored as an event of its own that still names its series, so it
    // remains one exception and the series itself keeps its time.
    QCOMPARE(stored(bed, instance).value(u"recurringEventId"_s).toString(), id);
    model.move(1);
    bed.settle();
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(next.addDays(7), 10)});
    // From the week of 23 December two weeks back, to the week of the 9th.
    model.move(-2);
    bed.settle();
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(wednesday, 10)});

    // Undo puts it back on its own day.
    test::await(model.undo());
    bed.settle();
    // Undo leaves the shown week alone: the model is still at the week of the 9th and has to step
    // forward to see the instance back at 10:00.
    model.move(1);
    bed.settle();
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(next, 10)});
}

void RecurringEventsTest::deletingOneInstanceLeavesTheOthers()
{
    ModelTestBed bed;
    addWeeklySeries(bed, u"定例"_s, {u"RRULE:FREQ=WEEKLY;BYDAY=WE"_s});
    CalendarModel& model = bed.makeModel();
    // The model still shows its first week, so this is the instance of 9 December.
    const CalendarEvent instance = shown(model, u"定例"_s);
    test::await(model.deleteEvent(instance, false));
    bed.settle();
    QVERIFY(!model.problem());
    QVERIFY(!isShown(model, u"定例"_s));

    // The check above could pass on a change made only in the model. A forced reload asks the
    // server, which must have lost this instance and kept the next one.
    bed.reload(false, true);
    QVERIFY(!isShown(model, u"定例"_s));
    model.move(1);
    bed.settle();
    QCOMPARE(startsOf(model.weekEvents(), u"定例"_s), QList<QDateTime>{at(wednesday.addDays(7), 10)});
}

TESSALY_TEST_MAIN(RecurringEventsTest)
#include "RecurringEventsTest.moc"
