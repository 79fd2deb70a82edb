// Moving events by drag and by keys with the 0.7-second debounce and the guests
// question, and undo, against the fake Google and a manual clock.

#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// These tests drag and nudge calendar events in a CalendarModel and compare what it shows with
// what reaches the fake Google. Each one seeds a ModelTestBed first, because the model reads its
// events when makeModel() creates it, then moves events and steps the manual clock past the
// debounce. Two kinds of time are in play: the debounce follows the manual clock alone, while
// requests and answers need the real event loop, which settle(), await() and waitUntil() run.
// Checks placed straight after a move, with none of these in between, therefore prove that the
// screen changes at once and does not wait for Google.
const QDate saturday = wednesday.addDays(3);
// The wait counts from the latest move of an event, and reaching exactly 700 ms is enough: 600 ms
// after the last drag nothing is sent, 100 ms later the PATCH goes out.
constexpr std::chrono::milliseconds debounce{700};

// Gives an empty string when the body has no timed start, so a wrong body fails the comparison
// instead of crashing. The model sends UTC: 14:00 in Tokyo reads as 05:00Z.
QString startSent(const QJsonObject& body)
{
    return body.value(u"start"_s).toObject().value(u"dateTime"_s).toString();
}

// The first day of the week after the bed's.
const QDate nextSunday = thisSunday().addDays(7);

// What the week grid draws on `day`: "title HH:mm" of each event there.
QStringList shownOn(const CalendarModel& model, const QDate& day)
{
    QStringList out;
    // The model's own order is kept and nothing is filtered out, so comparing with a full list
    // also catches an event that is drawn twice or in the wrong order.
    for (const CalendarEvent& e : model.events(at(day)))
        out.append(e.title + u' ' + e.start.toLocalTime().toString(u"HH:mm"_s));
    return out;
}

// How the week an event moves into comes on screen.
enum class NewWeek { Cached, ReadBeforeTheSend, ReadAfterTheSend };

} // namespace

// The data table carries the enum through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(NewWeek)

class MovesAndUndoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest pairs a slot with the one named after it plus _data and runs it once per row, so a
    // rename has to touch both. Each run builds its own bed, and no row sees the events or the
    // undo steps of another.
    void canWrite_data();
    void canWrite();
    void newPlaces_data();
    void newPlaces();
    void threeQuickDragsSendOnePatchAndUndoToTheFirstOrigin();
    void failedMovePutsTheEventBack();
    void movingAnotherEventKeepsBothMoves();
    void guestsAreAskedFirst_data();
    void guestsAreAskedFirst();
    void questionsOfTwoEventsWaitInLine();
    void openQuestionStaysWhileAnotherMoveIsSent();
    void moveSelected_data();
    void moveSelected();
    void failedUndoConsumesItsStep();
    void moveAcrossTheEndOfTheWeek_data();
    void moveAcrossTheEndOfTheWeek();
    void dragIntoAnotherWeek();
};

// The calendar's role decides. The bed lists Team as writer and Holidays as reader, while the last
// address is in no calendar list at all and has to count as not writable.
void MovesAndUndoTest::canWrite_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<bool>("writable");
    QTest::newRow("owner") << ModelTestBed::Primary << true;
    QTest::newRow("writer") << ModelTestBed::Team << true;
    QTest::newRow("reader") << ModelTestBed::Holidays << false;
    QTest::newRow("unknown") << u"other@example.com"_s << false;
}

void MovesAndUndoTest::canWrite()
{
    QFETCH(QString, calendar);
    QFETCH(bool, writable);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // Built by hand and never stored at Google: the answer has to come from the calendar the event
    // names, not from the event being loaded. The id has the form calendar, slash, event id.
    CalendarEvent event;
    event.id = calendar + u"/abc"_s;
    event.calendarID = calendar;
    event.start = at(wednesday, 10);
    event.end = at(wednesday, 11);
    QCOMPARE(model.canWrite(event), writable);
}

// The start and end columns hold the place expected after the drop, which is the old place where
// the drop changes nothing.
void MovesAndUndoTest::newPlaces_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // Timed: 10:00 to 11:30; all-day: Wednesday and Thursday.
    QTest::newRow("timed keeps its length")
        << false << at(wednesday, 14) << at(wednesday, 14) << at(wednesday, 15, 30);
    QTest::newRow("timed dropped at its own start")
        << false << at(wednesday, 10) << at(wednesday, 10) << at(wednesday, 11, 30);
    // Only the day of the target counts for an all-day event: Saturday 15:00 becomes Saturday
    // midnight. The end is the day after the last one, so it goes from Friday to Monday and the
    // length stays two days.
    QTest::newRow("all-day by three days")
        << true << at(wednesday.addDays(3), 15) << at(wednesday.addDays(3)) << at(wednesday.addDays(5));
    // 18:00 is still Wednesday, so the start comes out as before and this drop is no move,
    // although the target differs from the event's start.
    QTest::newRow("all-day within its first day")
        << true << at(wednesday, 18) << at(wednesday) << at(wednesday.addDays(2));
}

void MovesAndUndoTest::newPlaces()
{
    QFETCH(bool, allDay);
    QFETCH(QDateTime, target);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    ModelTestBed bed;
    if (allDay)
        bed.addAllDay(ModelTestBed::Primary, u"出張"_s, wednesday, wednesday.addDays(2));
    else
        addEvent(bed, ModelTestBed::Primary, u"出張"_s, at(wednesday, 10), at(wednesday, 11, 30));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"出張"_s);
    // Taken from the expected start and not from the target, because an all-day drop at another
    // hour of the same day must count as no move.
    const bool moves = start != event.start;
    // Made after the first load, so the signals of that load are not counted.
    QSignalSpy week(&model, &CalendarModel::weekEventsChanged);

    model.move(event, target);
    // The grid is told once and before any time passes. A drop that changes nothing must stay
    // silent.
    QCOMPARE(week.count(), moves ? 1 : 0);
    QCOMPARE(shown(model, u"出張"_s).start, start);
    QCOMPARE(shown(model, u"出張"_s).end, end);
    // The clock advances for the rows without a move too: a debounce started by mistake would then
    // show up as a PATCH.
    bed.clock.advance(debounce);
    bed.settle();
    QCOMPARE(patches(bed, event).size(), moves ? 1 : 0);
}

// Follows one chain of drags through the send, the emptied week cache and the undo. The chain
// counts as one change: one PATCH with the last place, one undo step with the first.
void MovesAndUndoTest::threeQuickDragsSendOnePatchAndUndoToTheFirstOrigin()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));

    for (const int hour : {12, 13, 14}) {
        // Each drag takes the event as it is shown now, as the grid would. The 300 ms between
        // drags are shorter than the debounce, so every drag starts the wait again.
        model.move(shown(model, u"定例"_s), at(wednesday, hour));
        // Shown at its new place at once, and selected there.
        QCOMPARE(shown(model, u"定例"_s).start, at(wednesday, hour));
        QCOMPARE(model.selected()->event()->start, at(wednesday, hour));
        bed.clock.advance(std::chrono::milliseconds(300));
    }
    // The last drag was 300 ms ago, so this makes 600 ms. Settling before the check gives a PATCH
    // sent too early the time to reach the fake.
    bed.clock.advance(std::chrono::milliseconds(300));
    bed.settle();
    QVERIFY(patches(bed, event).isEmpty());
    bed.clock.advance(std::chrono::milliseconds(100));
    // The undo step appears only when Google has accepted the change, which makes the stack the
    // thing to wait for. A failed send adds none.
    QVERIFY(test::waitUntil([&] { return model.undoStack().size() == 1; }));
    bed.settle();

    const QList<QJsonObject> sent = patches(bed, event);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(startSent(sent[0]), u"2026-12-09T05:00:00Z"_s);
    // An event without guests is sent without a question, and Google is told to notify nobody.
    QCOMPARE(sendUpdates(bed), QStringList{u"PATCH none"_s});
    const QString text = u"「定例」を 12月9日(水) 14:00 に動かしました"_s;
    QCOMPARE(model.changeNotice(), text);
    QCOMPARE(model.undoStack().last().label, text);

    // The cached weeks are gone: the next week, prefetched before, is asked again.
    bed.google.clearRequests();
    // With a number, move() steps whole weeks; with an event and a time, it moves that event. The
    // log was cleared just before, so the two requests, one for each shown calendar, can only come
    // from this step.
    model.move(1);
    bed.settle();
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(7))).size(), 2);
    // Back to the week of the event, since the checks after the undo look for it in the shown
    // week.
    model.move(-1);
    bed.settle();

    test::await(model.undo());
    bed.settle();
    // (The log was cleared above: this is the undo's.)
    QCOMPARE(patches(bed, event).size(), 1);
    // The undo goes back to 10:00, which is 01:00Z, and not to the 13:00 that came before the last
    // drag. The whole body is compared: the null date clears that field in a patch, so no all-day
    // date can stay beside the time.
    QCOMPARE(patches(bed, event).last(),
             (QJsonObject{{u"start"_s, QJsonObject{{u"dateTime"_s, u"2026-12-09T01:00:00Z"_s},
                                                   {u"timeZone"_s, u"Asia/Tokyo"_s},
                                                   {u"date"_s, QJsonValue(QJsonValue::Null)}}},
                          {u"end"_s, QJsonObject{{u"dateTime"_s, u"2026-12-09T02:00:00Z"_s},
                                                 {u"timeZone"_s, u"Asia/Tokyo"_s},
                                                 {u"date"_s, QJsonValue(QJsonValue::Null)}}}}));
    QCOMPARE(model.changeNotice(), u"元に戻しました（「定例」を 12月9日(水) 14:00 に動かしたのを）"_s);
    QCOMPARE(shown(model, u"定例"_s).start, at(wednesday, 10));
    QCOMPARE(model.selected()->event()->start, at(wednesday, 10));
}

void MovesAndUndoTest::failedMovePutsTheEventBack()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    // Limited to PATCH, and used up by the first one: the moves further down reach a fake that
    // answers normally again.
    bed.google.script(eventPath(event), {.status = 500, .method = "PATCH"_ba});

    model.move(event, at(wednesday, 12));
    bed.clock.advance(std::chrono::milliseconds(300));
    // A second drag inside the debounce makes the case telling: after the failure the event has to
    // return to 10:00, not to the 12:00 in between, which Google never knew.
    model.move(shown(model, u"定例"_s), at(wednesday, 13));
    // Today's list follows the drag as well, and holds the event once, not at both places.
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"定例"_s});
    QCOMPARE(model.todayEvents().first().start, at(wednesday, 13));
    bed.clock.advance(debounce);
    QVERIFY(test::waitUntil([&] { return model.problem().has_value(); }));
    // Back where it stood before the first drag, in every list.
    QCOMPARE(shown(model, u"定例"_s).start, at(wednesday, 10));
    QCOMPARE(model.todayEvents().first().start, at(wednesday, 10));
    QCOMPARE(model.upcomingEvents().first().start, at(wednesday, 10));
    QCOMPARE(model.selected()->event()->start, at(wednesday, 10));
    // Nothing changed at Google, so there is nothing to undo and no success to announce.
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!model.changeNotice());

    // A new drag starts from there.
    model.move(shown(model, u"定例"_s), at(wednesday, 15));
    bed.clock.advance(debounce);
    QVERIFY(test::waitUntil([&] { return model.undoStack().size() == 1; }));
    test::await(model.undo());
    QCOMPARE(startSent(patches(bed, event).last()), u"2026-12-09T01:00:00Z"_s);
}

// Only one event at a time can be waiting in the debounce. Moving B sends A early, and each event
// keeps its own origin and its own undo step.
void MovesAndUndoTest::movingAnotherEventKeepsBothMoves()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"A"_s, at(wednesday, 10), at(wednesday, 11));
    addEvent(bed, ModelTestBed::Primary, u"B"_s, at(wednesday, 13), at(wednesday, 14));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent a = shown(model, u"A"_s);
    const CalendarEvent b = shown(model, u"B"_s);

    model.move(a, at(wednesday, 11));
    bed.clock.advance(std::chrono::milliseconds(300));
    // Another event moves within the debounce: the first move is sent now.
    model.move(b, at(wednesday, 15));
    // The clock has not moved since B was dragged, so this step can only come from A being sent
    // ahead of its 700 ms. B still has to wait.
    QVERIFY(test::waitUntil([&] { return model.undoStack().size() == 1; }));
    QCOMPARE(patches(bed, a).size(), 1);
    QVERIFY(patches(bed, b).isEmpty());
    // The second event's chain goes on, from where it began.
    model.move(shown(model, u"B"_s), at(wednesday, 16));
    bed.clock.advance(debounce);
    QVERIFY(test::waitUntil([&] { return model.undoStack().size() == 2; }));
    bed.settle();
    QCOMPARE(patches(bed, b).size(), 1);
    // As Google keeps them: in the calendar's zone.
    QCOMPARE(stored(bed, a).value(u"start"_s).toObject().value(u"dateTime"_s).toString(), u"2026-12-09T11:00:00+09:00"_s);
    QCOMPARE(stored(bed, b).value(u"start"_s).toObject().value(u"dateTime"_s).toString(), u"2026-12-09T16:00:00+09:00"_s);

    test::await(model.undo());
    bed.settle();
    QCOMPARE(shown(model, u"B"_s).start, at(wednesday, 13));
    QCOMPARE(shown(model, u"A"_s).start, at(wednesday, 11));
}

// Each list holds two entries, the move and then its undo: the undo reuses the answer given for
// the move and does not ask again. After a cancel nothing is sent, so there is nothing to undo
// either.
void MovesAndUndoTest::guestsAreAskedFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("tell the guests") << u"tell"_s << QStringList{u"PATCH all"_s, u"PATCH all"_s};
    QTest::newRow("do not tell") << u"silent"_s << QStringList{u"PATCH none"_s, u"PATCH none"_s};
    QTest::newRow("cancel") << u"cancel"_s << QStringList();
}

void MovesAndUndoTest::guestsAreAskedFirst()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, sent);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);

    model.move(event, at(wednesday, 12));
    bed.clock.advance(debounce);
    // The question opens while the clock is being advanced, with no turn of the event loop in
    // between. The event is already shown at 12:00, yet nothing has been sent.
    QVERIFY(model.askNotify());
    QCOMPARE(model.askNotify()->id(), event.id);
    // Dragged again while the question is open: one question, from the first origin.
    model.move(shown(model, u"定例"_s), at(wednesday, 13));
    bed.clock.advance(debounce);
    bed.settle();
    // The second debounce has run out too, and still no write: an open question holds back the
    // send of its event however often it is dragged.
    QVERIFY(bed.google.calendar().writes().isEmpty());
    // A copy, because answering closes the question and the model then no longer has it. It joins
    // the latest place, 13:00, with the first origin, 10:00 to 11:00.
    const PendingMove move = *model.askNotify();
    QCOMPARE(move.event.start, at(wednesday, 13));
    QCOMPARE(move.original, (DateInterval{at(wednesday, 10), at(wednesday, 11)}));

    if (answer == u"cancel"_s) {
        // Cancelling puts the event back at once. The settling afterwards would reveal a send that
        // had been left waiting.
        model.cancelMove(move);
        QVERIFY(!model.askNotify());
        QCOMPARE(shown(model, u"定例"_s).start, at(wednesday, 10));
        bed.settle();
        QVERIFY(bed.google.calendar().writes().isEmpty());
        return;
    }
    // The flag says whether the guests are told. It becomes "all" or "none" in the request, and
    // the undo below has to repeat the same value.
    test::await(model.send(move, answer == u"tell"_s));
    QVERIFY(!model.askNotify());
    QCOMPARE(model.undoStack().size(), 1);
    test::await(model.undo());
    bed.settle();
    QCOMPARE(sendUpdates(bed), sent);
    QCOMPARE(shown(model, u"定例"_s).start, at(wednesday, 10));
}

// Both events have guests, so both moves need an answer, but only one question can be open. The
// second must neither replace the first nor get lost.
void MovesAndUndoTest::questionsOfTwoEventsWaitInLine()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"A"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    addEvent(bed, ModelTestBed::Primary, u"B"_s, at(wednesday, 13), at(wednesday, 14), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent a = shown(model, u"A"_s);
    const CalendarEvent b = shown(model, u"B"_s);

    model.move(a, at(wednesday, 11));
    bed.clock.advance(std::chrono::milliseconds(300));
    model.move(b, at(wednesday, 15));
    // The first is asked about at once; the second waits behind it.
    QCOMPARE(model.askNotify()->id(), a.id);
    // B's debounce runs out behind the open question for A, which has to stay as it is.
    bed.clock.advance(debounce);
    QCOMPARE(model.askNotify()->id(), a.id);

    // Once A's answer has been sent, B's question takes its place with B's new start. The answers
    // differ on purpose, to show that each goes to its own event.
    test::await(model.send(*model.askNotify(), true));
    QCOMPARE(model.askNotify()->id(), b.id);
    QCOMPARE(model.askNotify()->event.start, at(wednesday, 15));
    test::await(model.send(*model.askNotify(), false));
    QVERIFY(!model.askNotify());
    bed.settle();
    QCOMPARE(sendUpdates(bed), (QStringList{u"PATCH all"_s, u"PATCH none"_s}));
    QCOMPARE(model.undoStack().size(), 2);
}

// B has no guests, so it passes the open question about A and is sent without waiting for that
// answer.
void MovesAndUndoTest::openQuestionStaysWhileAnotherMoveIsSent()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"A"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    addEvent(bed, ModelTestBed::Primary, u"B"_s, at(wednesday, 13), at(wednesday, 14));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent a = shown(model, u"A"_s);
    model.move(a, at(wednesday, 11));
    bed.clock.advance(debounce);
    QCOMPARE(model.askNotify()->id(), a.id);

    // Made once A's question is open, so it counts only what B's move causes. Closing and
    // reopening the same question would be seen here, though the id would look unchanged.
    QSignalSpy asked(&model, &CalendarModel::askNotifyChanged);
    model.move(shown(model, u"B"_s), at(wednesday, 15));
    bed.clock.advance(debounce);
    QVERIFY(test::waitUntil([&] { return model.undoStack().size() == 1; }));
    QCOMPARE(asked.count(), 0);
    QCOMPARE(model.askNotify()->id(), a.id);
    // A's move is still unsent, and the send of B must not put it back to 10:00.
    QCOMPARE(shown(model, u"A"_s).start, at(wednesday, 11));
}

// The minutes and days are what the keys ask for. An all-day event ignores minutes, and the days
// can lead out of the shown week, which the view then follows.
void MovesAndUndoTest::moveSelected_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDateTime>("start"); // invalid: does not move
    QTest::addColumn<QDate>("weekStart");
    const QString primary = ModelTestBed::Primary;
    const QDate thisWeek = thisSunday();
    const QDate nextWeek = thisSunday().addDays(7);
    QTest::newRow("timed, down") << false << primary << wednesday << 15 << 0 << at(wednesday, 10, 15) << thisWeek;
    QTest::newRow("timed, up") << false << primary << wednesday << -15 << 0 << at(wednesday, 9, 45) << thisWeek;
    QTest::newRow("all-day, up") << true << primary << wednesday << -15 << 0 << QDateTime() << thisWeek;
    QTest::newRow("all-day, right") << true << primary << wednesday << 0 << 1 << at(wednesday.addDays(1))
                                    << thisWeek;
    // Saturday is the last column of a week that begins on Sunday, so one day to the right lands
    // on Sunday the 13th and the next week comes on screen.
    QTest::newRow("timed, right out of the week")
        << false << primary << saturday << 0 << 1 << at(saturday.addDays(1), 10) << nextWeek;
    // The key still turns to the next week, but the selected event stays at its old time and
    // nothing is written.
    QTest::newRow("read-only, right out of the week")
        << false << ModelTestBed::Holidays << saturday << 0 << 1 << QDateTime() << nextWeek;
}

void MovesAndUndoTest::moveSelected()
{
    QFETCH(bool, allDay);
    QFETCH(QString, calendar);
    QFETCH(QDate, day);
    QFETCH(int, minutes);
    QFETCH(int, days);
    QFETCH(QDateTime, start);
    QFETCH(QDate, weekStart);
    ModelTestBed bed;
    if (allDay)
        bed.addAllDay(ModelTestBed::Primary, u"予定"_s, day, day.addDays(1));
    else
        addEvent(bed, ModelTestBed::Primary, u"予定"_s, at(day, 10), at(day, 11));
    CalendarModel& model = bed.makeModel();
    CalendarEvent event = shown(model, u"予定"_s);
    const QDateTime before = event.start;
    // Only the read-only row gets here. The bed does not show the Holidays calendar, so an event
    // stored there would not be loaded; a primary one is relabelled instead, in its calendar and
    // in the calendar part of its id.
    if (calendar != event.calendarID) {
        event.calendarID = calendar;
        event.id = calendar + u'/' + event.googleEventID();
    }
    model.setSelected(Selected(event));

    model.moveSelected(minutes, days);
    QCOMPARE(model.selected()->event()->start, start.isValid() ? start : before);
    QCOMPARE(model.weekRange().start, at(weekStart));
    bed.clock.advance(debounce);
    bed.settle();
    QCOMPARE(bed.google.calendar().writes().size(), start.isValid() ? 1 : 0);
    // The log is never cleared in this test, so two requests, one for each shown calendar, cover
    // the prefetch, the change of week and the send together: the new week was read just once.
    if (weekStart != thisSunday())
        QCOMPARE(bed.eventRequests(at(weekStart)).size(), 2);
}

// The location goes from A to B to C, which leaves two steps. A failing undo drops its step, so a
// step that Google refuses cannot block the ones below it.
void MovesAndUndoTest::failedUndoConsumesItsStep()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"location"_s, u"A"_s}});
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);

    // An empty stack: nothing happens.
    QSignalSpy notices(&model, &CalendarModel::changeNoticeChanged);
    test::await(model.undo());
    QCOMPARE(notices.count(), 0);

    test::await(model.sendEdit(event, {{u"location"_s, u"B"_s}}, false));
    // Takes the event afresh from the model, so that this edit starts from B and its undo step
    // remembers B.
    test::await(model.sendEdit(shown(model, u"定例"_s), {{u"location"_s, u"C"_s}}, false));
    bed.settle();
    QCOMPARE(model.undoStack().size(), 2);
    bed.google.script(eventPath(event), {.status = 404, .method = "PATCH"_ba});
    bed.google.clearRequests();

    test::await(model.undo());
    QVERIFY(model.problem());
    QCOMPARE(model.undoStack().size(), 1);
    // The notice is still that of the last edit, since the undo did not happen. The failure also
    // causes no new read of the events.
    QCOMPARE(model.changeNotice(), u"「定例」を直しました"_s);
    bed.settle();
    QVERIFY(bed.eventRequests().isEmpty());

    // The next press goes on to the step before.
    test::await(model.undo());
    bed.settle();
    QVERIFY(model.undoStack().isEmpty());
    QCOMPARE(model.changeNotice(), u"元に戻しました（「定例」を直したのを）"_s);
    QCOMPARE(shown(model, u"定例"_s).location, u"A"_s);
}

void MovesAndUndoTest::moveAcrossTheEndOfTheWeek_data()
{
    QTest::addColumn<NewWeek>("newWeek");
    QTest::newRow("the next week from the cache") << NewWeek::Cached;
    QTest::newRow("read from Google before the send") << NewWeek::ReadBeforeTheSend;
    QTest::newRow("read from Google, answered after the send") << NewWeek::ReadAfterTheSend;
}

// The moved event has to stay visible exactly once while its new week is read, whether that read
// ends before the send, after it, or is not needed.
void MovesAndUndoTest::moveAcrossTheEndOfTheWeek()
{
    QFETCH(NewWeek, newWeek);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"土曜の会議"_s, at(saturday, 13), at(saturday, 14));
    bed.addTimed(ModelTestBed::Team, u"日曜の朝会"_s, at(nextSunday, 9), at(nextSunday, 10));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"土曜の会議"_s);
    model.setSelected(Selected(event));
    // Past the minute, the weeks around (fetched with the first load) are
    // asked of Google again when shown.
    if (newWeek != NewWeek::Cached)
        bed.clock.advance(std::chrono::seconds(61));
    const QStringList sunday{u"日曜の朝会 09:00"_s, u"土曜の会議 13:30"_s};

    // Alt+Down, Alt+Down, Alt+Right: Sunday 13:30, in the next week.
    model.moveSelected(15, 0);
    model.moveSelected(15, 0);
    bed.google.clearRequests();
    if (newWeek != NewWeek::Cached)
        bed.google.holdAnswers(true);
    model.moveSelected(0, 1);
    QCOMPARE(model.weekRange().start, at(nextSunday));
    // No answer can have arrived yet: the week comes from what was prefetched, with the waiting
    // move laid over it. This holds for the two rows that ask Google again as well.
    QCOMPARE(shownOn(model, nextSunday), sunday);
    QCOMPARE(model.selected()->event()->start, at(nextSunday, 13, 30));
    if (newWeek != NewWeek::Cached) {
        QVERIFY(waitUntil([&] { return bed.eventRequests(at(nextSunday)).size() == 2; }));
        // New requests are answered again from here, so the PATCH can finish. The two reads
        // already held stay held until releaseAnswers().
        bed.google.holdAnswers(false);
    }
    if (newWeek == NewWeek::ReadBeforeTheSend) {
        // Google still has the event on Saturday at this point, so its answer for the new week
        // lacks it. The waiting move has to be laid over that answer too.
        bed.google.releaseAnswers();
        bed.settle();
        QCOMPARE(shownOn(model, nextSunday), sunday);
    }
    QVERIFY(patches(bed, event).isEmpty());
    bed.clock.advance(debounce);
    QVERIFY(waitUntil([&] { return model.undoStack().size() == 1; }));
    // These reads were asked before the PATCH and arrive after it. They must neither take the
    // moved event away nor add it a second time.
    if (newWeek == NewWeek::ReadAfterTheSend)
        bed.google.releaseAnswers();
    bed.settle();

    QCOMPARE(patches(bed, event).size(), 1);
    QCOMPARE(startSent(patches(bed, event).first()), u"2026-12-13T04:30:00Z"_s);
    QVERIFY(!model.problem());
    QCOMPARE(model.weekRange().start, at(nextSunday));
    QCOMPARE(shownOn(model, nextSunday), sunday);
    QCOMPARE(model.weekEvents().size(), 2);

    // Both weeks as Google has them now: asked afresh (the move emptied the
    // cache), then from the cache.
    for (const bool cached : {false, true}) {
        const qsizetype thisWeekAsked = bed.eventRequests(at(thisSunday())).size();
        const qsizetype nextWeekAsked = bed.eventRequests(at(nextSunday)).size();
        model.move(-1);
        bed.settle();
        QVERIFY(!isShown(model, u"土曜の会議"_s));
        model.move(1);
        bed.settle();
        QCOMPARE(shownOn(model, nextSunday), sunday);
        if (cached) {
            QCOMPARE(bed.eventRequests(at(thisSunday())).size(), thisWeekAsked);
            QCOMPARE(bed.eventRequests(at(nextSunday)).size(), nextWeekAsked);
        }
    }

    // Alt+Left takes it back: the first week is shown with it on Saturday.
    model.moveSelected(0, -1);
    QCOMPARE(model.weekRange().start, at(thisSunday()));
    QCOMPARE(shownOn(model, saturday), QStringList{u"土曜の会議 13:30"_s});
    bed.clock.advance(debounce);
    QVERIFY(waitUntil([&] { return model.undoStack().size() == 2; }));
    bed.settle();
    QCOMPARE(patches(bed, event).size(), 2);
    QCOMPARE(startSent(patches(bed, event).last()), u"2026-12-12T04:30:00Z"_s);
    QCOMPARE(shownOn(model, saturday), QStringList{u"土曜の会議 13:30"_s});
    // Looks at both weeks once more after the move back, so that no trace of the event is left on
    // Sunday and it stands on Saturday once.
    model.move(1);
    bed.settle();
    QCOMPARE(shownOn(model, nextSunday), QStringList{u"日曜の朝会 09:00"_s});
    model.move(-1);
    bed.settle();
    QCOMPARE(shownOn(model, saturday), QStringList{u"土曜の会議 13:30"_s});
}

void MovesAndUndoTest::dragIntoAnotherWeek()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"土曜の会議"_s, at(saturday, 13), at(saturday, 14));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"土曜の会議"_s);
    const QDate monday = nextSunday.addDays(1);

    // Dropped two columns past Saturday: Monday of the next week. The shown
    // week stays; the event has left it.
    model.move(event, at(monday, 13));
    QCOMPARE(model.weekRange().start, at(thisSunday()));
    QVERIFY(!isShown(model, u"土曜の会議"_s));
    QVERIFY(model.weekEvents().isEmpty());
    // The next week has it in its new place, before and after the send.
    model.move(1);
    // Checked before the debounce ends and without a turn of the event loop: the waiting move has
    // to show in a week that was not on screen when the event was dropped.
    QCOMPARE(shownOn(model, monday), QStringList{u"土曜の会議 13:00"_s});
    bed.clock.advance(debounce);
    QVERIFY(waitUntil([&] { return model.undoStack().size() == 1; }));
    bed.settle();
    QCOMPARE(startSent(patches(bed, event).last()), u"2026-12-14T04:00:00Z"_s);
    QCOMPARE(shownOn(model, monday), QStringList{u"土曜の会議 13:00"_s});
    model.move(-1);
    bed.settle();
    QVERIFY(!isShown(model, u"土曜の会議"_s));
}

TESSALY_TEST_MAIN(MovesAndUndoTest)
#include "MovesAndUndoTest.moc"
