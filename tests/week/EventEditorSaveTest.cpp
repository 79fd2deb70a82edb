// Saving from the event editor against the fake Google: new and edited
// events, once only while a save runs, a failed save in red, a save that
// does nothing, and the three ways to cancel.

#include "week/EditorTestBed.h"
#include "design/DetailCopyButton.h"
#include "platform/Pasteboard.h"
#include "week/ReminderPicker.h"

#include <QMenu>
#include <QScrollArea>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Each test builds its own bed, model and shown editor, so nothing carries over between them. The
// draft has to be in the model before Shown is made. The model dropping its draft is the sign that
// a save has succeeded, and bed.settle() then lets the remaining traffic finish before the fake
// Google's store is examined.
class EventEditorSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The failure tests look for the red of OrbanaToolsDesign in the drawn label, so the
    // appearance must not depend on the machine's setting.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void savesANewTimedEvent();
    void failureThatAsksForTheDetailOffersItsButton();
    void savesANewAllDayEventInTheChosenCalendar();
    void reminderPickedInTheEditorIsSaved();
    void timesPickedOnTheChipsAreSaved();
    void savesAnEditWithGuestsTellingThem();
    void returnWhileSavingSavesNothingMore();
    void failedSaveShowsRedTextAndKeepsTheWork();
    void failedSaveComesIntoView();
    void saveThatDoesNothingEndsTheSavingState();
    void saveCutOffBySigningOutEndsTheSavingState();
    void cancel_data();
    void cancel();
    void cancelWhileSavingLetsTheSaveFinish();
};

void EventEditorSaveTest::savesANewTimedEvent()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;

    type(editor.titleField(), u"企画会議"_s);
    type(editor.locationField(), u"第2会議室"_s);
    type(editor.notesField(), u"資料を持ってくる"_s);
    editor.saveButton()->click();
    // Checked without waiting: the saving state has to begin within the click itself, before
    // control returns to the event loop, or a second click could slip in.
    QVERIFY(editor.isSaving());
    QVERIFY(!editor.saveButton()->isEnabled());
    QVERIFY(editor.progress()->isVisible());

    QTRY_VERIFY(!model.draft());
    bed.settle();
    // Looks at what the fake Google holds, while shown() further down looks at the model's own
    // copy. Both have to agree with what was typed.
    const auto stored = storedTitled(bed, ModelTestBed::Primary, u"企画会議"_s);
    QVERIFY(stored);
    QCOMPARE(stored->value(u"location"_s).toString(), u"第2会議室"_s);
    QCOMPARE(stored->value(u"description"_s).toString(), u"資料を持ってくる"_s);
    QCOMPARE(shown(model, u"企画会議"_s).start, at(wednesday, 15));
    QCOMPARE(shown(model, u"企画会議"_s).end, at(wednesday, 16));
    QCOMPARE(inserts(bed), 1);
    QCOMPARE(model.changeNotice(), u"「企画会議」を作りました"_s);
}

// No value in reminderMinutes means the calendar's usual reminders, while a list means the user's
// own choice. The test follows the change from one to the other, through the all-day switch and
// into the JSON that is stored.
void EventEditorSaveTest::reminderPickedInTheEditorIsSaved()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    ReminderPicker* picker = editor.reminderPicker();
    QVERIFY(picker->isVisible());
    // A new event starts on the calendar's usual reminders.
    QVERIFY(!editor.draft().reminderMinutes);

    QAction* thirty = nullptr;
    // The menu entry is found by its label, so a reworded label fails at the QVERIFY below and not
    // with a null pointer.
    for (QAction* action : picker->menu()->actions())
        if (action->text() == u"30分前"_s)
            thirty = action;
    QVERIFY(thirty);
    thirty->trigger();
    QCOMPARE(editor.draft().reminderMinutes, std::optional(QList<int>{30}));

    // All day hides the row and keeps the choice.
    editor.allDaySwitch()->click();
    QVERIFY(!picker->isVisible());
    editor.allDaySwitch()->click();
    QVERIFY(picker->isVisible());
    // The picker is asked directly, since being visible again does not prove that it still holds
    // the 30 minutes.
    QCOMPARE(picker->minutes(), std::optional(QList<int>{30}));

    type(editor.titleField(), u"歯医者"_s);
    editor.saveButton()->click();
    QTRY_VERIFY(!model.draft());
    bed.settle();
    const auto stored = storedTitled(bed, ModelTestBed::Primary, u"歯医者"_s);
    QVERIFY(stored);
    const QJsonObject reminders = stored->value(u"reminders"_s).toObject();
    // The fallback of true makes a missing key fail the test: useDefault has to be written out as
    // false for the override to count.
    QCOMPARE(reminders.value(u"useDefault"_s).toBool(true), false);
    const QJsonArray overrides = reminders.value(u"overrides"_s).toArray();
    QCOMPARE(overrides.size(), 1);
    QCOMPARE(overrides.at(0).toObject().value(u"minutes"_s).toInt(), 30);
}

// Covers three things at once: the all-day dates, a calendar other than the first, and saving with
// Return instead of the button.
void EventEditorSaveTest::savesANewAllDayEventInTheChosenCalendar()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;

    type(editor.titleField(), u"研修"_s);
    editor.allDaySwitch()->click();
    QComboBox* picker = editor.calendarPicker();
    picker->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the test sends it by hand. The draft's calendar is checked next, to make sure that index 1
    // really is the team calendar.
    Q_EMIT picker->activated(1);
    QCOMPARE(editor.draft().calendarID, ModelTestBed::Team);
    // Return in the title saves too.
    editor.titleField()->setFocus();
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    QTRY_VERIFY(!model.draft());
    bed.settle();

    const auto stored = storedTitled(bed, ModelTestBed::Team, u"研修"_s);
    QVERIFY(stored);
    QCOMPARE(stored->value(u"start"_s).toObject().value(u"date"_s).toString(), u"2026-12-09"_s);
    // The end date is exclusive in Google Calendar: one day on the 9th is stored as ending on the
    // 10th.
    QCOMPARE(stored->value(u"end"_s).toObject().value(u"date"_s).toString(), u"2026-12-10"_s);
    // The event must not turn up in the primary calendar as well.
    QVERIFY(!storedTitled(bed, ModelTestBed::Primary, u"研修"_s));
}

void EventEditorSaveTest::timesPickedOnTheChipsAreSaved()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    type(editor.titleField(), u"打ち合わせ"_s);

    // A start typed on the start chip keeps the hour's length.
    TimeChip* startChip = editor.whenPicker()->startTimeChip();
    QTest::mouseClick(startChip, Qt::LeftButton);
    // The chip has an edit field only after it is clicked, so the test waits for the field before
    // using the pointer.
    QTRY_VERIFY(startChip->field());
    // Full-width digits and colon, as a Japanese input method gives them, have to be understood as
    // 13:30.
    commitText(startChip->field(), u"１３：３０"_s);
    QTest::keyClick(startChip->field(), Qt::Key_Return);
    QCOMPARE(editor.draft().start, at(wednesday, 13, 30));
    // The end moves along with the start: 15:00–16:00 becomes 13:30–14:30.
    QCOMPARE(editor.draft().end, at(wednesday, 14, 30));
    // An end typed on the end chip.
    TimeChip* endChip = editor.whenPicker()->endTimeChip();
    QTest::mouseClick(endChip, Qt::LeftButton);
    QTRY_VERIFY(endChip->field());
    // Four digits without a colon are read as 14:15. This time only the end moves, so the length
    // shrinks from 60 to the 45 minutes in the note.
    commitText(endChip->field(), u"1415"_s);
    QTest::keyClick(endChip->field(), Qt::Key_Return);
    QCOMPARE(editor.draft().end, at(wednesday, 14, 15));
    QCOMPARE(endChip->note(), u"45分"_s);

    editor.saveButton()->click();
    QTRY_VERIFY(!model.draft());
    bed.settle();
    QCOMPARE(shown(model, u"打ち合わせ"_s).start, at(wednesday, 13, 30));
    QCOMPARE(shown(model, u"打ち合わせ"_s).end, at(wednesday, 14, 15));
}

void EventEditorSaveTest::savesAnEditWithGuestsTellingThem()
{
    ModelTestBed bed;
    // Added before the model is made, so that the event is there to be looked up and edited.
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    // A copy, because the event as it was before the edit is still needed after the save to find
    // its stored counterpart.
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setDraft(EventDraft(event));
    Shown s(model);
    EventEditor& editor = *s.editor;

    // With everything selected, the typed title replaces the old one instead of being added to it.
    editor.titleField()->selectAll();
    type(editor.titleField(), u"定例（延長）"_s);
    // Ctrl+Return is the save button's shortcut.
    QTest::keyClick(editor.titleField(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!model.draft());
    bed.settle();
    QCOMPARE(stored(bed, event).value(u"summary"_s).toString(), u"定例（延長）"_s);
    // The whole list is compared, so this proves both that the guests are told and that the edit
    // took a single write.
    QCOMPARE(sendUpdates(bed), QStringList{u"PATCH all"_s});
    // The saved event is selected again.
    QVERIFY(model.selected());
}

void EventEditorSaveTest::returnWhileSavingSavesNothingMore()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    // The delay keeps the first save open for 400 ms, long enough for all the further attempts
    // below to arrive while it runs.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = 400ms, .method = "POST"_ba});

    type(editor.titleField(), u"企画会議"_s);
    editor.titleField()->setFocus();
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    QVERIFY(editor.isSaving());
    QTest::qWait(50);
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    QTest::keyClick(editor.titleField(), Qt::Key_Return, Qt::ControlModifier);
    // The button is disabled by now, so this click does nothing by itself. The direct call to
    // save() after it passes by every widget, so save() has to refuse a second run on its own.
    editor.saveButton()->click();
    editor.save();

    QTRY_VERIFY(!model.draft());
    bed.settle();
    QCOMPARE(inserts(bed), 1);
    // Counts the stored events as well as the insert requests, so a duplicate would show on either
    // side.
    QCOMPARE(bed.google.calendar().events(ModelTestBed::Primary).size(), 1);
}

void EventEditorSaveTest::failedSaveShowsRedTextAndKeepsTheWork()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    QSignalSpy saving(&*s.editor, &EventEditor::savingChanged);
    // The scripted answer serves one request: the second save in this test goes through without
    // another script.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = 500, .method = "POST"_ba});

    type(editor.titleField(), u"企画会議"_s);
    type(editor.locationField(), u"第2会議室"_s);
    editor.saveButton()->click();
    // Waits for the saving state to end, not for the draft to go, because a failed save keeps the
    // draft.
    QTRY_VERIFY(!editor.isSaving());

    // The fake server's port is known only at run time, so the expected text has to be put
    // together here.
    const QString message = u"Google（127.0.0.1:"_s + QString::number(bed.google.port()) + u"）側で一時的な失敗がありました。少し待ってから読み直してください。"_s;
    QCOMPARE(editor.failure(), message);
    QVERIFY(editor.failureLabel()->isVisible());
    QCOMPARE(editor.failureLabel()->text(), message);
    QVERIFY(drawsIn(editor.failureLabel(), OrbanaToolsDesign::red()));
    QVERIFY(editor.saveButton()->isEnabled());
    QVERIFY(!editor.progress()->isVisible());
    // Everything typed stays, here and in the model's draft.
    QCOMPARE(editor.titleField()->text(), u"企画会議"_s);
    QCOMPARE(editor.draft().location, u"第2会議室"_s);
    QVERIFY(model.draft());
    // The failure belongs to the editor alone and must not be reported a second time as a problem
    // of the model.
    QVERIFY(!model.problem());

    // Editing keeps the message; the next save clears it as it starts.
    type(editor.titleField(), u"２"_s);
    QVERIFY(editor.failureLabel()->isVisible());
    editor.saveButton()->click();
    // Checked straight after the click, before any answer can have come: the old message goes when
    // the save starts, not when it succeeds.
    QVERIFY(!editor.failure());
    QVERIFY(!editor.failureLabel()->isVisible());
    QTRY_VERIFY(!model.draft());
    bed.settle();
    QVERIFY(storedTitled(bed, ModelTestBed::Primary, u"企画会議２"_s));
}

void EventEditorSaveTest::failureThatAsksForTheDetailOffersItsButton()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    QVERIFY(!editor.copyDetailButton()->isVisible());
    // A 400 gets a different message from the 500 used in the other failure tests: it points to
    // the copy button, which is why the button has to appear.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = 400, .method = "POST"_ba});
    type(editor.titleField(), u"企画会議"_s);
    editor.saveButton()->click();
    QTRY_VERIFY(!editor.isSaving());

    // The message asks for the button: it is there, and copies the detail.
    QCOMPARE(editor.failure(), u"Google（127.0.0.1:"_s + QString::number(bed.google.port()) + u"）から失敗が返りました（400）。「詳細をコピー」を押して、中身を送ってください。"_s);
    QTRY_VERIFY(editor.copyDetailButton()->isVisible());
    QCOMPARE(editor.copyDetailButton()->text(), u"詳細をコピー"_s);
    QVERIFY(editor.failureDetail() && !editor.failureDetail()->isEmpty());
    // Puts other text on the pasteboard first, so that a leftover from an earlier run cannot make
    // the comparison pass.
    Pasteboard::setText(u"something else"_s);
    QTest::mouseClick(editor.copyDetailButton(), Qt::LeftButton);
    QCOMPARE(Pasteboard::text(), *editor.failureDetail());

    // It goes with the failure.
    editor.saveButton()->click();
    QVERIFY(!editor.copyDetailButton()->isVisible());
    QTRY_VERIFY(!model.draft());
    bed.settle();
}

void EventEditorSaveTest::failedSaveComesIntoView()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    // A panel too short for the whole form: its end is below the fold,
    // while the buttons stand under it, in sight.
    s.window.resize(320, 420);
    EventEditor& editor = *s.editor;
    QScrollArea* scroll = editor.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QTest::qWait(20);
    // Translates the widget's rectangle into the viewport's coordinates and asks for all of it to
    // be inside. A widget that is cut off counts as out of view.
    const auto inView = [&](QWidget* w) {
        const QRect r(w->mapTo(scroll->viewport(), QPoint()), w->size());
        return scroll->viewport()->rect().contains(r);
    };
    // Proves that the form really is too long for the panel. Without this, the failure label might
    // be in view with no scrolling at all and the test would show nothing.
    QVERIFY(!inView(editor.notesField()));
    QVERIFY(editor.rect().contains(QRect(editor.saveButton()->mapTo(&editor, QPoint()), editor.saveButton()->size())));
    // The button's rectangle lying within the editor is not enough, since something could still
    // clip it, so the visible part is compared with the whole.
    QCOMPARE(editor.saveButton()->visibleRegion().boundingRect(), editor.saveButton()->rect());
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = 500, .method = "POST"_ba});

    // Return in the title saves; the failure is scrolled into view.
    type(editor.titleField(), u"企画会議"_s);
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    QTRY_VERIFY(editor.failure().has_value());
    QVERIFY(editor.failureLabel()->isVisible());
    // Retried, because the scrolling may come a moment after the label is shown.
    QTRY_VERIFY(inView(editor.failureLabel()));
    QVERIFY(drawsIn(editor.failureLabel(), OrbanaToolsDesign::red()));
    bed.settle();
}

void EventEditorSaveTest::saveThatDoesNothingEndsTheSavingState()
{
    // Without a Google configuration the model's save returns at once.
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    // The draft is filled in by hand with a calendar and times, so the title is the one thing left
    // to type before saving.
    EventDraft draft;
    draft.calendarID = ModelTestBed::Primary;
    draft.start = at(wednesday, 15);
    draft.end = at(wednesday, 16);
    model.setDraft(draft);
    Shown s(model);
    EventEditor& editor = *s.editor;

    type(editor.titleField(), u"企画会議"_s);
    editor.saveButton()->click();
    // This save ends with neither of the usual signs: the draft stays and no failure is set. The
    // editor must still leave the saving state, or the button would stay disabled for good.
    QTRY_VERIFY(!editor.isSaving());
    QVERIFY(editor.saveButton()->isEnabled());
    QVERIFY(!editor.progress()->isVisible());
    QVERIFY(!editor.failure());
    QVERIFY(model.draft());
    QCOMPARE(editor.titleField()->text(), u"企画会議"_s);
    // And it can be tried again.
    editor.saveButton()->click();
    QTRY_VERIFY(!editor.isSaving());
}

void EventEditorSaveTest::saveCutOffBySigningOutEndsTheSavingState()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    // Two seconds keep the request unanswered well past the sign-out, which comes after about 100
    // ms.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = 2000ms, .method = "POST"_ba});

    type(editor.titleField(), u"企画会議"_s);
    editor.saveButton()->click();
    QVERIFY(editor.isSaving());
    QTest::qWait(100);
    // Signing out ends the session's requests: nothing was saved, nothing
    // failed that the user could act on here.
    model.disconnect();
    QTRY_VERIFY(!editor.isSaving());
    QVERIFY(!editor.failure());
    // With the saving state over and no message shown, the form has to be usable again.
    QVERIFY(editor.saveButton()->isEnabled());
    bed.settle(); // the sign-out's token revocation
}

// The strings select the branch in cancel(): "xmark" clicks the close button, "esc" presses the
// key, and the remaining value falls through to the cancel button.
void EventEditorSaveTest::cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the × button") << u"xmark"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("やめる") << u"button"_s;
}

void EventEditorSaveTest::cancel()
{
    QFETCH(QString, how);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    type(editor.titleField(), u"企画会議"_s);
    // Counted after the editor is open and the title typed, so loading the calendar does not enter
    // into it. The same number at the end proves that cancelling sends nothing.
    const int requests = int(bed.google.requests().size());

    if (how == u"xmark"_s)
        QTest::mouseClick(editor.closeButton(), Qt::LeftButton);
    else if (how == u"esc"_s)
        QTest::keyClick(editor.titleField(), Qt::Key_Escape);
    else
        editor.cancelButton()->click();
    // No waiting here: the draft goes at once, without a question about the typed title.
    QVERIFY(!model.draft());
    bed.settle();
    QCOMPARE(bed.google.requests().size(), requests);
}

// Cancelling closes the editor but does not take back a request already on its way, so the event
// is still created, and exactly once.
void EventEditorSaveTest::cancelWhileSavingLetsTheSaveFinish()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = 300ms, .method = "POST"_ba});

    type(editor.titleField(), u"企画会議"_s);
    editor.saveButton()->click();
    QVERIFY(editor.isSaving());
    QTest::keyClick(editor.titleField(), Qt::Key_Escape);
    QVERIFY(!model.draft());
    // The draft is already gone, so it cannot signal the end of the save as in the other tests.
    // The test watches the fake Google's store instead.
    QTRY_VERIFY(storedTitled(bed, ModelTestBed::Primary, u"企画会議"_s));
    bed.settle();
    QCOMPARE(inserts(bed), 1);
}

TESSALY_TEST_MAIN(EventEditorSaveTest)
#include "EventEditorSaveTest.moc"
