// The event editor against the fake Google: what it shows for new and
// existing events, saving (once, also when Return is pressed again while
// the save runs), a failed save in red, a save that does nothing, and the
// three ways to cancel.

#include "app/OrbanaAppearance.h"
#include "app/OrbanaToolsDesign.h"
#include "app/SwitchToggle.h"
#include "app/WrapLabel.h"
#include "meetings/MeetingService.h"
#include "model/WriteHelpers.h"
#include "panels/IconButton.h"
#include "support/TestHome.h"
#include "week/EventEditor.h"
#include "week/MeetingRow.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Makes meetings without a network; the editor only needs one to exist.
class TestMeetings : public MeetingService {
public:
    QCoro::Task<ZoomMeeting> createMeeting(QString, QDateTime, QDateTime) override
    {
        co_return ZoomMeeting{99988887777, u"https://us02web.zoom.us/j/99988887777"_s, u"pass1"_s};
    }
};

// The editor in a shown window of the inspector's width.
class Shown {
public:
    explicit Shown(CalendarModel& model)
        : editor(new EventEditor(model, &window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor);
        window.resize(320, 900);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("editor window not active");
    }

    QWidget window;
    QPointer<EventEditor> editor;
};

// Text as an input method commits it (QTest::keyClicks takes ASCII only).
void commitText(QWidget* w, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

void type(QWidget* w, const QString& text)
{
    w->setFocus();
    commitText(w, text);
}

// Whether the widget draws pixels of about this colour (text in it).
bool drawsIn(QWidget* w, const QColor& colour)
{
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                && std::abs(c.blue() - colour.blue()) < 24)
                return true;
        }
    }
    return false;
}

int inserts(ModelTestBed& bed)
{
    int n = 0;
    for (const auto& w : bed.google.calendar().writes())
        n += w.method == "POST";
    return n;
}

std::optional<QJsonObject> storedTitled(ModelTestBed& bed, const QString& calendar, const QString& title)
{
    for (const QJsonObject& e : bed.google.calendar().events(calendar)) {
        if (e.value(u"summary"_s).toString() == title)
            return e;
    }
    return std::nullopt;
}

} // namespace

class EventEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void newAndExistingEvents_data();
    void newAndExistingEvents();
    void titleHasFocusOnAppearing();
    void allDayHidesTheMeetingRowAndKeepsItsValue();
    void meetingRowNeedsAMeetingsModelAndNoMeetingLink_data();
    void meetingRowNeedsAMeetingsModelAndNoMeetingLink();
    void guestWarning_data();
    void guestWarning();
    void savesANewTimedEvent();
    void savesANewAllDayEventInTheChosenCalendar();
    void timesPickedOnTheChipsAreSaved();
    void savesAnEditWithGuestsTellingThem();
    void returnWhileSavingSavesNothingMore();
    void failedSaveShowsRedTextAndKeepsTheWork();
    void saveThatDoesNothingEndsTheSavingState();
    void cancel_data();
    void cancel();
    void cancelWhileSavingLetsTheSaveFinish();
    void anotherDraftReplacesTheWorkingCopy();
};

void EventEditorTest::newAndExistingEvents_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("calendarPicker");
    QTest::addColumn<QString>("button");
    QTest::newRow("new") << false << u"新しい予定"_s << true << u"作る"_s;
    QTest::newRow("existing") << true << u"予定を直す"_s << false << u"保存"_s;
}

void EventEditorTest::newAndExistingEvents()
{
    QFETCH(bool, existing);
    QFETCH(QString, header);
    QFETCH(bool, calendarPicker);
    QFETCH(QString, button);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Team, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    if (existing)
        model.setDraft(EventDraft(shown(model, u"定例"_s)));
    else
        model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;

    QCOMPARE(editor.headerText(), header);
    QCOMPARE(editor.saveButton()->text(), button);
    QCOMPARE(editor.calendarRow()->isVisible(), calendarPicker);
    QCOMPARE(editor.closeButton()->help(), u"やめる（Esc）"_s);
    QCOMPARE(editor.titleField()->placeholderText(), u"題名"_s);
    QCOMPARE(editor.locationField()->placeholderText(), u"場所・URL"_s);
    QVERIFY(editor.notesField()->height() >= 110);
    QVERIFY(!editor.failureLabel()->isVisible());
    QVERIFY(!editor.progress()->isVisible());
    if (existing) {
        QCOMPARE(editor.titleField()->text(), u"定例"_s);
        QCOMPARE(editor.whenPicker()->start(), at(wednesday, 10));
        QCOMPARE(editor.whenPicker()->end(), at(wednesday, 11));
    } else {
        // The writable calendars, the primary one first, the draft's chosen.
        QCOMPARE(editor.calendarPicker()->count(), 2);
        QCOMPARE(editor.calendarPicker()->itemText(0), u"自分"_s);
        QCOMPARE(editor.calendarPicker()->itemText(1), u"チーム"_s);
        QCOMPARE(editor.calendarPicker()->currentData().toString(), ModelTestBed::Primary);
    }
}

void EventEditorTest::titleHasFocusOnAppearing()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    QTRY_VERIFY(s.editor->titleField()->hasFocus());
}

void EventEditorTest::allDayHidesTheMeetingRowAndKeepsItsValue()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    TestMeetings meetings;
    model.setZoom(&meetings);
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    MeetingRow* row = editor.meetingRow();

    QVERIFY(row->isVisible());
    QVERIFY(row->addButton()->isVisible());
    row->addButton()->click();
    QVERIFY(editor.draft().addZoom);
    QVERIFY(row->notice()->isVisible());
    QVERIFY(!row->addButton()->isVisible());

    editor.allDaySwitch()->click();
    QVERIFY(editor.draft().isAllDay);
    QVERIFY(!row->isVisible());
    QVERIFY(editor.whenPicker()->isAllDay());
    QVERIFY(editor.draft().addZoom);

    editor.allDaySwitch()->click();
    QVERIFY(!editor.draft().isAllDay);
    QVERIFY(row->isVisible());
    QVERIFY(row->notice()->isVisible());

    // "やめる" in the notice brings the button back and drops the request.
    row->dropButton()->click();
    QVERIFY(!editor.draft().addZoom);
    QVERIFY(row->addButton()->isVisible());
    model.setZoom(nullptr);
}

void EventEditorTest::meetingRowNeedsAMeetingsModelAndNoMeetingLink_data()
{
    QTest::addColumn<bool>("meetingsModel");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("hasLink");
    QTest::addColumn<bool>("shown");
    QTest::newRow("new event") << true << false << false << true;
    QTest::newRow("existing event without a link") << true << true << false << true;
    QTest::newRow("existing event with a link") << true << true << true << false;
    // Without a meetings model the meeting could not be made: not offered.
    QTest::newRow("no meetings model") << false << false << false << false;
}

void EventEditorTest::meetingRowNeedsAMeetingsModelAndNoMeetingLink()
{
    QFETCH(bool, meetingsModel);
    QFETCH(bool, existing);
    QFETCH(bool, hasLink);
    QFETCH(bool, shown);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             hasLink ? QJsonObject{{u"location"_s, u"https://us02web.zoom.us/j/11122223333"_s}} : QJsonObject());
    CalendarModel& model = bed.makeModel();
    TestMeetings meetings;
    if (meetingsModel)
        model.setZoom(&meetings);
    if (existing)
        model.setDraft(EventDraft(test::shown(model, u"定例"_s)));
    else
        model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    QCOMPARE(s.editor->meetingRow()->isVisible(), shown);
    model.setZoom(nullptr);
}

void EventEditorTest::guestWarning_data()
{
    QTest::addColumn<bool>("withGuest");
    QTest::newRow("only the user") << false;
    QTest::newRow("a guest") << true;
}

void EventEditorTest::guestWarning()
{
    QFETCH(bool, withGuest);
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(withGuest));
    CalendarModel& model = bed.makeModel();
    model.setDraft(EventDraft(shown(model, u"定例"_s)));
    Shown s(model);
    QCOMPARE(s.editor->guestWarning()->isVisible(), withGuest);
    QCOMPARE(s.editor->guestWarning()->text(), u"参加者のいる予定です。保存すると、参加者に変更が知らされます。"_s);
}

void EventEditorTest::savesANewTimedEvent()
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
    QVERIFY(editor.isSaving());
    QVERIFY(!editor.saveButton()->isEnabled());
    QVERIFY(editor.progress()->isVisible());

    QTRY_VERIFY(!model.draft());
    bed.settle();
    const auto stored = storedTitled(bed, ModelTestBed::Primary, u"企画会議"_s);
    QVERIFY(stored);
    QCOMPARE(stored->value(u"location"_s).toString(), u"第2会議室"_s);
    QCOMPARE(stored->value(u"description"_s).toString(), u"資料を持ってくる"_s);
    QCOMPARE(shown(model, u"企画会議"_s).start, at(wednesday, 15));
    QCOMPARE(shown(model, u"企画会議"_s).end, at(wednesday, 16));
    QCOMPARE(inserts(bed), 1);
    QCOMPARE(model.changeNotice(), u"「企画会議」を作りました"_s);
}

void EventEditorTest::savesANewAllDayEventInTheChosenCalendar()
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
    QCOMPARE(stored->value(u"end"_s).toObject().value(u"date"_s).toString(), u"2026-12-10"_s);
    QVERIFY(!storedTitled(bed, ModelTestBed::Primary, u"研修"_s));
}

void EventEditorTest::timesPickedOnTheChipsAreSaved()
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
    QTRY_VERIFY(startChip->field());
    commitText(startChip->field(), u"１３：３０"_s);
    QTest::keyClick(startChip->field(), Qt::Key_Return);
    QCOMPARE(editor.draft().start, at(wednesday, 13, 30));
    QCOMPARE(editor.draft().end, at(wednesday, 14, 30));
    // An end typed on the end chip.
    TimeChip* endChip = editor.whenPicker()->endTimeChip();
    QTest::mouseClick(endChip, Qt::LeftButton);
    QTRY_VERIFY(endChip->field());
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

void EventEditorTest::savesAnEditWithGuestsTellingThem()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    CalendarModel& model = bed.makeModel();
    const CalendarEvent event = shown(model, u"定例"_s);
    model.setDraft(EventDraft(event));
    Shown s(model);
    EventEditor& editor = *s.editor;

    editor.titleField()->selectAll();
    type(editor.titleField(), u"定例（延長）"_s);
    // Ctrl+Return is the save button's shortcut.
    QTest::keyClick(editor.titleField(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!model.draft());
    bed.settle();
    QCOMPARE(stored(bed, event).value(u"summary"_s).toString(), u"定例（延長）"_s);
    QCOMPARE(sendUpdates(bed), QStringList{u"PATCH all"_s});
    // The saved event is selected again.
    QVERIFY(model.selected());
}

void EventEditorTest::returnWhileSavingSavesNothingMore()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = 400ms, .method = "POST"_ba});

    type(editor.titleField(), u"企画会議"_s);
    editor.titleField()->setFocus();
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    QVERIFY(editor.isSaving());
    QTest::qWait(50);
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    QTest::keyClick(editor.titleField(), Qt::Key_Return, Qt::ControlModifier);
    editor.saveButton()->click();
    editor.save();

    QTRY_VERIFY(!model.draft());
    bed.settle();
    QCOMPARE(inserts(bed), 1);
    QCOMPARE(bed.google.calendar().events(ModelTestBed::Primary).size(), 1);
}

void EventEditorTest::failedSaveShowsRedTextAndKeepsTheWork()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    QSignalSpy saving(&*s.editor, &EventEditor::savingChanged);
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = 500, .method = "POST"_ba});

    type(editor.titleField(), u"企画会議"_s);
    type(editor.locationField(), u"第2会議室"_s);
    editor.saveButton()->click();
    QTRY_VERIFY(!editor.isSaving());

    const QString message = u"Google 側で一時的な失敗がありました。少し待ってから読み直してください。"_s;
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
    QVERIFY(!model.problem());

    // Editing keeps the message; the next save clears it as it starts.
    type(editor.titleField(), u"２"_s);
    QVERIFY(editor.failureLabel()->isVisible());
    editor.saveButton()->click();
    QVERIFY(!editor.failure());
    QVERIFY(!editor.failureLabel()->isVisible());
    QTRY_VERIFY(!model.draft());
    bed.settle();
    QVERIFY(storedTitled(bed, ModelTestBed::Primary, u"企画会議２"_s));
}

void EventEditorTest::saveThatDoesNothingEndsTheSavingState()
{
    // Without a Google configuration the model's save returns at once.
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    EventDraft draft;
    draft.calendarID = ModelTestBed::Primary;
    draft.start = at(wednesday, 15);
    draft.end = at(wednesday, 16);
    model.setDraft(draft);
    Shown s(model);
    EventEditor& editor = *s.editor;

    type(editor.titleField(), u"企画会議"_s);
    editor.saveButton()->click();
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

void EventEditorTest::cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the × button") << u"xmark"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("やめる") << u"button"_s;
}

void EventEditorTest::cancel()
{
    QFETCH(QString, how);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    type(editor.titleField(), u"企画会議"_s);
    const int requests = int(bed.google.requests().size());

    if (how == u"xmark"_s)
        QTest::mouseClick(editor.closeButton(), Qt::LeftButton);
    else if (how == u"esc"_s)
        QTest::keyClick(editor.titleField(), Qt::Key_Escape);
    else
        editor.cancelButton()->click();
    QVERIFY(!model.draft());
    QTest::qWait(100);
    QCOMPARE(bed.google.requests().size(), requests);
}

void EventEditorTest::cancelWhileSavingLetsTheSaveFinish()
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
    QTRY_VERIFY(storedTitled(bed, ModelTestBed::Primary, u"企画会議"_s));
    bed.settle();
    QCOMPARE(inserts(bed), 1);
}

void EventEditorTest::anotherDraftReplacesTheWorkingCopy()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    type(editor.titleField(), u"書きかけ"_s);

    // The same pass published again keeps what was typed.
    model.setDraft(model.draft());
    QCOMPARE(editor.draft().title, u"書きかけ"_s);

    model.setDraft(EventDraft(shown(model, u"定例"_s)));
    QCOMPARE(editor.headerText(), u"予定を直す"_s);
    QCOMPARE(editor.titleField()->text(), u"定例"_s);
    QCOMPARE(editor.draft().title, u"定例"_s);
    QCOMPARE(editor.whenPicker()->start(), at(wednesday, 10));
    QVERIFY(!editor.calendarRow()->isVisible());
}

TESSALY_TEST_MAIN(EventEditorTest)
#include "EventEditorTest.moc"
