// Events deleted on another device while the user has them open: what a
// reload does to the selection and the editor's draft, and writes of such an
// event (edit, drag, delete, undo), which Google answers with the event
// "cancelled", 410 or 404 and which must never count as done; a deletion of
// such an event did what was asked.

#include "google/GoogleError.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds moveWait{700};

const QString goneMessage = u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されています）。"
                            "変更は保存されていません。"_s;

// Makes "面談" on Wednesday through the model: an undo step that deletes it.
void createInterview(ModelTestBed& bed, CalendarModel& model)
{
    EventDraft created;
    created.calendarID = ModelTestBed::Primary;
    created.title = u"面談"_s;
    created.start = at(wednesday, 16);
    created.end = at(wednesday, 17);
    test::await(model.save(created));
    bed.settle();
}

} // namespace

// What the user does with an event that is gone at Google but still shown.
using GoneWrite = std::function<void(ModelTestBed&, CalendarModel&, const CalendarEvent&)>;
Q_DECLARE_METATYPE(GoneWrite)

class GoneEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reloadLetsAGoneSelectionGo();
    void viewHoldingAnEditKeepsTheSelection();
    void draftOfAGoneEventIsKeptAndNotSaved();
    void eventMovedAwayLocallyIsNotGone();
    void ownEditTakingItToAnotherWeekIsNotGone();
    void eventBackAtGoogleIsNoLongerGone();
    void writeOfAGoneEventFails_data();
    void writeOfAGoneEventFails();
    void deletingAnEventDeletedElsewhereSucceeds_data();
    void deletingAnEventDeletedElsewhereSucceeds();
    void goneEventIsNotWrittenAgain();
    void deletionAnswered404FailsAndTheEventStays();
};

void GoneEventsTest::reloadLetsAGoneSelectionGo()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    addEvent(bed, ModelTestBed::Primary, u"昼会"_s, at(wednesday, 12), at(wednesday, 13));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    deleteElsewhere(bed, event);
    QSignalSpy gone(&model, &CalendarModel::eventGone);

    bed.reload(true, true); // the refresh button
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"昼会"_s});
    QVERIFY(!model.selected());
    QVERIFY(model.isGone(event.id));
    QCOMPARE(gone.count(), 1);
    QVERIFY(writesTo(bed, event).isEmpty());
    QVERIFY(!model.problem());

    // Another event stays selected through a reload that still holds it.
    model.setSelected(Selected(shown(model, u"昼会"_s)));
    bed.reload(false, true);
    QVERIFY(model.selected());
    QCOMPARE(gone.count(), 1);
}

void GoneEventsTest::viewHoldingAnEditKeepsTheSelection()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    deleteElsewhere(bed, event);
    // A view with the user's unsent text of the event.
    QObject::connect(&model, &CalendarModel::eventGone, &model, [&](const QString& id) { model.holdGone(id); });

    bed.reload(false, true);
    QVERIFY(!isShown(model, u"定例"_s));
    QVERIFY(model.selected());
    QCOMPARE(model.selected()->event()->id, event.id);
    QVERIFY(model.isGone(event.id));

    // What the view might still send goes nowhere.
    test::await(model.sendEdit(event, {{u"summary"_s, u"定例（延期）"_s}}, false));
    bed.settle();
    QVERIFY(writesTo(bed, event).isEmpty());
    QCOMPARE(model.problem()->message, goneMessage);
    QVERIFY(model.undoStack().isEmpty());
}

void GoneEventsTest::draftOfAGoneEventIsKeptAndNotSaved()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    EventDraft draft(event);
    draft.title = u"定例（場所変更）"_s;
    model.setDraft(draft);
    deleteElsewhere(bed, event);

    bed.reload(false, true);
    QVERIFY(model.draft());
    QCOMPARE(model.draft()->title, u"定例（場所変更）"_s);
    QVERIFY(model.isGone(event.id));

    const auto error = test::awaitError<GoogleError>(model.save(*model.draft()));
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::EventGone);
    QCOMPARE(error->message(), goneMessage);
    bed.settle();
    QVERIFY(writesTo(bed, event).isEmpty());
    QVERIFY(model.draft());
    QVERIFY(model.undoStack().isEmpty());
}

void GoneEventsTest::eventMovedAwayLocallyIsNotGone()
{
    // Alt+Right on the last day of the week: the week follows the event,
    // whose move is still in its pause; the load of the next week does not
    // hold it yet at Google.
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday.addDays(3), 10), at(wednesday.addDays(3), 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    model.moveSelected(0, 1);
    bed.settle();
    QVERIFY(model.selected());
    QVERIFY(!model.isGone(event.id));
    bed.clock.advance(moveWait);
    bed.settle();
    QVERIFY(model.selected());
    QCOMPARE(model.selected()->event()->start, at(wednesday.addDays(4), 10));
    QVERIFY(!model.isGone(event.id));
}

void GoneEventsTest::ownEditTakingItToAnotherWeekIsNotGone()
{
    // The user changes the time to next week in the detail panel: the
    // reload after the edit no longer holds it, and no word of it being
    // gone is right.
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    QSignalSpy gone(&model, &CalendarModel::eventGone);
    CalendarEvent later = event;
    later.start = at(wednesday.addDays(7), 10);
    later.end = at(wednesday.addDays(7), 11);
    test::await(model.sendEdit(event, CalendarModel::snapshot(later, {u"start"_s, u"end"_s}), false));
    bed.settle();
    QVERIFY(!isShown(model, u"定例"_s));
    QCOMPARE(gone.count(), 0);
    QVERIFY(!model.isGone(event.id));
    bed.reload(false, true);
    QCOMPARE(gone.count(), 0);
    QVERIFY(!model.problem());
}

void GoneEventsTest::eventBackAtGoogleIsNoLongerGone()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    deleteElsewhere(bed, event);
    bed.reload(false, true);
    QVERIFY(model.isGone(event.id));

    // Restored on the other device.
    QVERIFY(bed.google.calendar().changeEvent(event.calendarID, event.googleEventID(),
                                              {{u"status"_s, u"confirmed"_s}}));
    bed.reload(false, true);
    QVERIFY(isShown(model, u"定例"_s));
    QVERIFY(!model.isGone(event.id));
    test::await(model.sendEdit(shown(model, u"定例"_s), {{u"location"_s, u"会議室B"_s}}, false));
    bed.settle();
    QCOMPARE(stored(bed, event).value(u"location"_s).toString(), u"会議室B"_s);
}

void GoneEventsTest::writeOfAGoneEventFails_data()
{
    // Each write is made while the week still shows the event: the user has
    // not reloaded since it was deleted elsewhere.
    QTest::addColumn<GoneWrite>("write");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("steps"); // undo steps left of the two

    QTest::newRow("title edited")
        << GoneWrite([](ModelTestBed&, CalendarModel& model, const CalendarEvent& event) {
               test::await(model.applyEdit(event, {{u"summary"_s, u"定例（延期）"_s}}, true));
           })
        << goneMessage << 2;
    QTest::newRow("notes edited")
        << GoneWrite([](ModelTestBed&, CalendarModel& model, const CalendarEvent& event) {
               test::await(model.sendEdit(event, {{u"description"_s, u"議題"_s}}, false));
           })
        << goneMessage << 2;
    QTest::newRow("dragged")
        << GoneWrite([](ModelTestBed& bed, CalendarModel& model, const CalendarEvent& event) {
               model.move(event, at(wednesday, 15));
               bed.clock.advance(moveWait);
           })
        << goneMessage << 2;
    QTest::newRow("edit undone")
        << GoneWrite([](ModelTestBed&, CalendarModel& model, const CalendarEvent&) { test::await(model.undo()); })
        << goneMessage << 1;
}

void GoneEventsTest::writeOfAGoneEventFails()
{
    QFETCH(GoneWrite, write);
    QFETCH(QString, message);
    QFETCH(int, steps);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();

    // An event made here, and an edit of the other: two undo steps.
    createInterview(bed, model);
    test::await(model.sendEdit(shown(model, u"定例"_s), {{u"location"_s, u"会議室A"_s}}, false));
    bed.settle();
    QCOMPARE(model.undoStack().size(), 2);
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    deleteElsewhere(bed, event);
    deleteElsewhere(bed, shown(model, u"面談"_s));
    model.setChangeNotice(std::nullopt);
    bed.google.clearRequests();

    write(bed, model, event);
    bed.settle();

    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, message);
    // Nothing says it was done, and nothing offers to take it back.
    QVERIFY(!model.changeNotice());
    QCOMPARE(int(model.undoStack().size()), steps);
    // Google still has it deleted; the week no longer shows it, nor the selection.
    QCOMPARE(stored(bed, event).value(u"status"_s).toString(), u"cancelled"_s);
    QVERIFY(!isShown(model, u"定例"_s));
    QVERIFY(!model.selected());
    QVERIFY(model.isGone(event.id));
}

void GoneEventsTest::deletingAnEventDeletedElsewhereSucceeds_data()
{
    QTest::addColumn<bool>("undoCreation"); // else deleted
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("steps"); // undo steps left
    QTest::newRow("deleted") << false << u"「面談」を削除しました"_s << 2;
    QTest::newRow("its creation undone") << true << u"元に戻しました（「面談」を作りました）"_s << 0;
}

void GoneEventsTest::deletingAnEventDeletedElsewhereSucceeds()
{
    // Google answers the deletion of an event deleted elsewhere 410: what
    // the user asked for holds, as with any deletion.
    QFETCH(bool, undoCreation);
    QFETCH(QString, notice);
    QFETCH(int, steps);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    createInterview(bed, model);
    QCOMPARE(model.undoStack().size(), 1);
    const CalendarEvent event = shown(model, u"面談"_s);
    if (!undoCreation)
        model.setSelected(Selected(event));
    deleteElsewhere(bed, event);
    model.setChangeNotice(std::nullopt);
    bed.google.clearRequests();

    if (undoCreation)
        test::await(model.undo());
    else
        test::await(model.deleteEvent(event, false));
    bed.settle();

    QVERIFY2(!model.problem(), qPrintable(model.problem() ? model.problem()->message : QString()));
    QCOMPARE(writesTo(bed, event), QStringList{u"DELETE"_s});
    QCOMPARE(model.changeNotice(), std::optional<QString>(notice));
    QCOMPARE(int(model.undoStack().size()), steps);
    QVERIFY(!isShown(model, u"面談"_s));
    QVERIFY(!model.selected());
    QCOMPARE(stored(bed, event).value(u"status"_s).toString(), u"cancelled"_s);
}

void GoneEventsTest::goneEventIsNotWrittenAgain()
{
    // A second try at a gone event sends nothing: drag, delete, notes.
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    deleteElsewhere(bed, event);
    test::await(model.sendEdit(event, {{u"description"_s, u"議題"_s}}, false));
    bed.settle();
    QVERIFY(model.isGone(event.id));
    bed.google.clearRequests();

    model.setProblem(std::nullopt);
    model.move(event, at(wednesday, 15));
    bed.clock.advance(moveWait);
    bed.settle();
    QCOMPARE(model.problem()->message, goneMessage);
    model.setProblem(std::nullopt);
    // Deleting it is what happened already: no failure, nothing sent.
    test::await(model.deleteEvent(event, false));
    QVERIFY(!model.problem());
    QSignalSpy failed(&model, &CalendarModel::editFailed);
    test::await(model.applyEdit(event, {{u"summary"_s, u"別件"_s}}, true));
    QCOMPARE(model.problem()->message, goneMessage);
    QCOMPARE(failed.count(), 1);
    bed.settle();
    QVERIFY(writesTo(bed, event).isEmpty());
    QVERIFY(model.undoStack().isEmpty());
}

void GoneEventsTest::deletionAnswered404FailsAndTheEventStays()
{
    // Google answers the DELETE 404 while a reload still lists the event:
    // the deletion failed with Google's answer, and the event stays.
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setSelected(Selected(event));
    bed.google.script(eventPath(event), {.status = 404, .method = "DELETE"});

    model.deleteSelected();
    QVERIFY(waitUntil([&] { return model.problem().has_value(); }));
    bed.settle();
    QCOMPARE(model.problem()->message,
             u"カレンダーが見つかりませんでした。Google カレンダーで、そのカレンダーが残っているか確かめてください。"_s);
    QCOMPARE(writesTo(bed, event), QStringList{u"DELETE"_s});
    QVERIFY(isShown(model, u"定例"_s));
    QVERIFY(model.selected() && model.selected()->event() && model.selected()->event()->id == event.id);
    QVERIFY(!model.isGone(event.id));
    QVERIFY(model.undoStack().isEmpty());
    QVERIFY(!model.changeNotice());

    bed.reload(true, true);
    QVERIFY(isShown(model, u"定例"_s));
    QVERIFY(!model.isGone(event.id));
}

TESSALY_TEST_MAIN(GoneEventsTest)
#include "GoneEventsTest.moc"
