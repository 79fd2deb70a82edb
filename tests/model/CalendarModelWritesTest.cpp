// Writes of the calendar model against the fake Google: new drafts, saving
// new and edited events, undo bodies, inline edits with the guests
// question, deletion, and the undo steps they leave.

#include "google/GoogleError.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// An explicit JSON null for the expected bodies. QJsonObject treats a key that holds null as
// different from a missing key, so a comparison with it fails unless the body really carries the
// null.
QJsonValue null()
{
    return QJsonValue(QJsonValue::Null);
}

// "定例" edited through the model (one undo step), then changed at Google
// after it and read again.
CalendarEvent editedThenChangedAtGoogle(ModelTestBed& bed, const QJsonObject& edit, const QJsonObject& later)
{
    // The model must already show the event. The step under test is made through the model, while
    // the later change goes around it, so the undo stack knows nothing of the second one.
    CalendarModel& model = *bed.model;
    const CalendarEvent event = shown(model, u"定例"_s);
    test::await(model.sendEdit(event, edit, false));
    bed.settle();
    // QCOMPARE and QVERIFY leave the enclosing function with a plain return, which a function that
    // returns a value cannot compile; the lambdas give them a void scope. A failure therefore ends
    // just the lambda and the helper runs on, which is why callers must check
    // QTest::currentTestFailed() afterwards.
    [&] { QCOMPARE(model.undoStack().size(), 1); }();
    [&] { QVERIFY(bed.google.calendar().changeEvent(ModelTestBed::Primary, event.googleEventID(), later)); }();
    bed.reload(false, true);
    // This is the event as it was read before both changes. Its ids still find the stored event
    // and its patches, but its title and other fields are the old ones.
    return event;
}

} // namespace

// Tests that need a model build their own ModelTestBed, so no stored event, request or undo step
// carries over between tests or rows. The usual course is to add events at the fake Google, make
// the model, await one write and then call settle(), so that the loading which follows a write is
// over before the state is checked. Qt Test runs a slot once per row of the slot with the same
// name plus _data, so the two names must stay in step.
class CalendarModelWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newEventTimes_data();
    void newEventTimes();
    void newEventNeedsAWritableCalendar();
    void newEventIsSavedAndItsUndoDeletesIt_data();
    void newEventIsSavedAndItsUndoDeletesIt();
    void insertReplyWithoutIdLeavesNoUndoStep();
    void editIsPatchedAndItsUndoPutsTheSameKeysBack();
    void snapshotOfATimedEvent();
    void snapshotOfAnAllDayEvent();
    void guestsDecideNotify_data();
    void guestsDecideNotify();
    void finishedSaveKeepsADraftOpenedMeanwhile();
    void failedSaveThrowsAndKeepsTheDraft();
    void inlineEditsAskOnlyForImportantChangesWithGuests_data();
    void inlineEditsAskOnlyForImportantChangesWithGuests();
    void pendingEditAnsweredBothWays_data();
    void pendingEditAnsweredBothWays();
    void declinedEditSendsNothing();
    void furtherEditJoinsTheOpenQuestion();
    void editSentWithoutAskingLeavesTheQuestionOpen();
    void failedInlineEditShowsAProblem();
    void undoGoesOnTopOfLaterChanges_data();
    void undoGoesOnTopOfLaterChanges();
    void undoOfAFieldChangedSinceIsRefused();
    void deleteAndItsUndo();
    void deleteSelected_data();
    void deleteSelected();
    void thirtyFirstStepDropsTheOldest();
};

void CalendarModelWritesTest::newEventTimes_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QDateTime>("start"); // invalid: none given
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("draftStart");
    QTest::addColumn<QDateTime>("draftEnd");
    const QDateTime none;
    // With no times given, the draft starts at the next full hour and lasts one hour. At 10:00
    // sharp that is 11:00, the same as at 10:20: the hour just begun does not count as the next
    // one.
    QTest::newRow("at 10:00") << QTime(10, 0) << none << none << at(wednesday, 11) << at(wednesday, 12);
    QTest::newRow("at 10:20") << QTime(10, 20) << none << none << at(wednesday, 11) << at(wednesday, 12);
    // The next full hour may lie on another day: 23:59:59 on Wednesday gives 0:00 to 1:00 on
    // Thursday, so the date has to move along with the hour.
    QTest::newRow("at 23:59") << QTime(23, 59, 59) << none << none << at(wednesday.addDays(1), 0)
                              << at(wednesday.addDays(1), 1);
    QTest::newRow("dragged out") << QTime(10, 20) << at(wednesday, 14) << at(wednesday, 14, 45) << at(wednesday, 14)
                                 << at(wednesday, 14, 45);
    // A start without an end gets the default length of one hour: 14:00 to 15:00.
    QTest::newRow("start only") << QTime(10, 20) << at(wednesday, 14) << none << at(wednesday, 14)
                                << at(wednesday, 15);
    // An end without a start does not pull the start towards it. The start is still the next full
    // hour and the given end is kept, so the draft runs from 11:00 to 18:00 and not from 17:00.
    QTest::newRow("end only") << QTime(10, 20) << none << at(wednesday, 18) << at(wednesday, 11) << at(wednesday, 18);
}

void CalendarModelWritesTest::newEventTimes()
{
    QFETCH(QTime, now);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, draftStart);
    QFETCH(QDateTime, draftEnd);
    // The bed's clock stands at the row's time, so the expected hours do not depend on when the
    // test runs.
    ModelTestBed bed(ModelTestBed::Start::SignedIn, QDateTime(wednesday, now));
    // An event of the team calendar is selected first. The checks below then also show that the
    // draft does not take over the calendar of the selected event, and that opening a draft clears
    // the selection.
    addEvent(bed, ModelTestBed::Team, u"朝会"_s, at(wednesday, 9), at(wednesday, 10));
    CalendarModel& model = bed.makeModel();
    model.setSelected(Selected(shown(model, u"朝会"_s)));

    // The table marks a missing time by an invalid QDateTime, while newEvent() expects an empty
    // optional; an invalid time passed on as it is would count as given.
    model.newEvent(start.isValid() ? std::optional(start) : std::nullopt,
                   end.isValid() ? std::optional(end) : std::nullopt);
    QVERIFY(model.draft());
    QCOMPARE(model.draft()->start, draftStart);
    QCOMPARE(model.draft()->end, draftEnd);
    // The primary calendar comes first among the writable ones.
    QCOMPARE(model.draft()->calendarID, ModelTestBed::Primary);
    QVERIFY(!model.draft()->original);
    QVERIFY(model.draft()->title.isEmpty());
    QVERIFY(!model.draft()->addZoom);
    QVERIFY(!model.selected());
}

void CalendarModelWritesTest::newEventNeedsAWritableCalendar()
{
    // Signed out, the model has no calendar to write to. newEvent() then does nothing at all: no
    // signal, no draft, and the selection stays as it was.
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    CalendarModel& model = bed.makeModel();
    // No events are loaded in this state, so one is made by hand to have a selection that could be
    // lost.
    CalendarEvent event;
    event.id = u"x/1"_s;
    model.setSelected(Selected(event));
    QSignalSpy draft(&model, &CalendarModel::draftChanged);
    model.newEvent();
    QCOMPARE(draft.count(), 0);
    QVERIFY(!model.draft());
    QVERIFY(model.selected());
}

void CalendarModelWritesTest::newEventIsSavedAndItsUndoDeletesIt_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("titled") << u"企画会議"_s << u"企画会議"_s;
    // An empty title is allowed. The event is then shown under the placeholder, and the notice and
    // the undo label use the placeholder too.
    QTest::newRow("untitled") << QString() << u"（タイトルなし）"_s;
}

void CalendarModelWritesTest::newEventIsSavedAndItsUndoDeletesIt()
{
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    // save() gets the changed copy as its argument; the draft held by the model keeps its empty
    // title. As the copy has the same id, the model can still tell which draft was saved.
    EventDraft draft = *model.draft();
    draft.title = title;

    test::await(model.save(draft));
    bed.settle();
    QVERIFY(!model.draft());
    const QString label = u"「"_s + shownTitle + u"」を作りました"_s;
    QCOMPARE(model.changeNotice(), label);
    QCOMPARE(model.undoStack().size(), 1);
    QCOMPARE(model.undoStack().last().label, label);
    QVERIFY(isShown(model, shownTitle));
    QCOMPARE(shown(model, shownTitle).start, at(wednesday, 15));
    QCOMPARE(sendUpdates(bed), QStringList{u"POST -"_s});

    // Taking it back deletes it, telling nobody.
    const CalendarEvent created = shown(model, shownTitle);
    test::await(model.undo());
    bed.settle();
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!isShown(model, shownTitle));
    // A deleted event stays at Google with the status "cancelled" instead of vanishing. The undo
    // of a deletion relies on this, as it only has to set the status back.
    QCOMPARE(stored(bed, created).value(u"status"_s).toString(), u"cancelled"_s);
    QCOMPARE(sendUpdates(bed).last(), u"DELETE none"_s);
    // "作りました" holds no "しました": the label comes back unchanged.
    QCOMPARE(model.changeNotice(), u"元に戻しました（"_s + label + u"）"_s);
}

// The undo of a new event deletes it by its id, so a reply without an id leaves nothing to build a
// step from. The save still counts as done: the draft closes without an error, but there is
// neither an undo step nor a notice that would offer one.
void CalendarModelWritesTest::insertReplyWithoutIdLeavesNoUndoStep()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    // The scripted reply is bound to POST, so the GET requests that load the same calendar's
    // events are still answered as usual.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary),
                      {.body = R"({"kind": "calendar#event"})"_ba, .method = "POST"_ba});
    // The requests made while the model was opened are dropped here; the count at the end covers
    // just what the save set off.
    bed.google.clearRequests();

    test::await(model.save(*model.draft()));
    bed.settle();
    QVERIFY(!model.draft());
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!model.changeNotice());
    // The week was loaded again all the same.
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 2);
}

void CalendarModelWritesTest::editIsPatchedAndItsUndoPutsTheSameKeysBack()
{
    ModelTestBed bed;
    // The description holds markup on purpose. If the save or the undo sent the notes back as
    // plain text, the bold tag would be lost, and the check of the stored description near the end
    // would catch it.
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"location"_s, u"会議室A"_s}, {u"description"_s, u"<b>議題</b>"_s}});
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    // A draft made from an existing event makes save() patch that event instead of inserting a new
    // one.
    model.setDraft(EventDraft(event));
    EventDraft draft = *model.draft();
    draft.title = u"定例（延長）"_s;
    draft.end = at(wednesday, 11, 30);

    test::await(model.save(draft));
    bed.settle();
    QVERIFY(!model.draft());
    // The label names the event by its title before the edit, "定例", not by the new "定例（延長）".
    QCOMPARE(model.changeNotice(), u"「定例」を直しました"_s);
    QCOMPARE(model.undoStack().last().label, u"「定例」を直しました"_s);
    QCOMPARE(stored(bed, event).value(u"summary"_s).toString(), u"定例（延長）"_s);
    // The saved event is selected again as reloaded.
    QCOMPARE(model.selected()->event()->title, u"定例（延長）"_s);
    QCOMPARE(model.selected()->event()->end, at(wednesday, 11, 30));

    test::await(model.undo());
    bed.settle();
    // The patches come in the order they were sent: the first is the edit, the second its undo.
    const QList<QJsonObject> sent = patches(bed, event);
    QCOMPARE(sent.size(), 2);
    // Every key the edit sent, changed or not, and no other.
    QCOMPARE(sent[1].keys(), sent[0].keys());
    // The place and the start go out although only the title and the end were changed. The
    // description is not among the keys because the notes were left alone. QJsonObject returns its
    // keys sorted, hence this order.
    QCOMPARE(sent[1].keys(), (QStringList{u"end"_s, u"location"_s, u"start"_s, u"summary"_s}));
    QCOMPARE(sent[1].value(u"summary"_s).toString(), u"定例"_s);
    QCOMPARE(sent[1].value(u"location"_s).toString(), u"会議室A"_s);
    // 11:00 in Tokyo is 02:00 UTC. The null for "date" is needed because a patch leaves
    // out-of-mention fields as they are: without it an all-day date could remain next to the time.
    QCOMPARE(sent[1].value(u"end"_s).toObject(),
             (QJsonObject{{u"dateTime"_s, u"2026-12-09T02:00:00Z"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s},
                          {u"date"_s, null()}}));
    QCOMPARE(stored(bed, event).value(u"description"_s).toString(), u"<b>議題</b>"_s);
    // The undo notice turns the "しました" of the label into "したのを": "「定例」を直しました" becomes
    // "「定例」を直したのを". A label without that ending is quoted unchanged.
    QCOMPARE(model.changeNotice(), u"元に戻しました（「定例」を直したのを）"_s);
    QCOMPARE(model.selected()->event()->title, u"定例"_s);
    QCOMPARE(model.selected()->event()->end, at(wednesday, 11));
}

// snapshot() builds the body that puts an event's fields back, for exactly the keys an edit
// touched. It is called here without a model, on events made by hand.
void CalendarModelWritesTest::snapshotOfATimedEvent()
{
    CalendarEvent event;
    // The placeholder is for display and must come out as an empty summary. Otherwise undoing an
    // edit of an untitled event would write the placeholder to Google as a real title.
    event.title = CalendarEvent::untitled;
    // The times are local and the expected body holds UTC, 10:00 becoming 01:00, so this test
    // needs the process to run in the Asia/Tokyo time zone.
    event.start = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    event.end = QDateTime(QDate(2026, 3, 2), QTime(11, 0));
    // The two forms of the notes differ so that the test can tell which one is used: the snapshot
    // must send the raw text with its markup.
    event.notes = u"x"_s;
    event.rawNotes = u"<p>x</p>"_s;
    event.reminders = {false, {{u"popup"_s, 10}}};
    // The event has neither a place nor a colour, and the two are treated differently. The missing
    // place is sent as an empty string, which clears whatever the edit wrote; the missing colour
    // is left out of the body.
    const QJsonObject body = CalendarModel::snapshot(
        event, {u"summary"_s, u"location"_s, u"description"_s, u"start"_s, u"end"_s, u"reminders"_s, u"colorId"_s});
    const QJsonObject expected{
        {u"summary"_s, u""_s},
        {u"location"_s, u""_s},
        {u"description"_s, u"<p>x</p>"_s},
        {u"start"_s, QJsonObject{{u"dateTime"_s, u"2026-03-02T01:00:00Z"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s},
                                 {u"date"_s, null()}}},
        {u"end"_s, QJsonObject{{u"dateTime"_s, u"2026-03-02T02:00:00Z"_s}, {u"timeZone"_s, u"Asia/Tokyo"_s},
                               {u"date"_s, null()}}},
        {u"reminders"_s, QJsonObject{{u"useDefault"_s, false},
                                     {u"overrides"_s, QJsonArray{QJsonObject{{u"method"_s, u"popup"_s},
                                                                             {u"minutes"_s, 10}}}}}},
    };
    QCOMPARE(body, expected);
    // Keys that were not asked for stay out, even where the event has a value for them.
    QCOMPARE(CalendarModel::snapshot(event, {u"location"_s}), (QJsonObject{{u"location"_s, u""_s}}));
}

void CalendarModelWritesTest::snapshotOfAnAllDayEvent()
{
    CalendarEvent event;
    event.title = u"出張"_s;
    event.isAllDay = true;
    // Midnight of 2 March in Tokyo is 15:00 on 1 March in UTC. The snapshot has to go back to
    // local time before it takes the date; read from the UTC value, it would be one day early.
    event.start = at(QDate(2026, 3, 2)).toUTC();
    event.end = at(QDate(2026, 3, 4)).toUTC();
    const QJsonObject body = CalendarModel::snapshot(event, {u"start"_s, u"end"_s, u"summary"_s});
    // The end date passes through as it is, with no day added or taken off. Here "dateTime" is the
    // null, the mirror image of a timed event, so that a time written by the edit is cleared when
    // the event goes back to all day.
    QCOMPARE(body, (QJsonObject{{u"start"_s, QJsonObject{{u"date"_s, u"2026-03-02"_s}, {u"dateTime"_s, null()}}},
                                {u"end"_s, QJsonObject{{u"date"_s, u"2026-03-04"_s}, {u"dateTime"_s, null()}}},
                                {u"summary"_s, u"出張"_s}}));
}

void CalendarModelWritesTest::guestsDecideNotify_data()
{
    QTest::addColumn<bool>("withGuest");
    QTest::addColumn<QString>("sent");
    QTest::newRow("only the user") << false << u"PATCH none"_s;
    QTest::newRow("a guest") << true << u"PATCH all"_s;
}

void CalendarModelWritesTest::guestsDecideNotify()
{
    QFETCH(bool, withGuest);
    QFETCH(QString, sent);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"打ち合わせ"_s, at(wednesday, 13), at(wednesday, 14),
             attendees(withGuest));
    CalendarModel& model = bed.makeModel();
    QCOMPARE(CalendarModel::hasGuests(shown(model, u"打ち合わせ"_s)), withGuest);
    // The draft is not set in the model first; save() works from its argument alone.
    EventDraft draft(shown(model, u"打ち合わせ"_s));
    draft.location = u"3階"_s;

    // The editor's save does not ask: guests are told exactly when there are any,
    // and so is the undo.
    test::await(model.save(draft));
    bed.settle();
    test::await(model.undo());
    bed.settle();
    QCOMPARE(sendUpdates(bed), (QStringList{sent, sent}));
}

void CalendarModelWritesTest::finishedSaveKeepsADraftOpenedMeanwhile()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setDraft(EventDraft(event));
    EventDraft draft = *model.draft();
    draft.title = u"定例２"_s;
    // The delay keeps the PATCH under way long enough for the new draft below to be opened before
    // the reply arrives.
    bed.google.script(eventPath(event), {.delay = std::chrono::milliseconds(300), .method = "PATCH"_ba});

    // Started but not awaited yet. The same task is awaited further down, after the user's new
    // draft is open.
    auto saving = model.save(draft);
    // While the save runs the user starts a new event.
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    // The id tells the drafts apart. A save that finishes may close the draft it was started with,
    // but not whichever one happens to be open by then.
    const QUuid opened = model.draft()->id;
    test::await(std::move(saving));
    bed.settle();
    QCOMPARE(stored(bed, event).value(u"summary"_s).toString(), u"定例２"_s);
    QVERIFY(model.draft());
    QCOMPARE(model.draft()->id, opened);
    QCOMPARE(model.draft()->start, at(wednesday, 15));
}

void CalendarModelWritesTest::failedSaveThrowsAndKeepsTheDraft()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setDraft(EventDraft(event));
    EventDraft draft = *model.draft();
    draft.title = u"定例２"_s;
    bed.google.script(eventPath(event), {.status = 500, .method = "PATCH"_ba});

    // save() reports a failure by throwing, and awaitError hands the exception over for
    // inspection. The inline path differs: sendEdit() returns normally and leaves the failure in
    // problem().
    const auto error = test::awaitError<GoogleError>(model.save(draft));
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::Api);
    // The editor stays open and shows the message itself.
    QVERIFY(model.draft());
    // The draft still open is the one that was saved, so the user can try again without typing
    // everything anew.
    QCOMPARE(model.draft()->id, draft.id);
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!model.changeNotice());
    QVERIFY(!model.problem());
}

void CalendarModelWritesTest::inlineEditsAskOnlyForImportantChangesWithGuests_data()
{
    QTest::addColumn<bool>("withGuest");
    QTest::addColumn<bool>("important");
    QTest::addColumn<bool>("asks");
    QTest::newRow("title of an event with guests") << true << true << true;
    // The notes are a change that does not ask, even with guests present; it then goes out without
    // telling them.
    QTest::newRow("notes of an event with guests") << true << false << false;
    QTest::newRow("title of an event of the user alone") << false << true << false;
}

void CalendarModelWritesTest::inlineEditsAskOnlyForImportantChangesWithGuests()
{
    QFETCH(bool, withGuest);
    QFETCH(bool, important);
    QFETCH(bool, asks);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(withGuest));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    QSignalSpy pending(&model, &CalendarModel::pendingEditChanged);

    // An empty change is no change.
    test::await(model.applyEdit(event, {}, important));
    QCOMPARE(pending.count(), 0);

    // Each row sends this same title change. What differs is the important flag, which the caller
    // of applyEdit() decides; the model does not work it out from the keys of the body.
    const QJsonObject body{{u"summary"_s, u"定例（中止）"_s}};
    test::await(model.applyEdit(event, body, important));
    bed.settle();
    if (asks) {
        QVERIFY(model.pendingEdit());
        QCOMPARE(model.pendingEdit()->id(), event.id);
        QCOMPARE(model.pendingEdit()->body, body);
        // While the question is open nothing has been written and there is nothing to undo. The
        // edit exists only in pendingEdit().
        QVERIFY(bed.google.calendar().writes().isEmpty());
        QVERIFY(model.undoStack().isEmpty());
    } else {
        QVERIFY(!model.pendingEdit());
        // An inline edit that does not ask tells nobody, even when the event has guests. The
        // editor's save differs: there, guests alone are enough for "all".
        QCOMPARE(sendUpdates(bed), QStringList{u"PATCH none"_s});
        QCOMPARE(model.changeNotice(), u"「定例」を直しました"_s);
        QVERIFY(isShown(model, u"定例（中止）"_s));
    }
}

void CalendarModelWritesTest::pendingEditAnsweredBothWays_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("sent");
    QTest::newRow("tell the guests") << true << u"PATCH all"_s;
    QTest::newRow("do not tell") << false << u"PATCH none"_s;
}

void CalendarModelWritesTest::pendingEditAnsweredBothWays()
{
    QFETCH(bool, notify);
    QFETCH(QString, sent);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    test::await(model.applyEdit(event, {{u"location"_s, u"大会議室"_s}}, true));
    QVERIFY(model.pendingEdit());

    // A copy, because sending the answer clears the question in the model.
    const PendingEdit edit = *model.pendingEdit();
    test::await(model.sendEdit(edit.event, edit.body, notify));
    bed.settle();
    QVERIFY(!model.pendingEdit());
    QCOMPARE(stored(bed, event).value(u"location"_s).toString(), u"大会議室"_s);
    QCOMPARE(model.changeNotice(), u"「定例」を直しました"_s);
    QCOMPARE(model.selected()->event()->location, u"大会議室"_s);

    // The undo tells the guests exactly when the edit did.
    test::await(model.undo());
    bed.settle();
    QCOMPARE(sendUpdates(bed), (QStringList{sent, sent}));
    // The event had no place before, so the undo sends an empty string. Leaving the key out would
    // keep the new room, as a patch does not touch fields it does not name.
    QCOMPARE(patches(bed, event).last(), (QJsonObject{{u"location"_s, u""_s}}));
    QVERIFY(model.selected()->event()->location.value_or(QString()).isEmpty());
}

void CalendarModelWritesTest::declinedEditSendsNothing()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    test::await(model.applyEdit(event, {{u"location"_s, u"大会議室"_s}}, true));
    QVERIFY(model.pendingEdit());
    const PendingEdit edit = *model.pendingEdit();
    QSignalSpy cancelled(&model, &CalendarModel::editCancelled);

    // A question about another edit stays; the views still hear of it.
    PendingEdit other = edit;
    other.event.id = u"another"_s;
    model.cancelEdit(other);
    QVERIFY(model.pendingEdit());
    QCOMPARE(cancelled.size(), 1);

    model.cancelEdit(edit);
    QVERIFY(!model.pendingEdit());
    QCOMPARE(cancelled.size(), 2);
    // The signal carries the event, so that a view can tell which one to put back to its old
    // values.
    QCOMPARE(cancelled.last().first().value<CalendarEvent>().id, event.id);
    bed.settle();
    QVERIFY(sendUpdates(bed).isEmpty());
    QVERIFY(stored(bed, event).value(u"location"_s).toString().isEmpty());
}

// A further change of an event whose question is open joins it: one
// question, one request with all the fields, one undo step that puts them
// all back.
void CalendarModelWritesTest::furtherEditJoinsTheOpenQuestion()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    test::await(model.applyEdit(event, {{u"location"_s, u"大会議室"_s}}, true));
    QVERIFY(model.pendingEdit());
    // Created after the first question, so it counts just the changes that follow.
    QSignalSpy pending(&model, &CalendarModel::pendingEditChanged);

    const QJsonObject later{{u"start"_s, QJsonObject{{u"dateTime"_s, u"2026-12-09T14:00:00+09:00"_s}}},
                            {u"end"_s, QJsonObject{{u"dateTime"_s, u"2026-12-09T15:00:00+09:00"_s}}}};
    test::await(model.applyEdit(event, later, true));
    QCOMPARE(pending.count(), 1);
    // The bodies are merged key by key: the place from the first edit, the start and the end from
    // the second.
    QCOMPARE(model.pendingEdit()->body,
             (QJsonObject{{u"location"_s, u"大会議室"_s}, {u"start"_s, later[u"start"_s]}, {u"end"_s, later[u"end"_s]}}));
    // The same change once more asks nothing new; a newer place wins.
    test::await(model.applyEdit(event, later, true));
    QCOMPARE(pending.count(), 1);
    test::await(model.applyEdit(event, {{u"location"_s, u"小会議室"_s}}, true));
    QCOMPARE(pending.count(), 2);
    QCOMPARE(model.pendingEdit()->body.value(u"location"_s).toString(), u"小会議室"_s);
    // The newer place replaced the older one, so there are still three keys: place, start and end.
    QCOMPARE(model.pendingEdit()->body.size(), 3);
    bed.settle();
    QVERIFY(bed.google.calendar().writes().isEmpty());

    const PendingEdit edit = *model.pendingEdit();
    test::await(model.sendEdit(edit.event, edit.body, true));
    bed.settle();
    QVERIFY(!model.pendingEdit());
    QCOMPARE(sendUpdates(bed), QStringList{u"PATCH all"_s});
    // Compared as points in time, not as text. The edit writes 14:00 with the offset +09:00 while
    // the undo writes UTC, so the strings differ in form even where the time is right.
    const auto startAtGoogle = [&] {
        return QDateTime::fromString(stored(bed, event)[u"start"_s][u"dateTime"_s].toString(), Qt::ISODate);
    };
    QCOMPARE(stored(bed, event).value(u"location"_s).toString(), u"小会議室"_s);
    QCOMPARE(startAtGoogle(), at(wednesday, 14));
    // The merged question was sent as one request and leaves one step. The undo below returns to
    // the state before the first of the joined edits: no place, and 10:00.
    QCOMPARE(model.undoStack().size(), 1);

    test::await(model.undo());
    bed.settle();
    QCOMPARE(sendUpdates(bed), (QStringList{u"PATCH all"_s, u"PATCH all"_s}));
    QVERIFY(stored(bed, event).value(u"location"_s).toString().isEmpty());
    QCOMPARE(startAtGoogle(), at(wednesday, 10));
}

// A change that goes out without asking (the notes) while a question about
// the same event is open leaves the question open; its answer still sends.
void CalendarModelWritesTest::editSentWithoutAskingLeavesTheQuestionOpen()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    test::await(model.applyEdit(event, {{u"location"_s, u"大会議室"_s}}, true));

    // This is the same call that answers a question, so the model has to tell an unrelated edit of
    // the event from the answer and close the question only for the latter.
    test::await(model.sendEdit(event, {{u"description"_s, u"資料を読む"_s}}, false));
    bed.settle();
    QCOMPARE(stored(bed, event).value(u"description"_s).toString(), u"資料を読む"_s);
    QVERIFY(model.pendingEdit());
    QCOMPARE(model.pendingEdit()->body, (QJsonObject{{u"location"_s, u"大会議室"_s}}));

    // The pending edit still holds the event as it was before the notes were sent. That does no
    // harm, since the patch names just the place and leaves the new description alone.
    const PendingEdit edit = *model.pendingEdit();
    test::await(model.sendEdit(edit.event, edit.body, true));
    bed.settle();
    QVERIFY(!model.pendingEdit());
    QCOMPARE(sendUpdates(bed), (QStringList{u"PATCH none"_s, u"PATCH all"_s}));
    QCOMPARE(stored(bed, event).value(u"location"_s).toString(), u"大会議室"_s);
    QCOMPARE(stored(bed, event).value(u"description"_s).toString(), u"資料を読む"_s);
}

void CalendarModelWritesTest::failedInlineEditShowsAProblem()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    test::await(model.applyEdit(event, {{u"summary"_s, u"x"_s}}, true));
    bed.google.script(eventPath(event), {.status = 503, .method = "PATCH"_ba});

    // Awaited like a success: an inline edit has no editor that could show an exception, so the
    // failure ends up in problem().
    test::await(model.sendEdit(event, model.pendingEdit()->body, true));
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Google（127.0.0.1:"_s + QString::number(bed.google.port()) + u"）側で一時的な失敗がありました。少し待ってから読み直してください。"_s);
    // The question is closed although the request failed. With no step and no notice left behind,
    // the week goes on showing the old title.
    QVERIFY(!model.pendingEdit());
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!model.changeNotice());
    QVERIFY(isShown(model, u"定例"_s));
}

void CalendarModelWritesTest::undoGoesOnTopOfLaterChanges_data()
{
    // An edit, then a change made at Google after it (by a meeting, a move
    // or another device): the undo puts back what the edit replaced and
    // leaves the later change where it is.
    QTest::addColumn<QJsonObject>("edit");
    QTest::addColumn<QJsonObject>("later");
    QTest::addColumn<QJsonObject>("expected"); // at Google after the undo
    // The undo takes out of the text just what the edit put in. "議題" had become "議題\nPC"; with the
    // meeting's lines behind it, removing "\nPC" leaves "議題" followed by those lines. The place is
    // not a key of the edit, so the later one stays.
    QTest::newRow("notes, a meeting's lines added after")
        << QJsonObject{{u"description"_s, u"議題\nPC"_s}}
        << QJsonObject{{u"description"_s, u"議題\nPC\n\nミーティング ID：123 4567 8901"_s},
                       {u"location"_s, u"https://zoom.example/j/12345678901"_s}}
        << QJsonObject{{u"description"_s, u"議題\n\nミーティング ID：123 4567 8901"_s},
                       {u"location"_s, u"https://zoom.example/j/12345678901"_s}};
    // Different fields do not get in each other's way: the place goes back and the later title
    // stays.
    QTest::newRow("place, the title changed after")
        << QJsonObject{{u"location"_s, u"本社"_s}} << QJsonObject{{u"summary"_s, u"定例（延長）"_s}}
        << QJsonObject{{u"location"_s, u"会議室A"_s}, {u"summary"_s, u"定例（延長）"_s}};
    // The later change wrote the very value the edit had written, so the field still holds what
    // the edit left and the undo goes ahead. What counts is the value, not whether the event was
    // written again.
    QTest::newRow("title, the same title written again after")
        << QJsonObject{{u"summary"_s, u"週次"_s}} << QJsonObject{{u"summary"_s, u"週次"_s}}
        << QJsonObject{{u"summary"_s, u"定例"_s}, {u"location"_s, u"会議室A"_s}};
}

void CalendarModelWritesTest::undoGoesOnTopOfLaterChanges()
{
    QFETCH(QJsonObject, edit);
    QFETCH(QJsonObject, later);
    QFETCH(QJsonObject, expected);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             {{u"location"_s, u"会議室A"_s}, {u"description"_s, u"議題"_s}});
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = editedThenChangedAtGoogle(bed, edit, later);
    // The helper cannot stop this test when one of its own checks fails, so that is asked here
    // before going on.
    QVERIFY(!QTest::currentTestFailed());

    test::await(model.undo());
    bed.settle();
    QVERIFY2(!model.problem(), qPrintable(model.problem() ? model.problem()->message : QString()));
    const QJsonObject atGoogle = stored(bed, event);
    // Only the keys of the row are compared, as the stored event has further fields of its own.
    // All the expected values are strings.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QCOMPARE(atGoogle.value(it.key()).toString(), it->toString());
    // The times were not touched.
    QCOMPARE(shown(model, atGoogle.value(u"summary"_s).toString()).start, at(wednesday, 10));
    QVERIFY(model.undoStack().isEmpty());
}

void CalendarModelWritesTest::undoOfAFieldChangedSinceIsRefused()
{
    // The title edited, then changed again at Google: putting the old title
    // back would write the later change away. The undo is refused, the user
    // is told why, and nothing is sent.
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event
        = editedThenChangedAtGoogle(bed, {{u"summary"_s, u"週次"_s}}, {{u"summary"_s, u"月次"_s}});
    QVERIFY(!QTest::currentTestFailed());
    // The helper's edit has already sent a patch, so the undo is measured against this count and
    // not against zero.
    const qsizetype before = patches(bed, event).size();

    test::await(model.undo());
    bed.settle();
    QCOMPARE(patches(bed, event).size(), before);
    QCOMPARE(stored(bed, event).value(u"summary"_s).toString(), u"月次"_s);
    QVERIFY(model.problem());
    // It names the event and the field, and says that nothing went out.
    const QString said = model.problem()->message;
    QVERIFY2(said.contains(u"月次"_s) && said.contains(u"題名"_s), qPrintable(said));
    // A refused undo uses up its step too; it does not stay on the stack to be refused again and
    // block the steps below it.
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(isShown(model, u"月次"_s));
}

void CalendarModelWritesTest::deleteAndItsUndo()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"昼会"_s, at(wednesday, 12), at(wednesday, 13));
    addEvent(bed, ModelTestBed::Primary, u"夕会"_s, at(wednesday, 17), at(wednesday, 18));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"昼会"_s);
    model.setSelected(Selected(event));
    // The lists are checked before the deletion as well, so that the missing title afterwards is
    // known to be its doing.
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), (QStringList{u"昼会"_s, u"夕会"_s}));
    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), (QStringList{u"昼会"_s, u"夕会"_s}));
    // From here on, a request for events would mean that the deletion caused a reload.
    bed.google.clearRequests();

    test::await(model.deleteEvent(event, false));
    // Corrected here, without a reload.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"夕会"_s});
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"夕会"_s});
    QCOMPARE(ModelTestBed::titles(model.upcomingEvents()), QStringList{u"夕会"_s});
    QVERIFY(!model.selected());
    QCOMPARE(model.changeNotice(), u"「昼会」を削除しました"_s);
    QCOMPARE(sendUpdates(bed), QStringList{u"DELETE none"_s});
    QCOMPARE(bed.eventRequests().size(), 0);
    // Every cached week is gone: the next week, prefetched before, is asked again.
    model.move(1);
    bed.settle();
    QCOMPARE(bed.eventRequests(at(thisSunday().addDays(7))).size(), 2);
    // Back to the week of the event, because weekEvents() below covers the week being shown.
    model.move(-1);
    bed.settle();

    test::await(model.undo());
    bed.settle();
    // The undo revives the same event by its status alone instead of inserting a copy. Its id and
    // its other fields stay as they were.
    QCOMPARE(patches(bed, event), (QList<QJsonObject>{{{u"status"_s, u"confirmed"_s}}}));
    QCOMPARE(sendUpdates(bed).last(), u"PATCH none"_s);
    QCOMPARE(model.changeNotice(), u"元に戻しました（「昼会」を削除したのを）"_s);
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), (QStringList{u"昼会"_s, u"夕会"_s}));
}

void CalendarModelWritesTest::deleteSelected_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<bool>("withGuest");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("alone") << ModelTestBed::Primary << false << QStringList{u"DELETE none"_s};
    QTest::newRow("with a guest, asked") << ModelTestBed::Primary << true << QStringList{u"DELETE all"_s};
    // An event of a read-only calendar is neither deleted nor asked about; the empty list stands
    // for no request at all.
    QTest::newRow("read-only calendar") << ModelTestBed::Holidays << false << QStringList();
}

void CalendarModelWritesTest::deleteSelected()
{
    QFETCH(QString, calendar);
    QFETCH(bool, withGuest);
    QFETCH(QStringList, sent);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(withGuest));
    CalendarModel& model = bed.makeModel();
    CalendarEvent event = shown(model, u"定例"_s);
    // The stored event is in the primary calendar in each row. Only this copy is made to belong to
    // the row's calendar, and its id is rebuilt as calendar/event to match. For the primary rows
    // this changes nothing.
    event.calendarID = calendar;
    event.id = calendar + u'/' + event.googleEventID();
    model.setSelected(Selected(event));

    model.deleteSelected();
    if (withGuest) {
        // With guests the deletion stops at the question: confirmDelete() holds the event, and
        // nothing is written until deleteEvent() is called with the answer.
        QCOMPARE(model.confirmDelete()->id, event.id);
        bed.settle();
        QVERIFY(bed.google.calendar().writes().isEmpty());
        // The main window's answer: tell them.
        test::await(model.deleteEvent(*model.confirmDelete(), true));
        QVERIFY(!model.confirmDelete());
    }
    // The deletion runs detached: wait for its request where one is due
    // (a slow machine may take longer than one quiet moment of settle()).
    if (!sent.isEmpty())
        QVERIFY(waitUntil([&] { return sendUpdates(bed).size() == sent.size(); }));
    // Also gives a request that should not have been sent the time to arrive, which matters in the
    // read-only row, where there is nothing to wait for above.
    bed.settle();
    QVERIFY(!model.confirmDelete());
    QCOMPARE(sendUpdates(bed), sent);
    QCOMPARE(isShown(model, u"定例"_s), sent.isEmpty());
}

void CalendarModelWritesTest::thirtyFirstStepDropsTheOldest()
{
    ModelTestBed bed;
    // The start moves on by one minute per event, 10:01 to 10:31, so the order in the week is the
    // order of the numbers and the first one deleted is known to be "予定01".
    for (int i = 1; i <= 31; ++i)
        addEvent(bed, ModelTestBed::Primary, u"予定%1"_s.arg(i, 2, 10, QLatin1Char('0')), at(wednesday, 10, i),
                 at(wednesday, 11, i));
    CalendarModel& model = bed.makeModel();
    // A copy, because each deletion below takes an event out of the model's own list.
    const QList<CalendarEvent> events = model.weekEvents();
    QCOMPARE(events.size(), 31);
    for (const CalendarEvent& event : events)
        test::await(model.deleteEvent(event, false));
    // The stack holds 30 steps. The 31st deletion pushes out the one of "予定01", which can then no
    // longer be undone, and "予定02" becomes the oldest.
    QCOMPARE(model.undoStack().size(), 30);
    QCOMPARE(model.undoStack().first().label, u"「予定02」を削除しました"_s);
    QCOMPARE(model.undoStack().last().label, u"「予定31」を削除しました"_s);

    test::await(model.undo());
    bed.settle();
    // The undo takes the newest step: "予定31" comes back alone, and the other events stay deleted.
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"予定31"_s});
    QCOMPARE(model.undoStack().size(), 29);
}

// The class with Q_OBJECT is declared in this .cpp and not in a header, so the meta-object code
// has to be included below, after the class, or the test would not link.
TESSALY_TEST_MAIN(CalendarModelWritesTest)
#include "CalendarModelWritesTest.moc"
