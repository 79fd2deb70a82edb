// The event editor's form: what it shows for new and existing events, the
// meeting row, the guest warning, focus, and a draft replaced by another.

#include "week/EditorTestBed.h"

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Qt Test calls initTestCase once before the other slots, and runs a slot with a _data twin once
// for each of its rows. Each test builds its own bed and model, sets the draft and only then shows
// the editor, so tests share nothing but the forced appearance. Q_OBJECT in a .cpp file is why the
// generated .moc is included at the end.
class EventEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void newAndExistingEvents_data();
    void newAndExistingEvents();
    void titleHasFocusOnAppearing();
    void allDayHidesTheMeetingRowAndKeepsItsValue();
    void meetingRowFollowsZoomAndTheMeetingLink_data();
    void meetingRowFollowsZoomAndTheMeetingLink();
    void meetingWithoutAMeetingsModelIsReported();
    void guestWarning_data();
    void guestWarning();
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
    // Added before the model is made, so that the existing row can find it by title. The row for a
    // new event does not use it.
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
    // Only a new event lets the user choose a calendar. For an existing one this row is hidden, so
    // the picker's contents are checked in the other branch below.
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
    // Focus arrives through the event loop once the window is active, so the check retries instead
    // of looking once.
    QTRY_VERIFY(s.editor->titleField()->hasFocus());
}

void EventEditorTest::allDayHidesTheMeetingRowAndKeepsItsValue()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    TestMeetings meetings;
    // The model is given a pointer to a local object that is destroyed before the bed. The
    // setZoom(nullptr) at the end takes it back while both are still alive.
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
    // All-day only hides the row and leaves the request in the draft. That is why switching back
    // shows the notice again and not the add button.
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

// The rows amount to one rule: the meeting row shows when the draft has no link and either there
// is no meetings model or the one present is configured. Where meetingsModel is false, configured
// has no effect, because the object carrying it is not handed to the model.
void EventEditorTest::meetingRowFollowsZoomAndTheMeetingLink_data()
{
    QTest::addColumn<bool>("meetingsModel");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("hasLink");
    QTest::addColumn<bool>("shown");
    QTest::newRow("new event") << true << true << false << false << true;
    QTest::newRow("existing event without a link") << true << true << true << false << true;
    QTest::newRow("existing event with a link") << true << true << true << true << false;
    // Without a meetings model the row is offered; saving then says why no
    // meeting can be made.
    QTest::newRow("no meetings model") << false << true << false << false << true;
    QTest::newRow("no meetings model, existing event with a link") << false << true << true << true << false;
    // Zoom without a client id: nothing to offer.
    QTest::newRow("Zoom not configured") << true << false << false << false << false;
    QTest::newRow("Zoom not configured, existing event") << true << false << true << false << false;
}

void EventEditorTest::meetingRowFollowsZoomAndTheMeetingLink()
{
    QFETCH(bool, meetingsModel);
    QFETCH(bool, configured);
    QFETCH(bool, existing);
    QFETCH(bool, hasLink);
    QFETCH(bool, shown);
    ModelTestBed bed;
    // The event is there in each row, but only the existing rows edit it. Its link sits in the
    // location field, and that is enough to hide the meeting row.
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
             hasLink ? QJsonObject{{u"location"_s, u"https://us02web.zoom.us/j/11122223333"_s}} : QJsonObject());
    CalendarModel& model = bed.makeModel();
    TestMeetings meetings;
    meetings.configured = configured;
    if (meetingsModel)
        model.setZoom(&meetings);
    // The local bool named shown hides the helper function of the same name, hence the test:: in
    // the call below.
    if (existing)
        model.setDraft(EventDraft(test::shown(model, u"定例"_s)));
    else
        model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    QCOMPARE(s.editor->meetingRow()->isVisible(), shown);
    model.setZoom(nullptr);
}

// There is no setZoom call here, so the model has no meetings object. The form still accepts the
// request, and the failure appears only on saving.
void EventEditorTest::meetingWithoutAMeetingsModelIsReported()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 15), at(wednesday, 16));
    Shown s(model);
    EventEditor& editor = *s.editor;
    editor.titleField()->setText(u"顧客打ち合わせ"_s);
    editor.meetingRow()->addButton()->click();
    QVERIFY(editor.draft().addZoom);
    // Drops what was recorded so far, so that the empty list checked below speaks of the save
    // alone.
    bed.google.clearRequests();

    editor.saveButton()->click();
    QTRY_VERIFY(editor.failureLabel()->isVisible());
    QCOMPARE(editor.failureLabel()->text(),
             u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s);
    // Nothing was written and the editor keeps what was typed.
    bed.settle();
    QVERIFY(bed.google.requests().isEmpty());
    // With the draft still in the model and the button enabled, the user can save again after a
    // failure.
    QVERIFY(model.draft().has_value());
    QCOMPARE(editor.titleField()->text(), u"顧客打ち合わせ"_s);
    QVERIFY(editor.saveButton()->isEnabled());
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
    // The text is set in both rows; only its visibility depends on the guest.
    QCOMPARE(s.editor->guestWarning()->text(), u"参加者のいる予定です。保存すると、参加者に変更が知らされます。"_s);
}

// Covers two ways a draft can reach an open editor. The same one coming back must leave the typing
// alone, while a different one must replace everything, typed text included.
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

    // The form stays open and goes from new to existing, so the header, title, times and calendar
    // row all have to follow.
    model.setDraft(EventDraft(shown(model, u"定例"_s)));
    QCOMPARE(editor.headerText(), u"予定を直す"_s);
    QCOMPARE(editor.titleField()->text(), u"定例"_s);
    QCOMPARE(editor.draft().title, u"定例"_s);
    QCOMPARE(editor.whenPicker()->start(), at(wednesday, 10));
    QVERIFY(!editor.calendarRow()->isVisible());
}

TESSALY_TEST_MAIN(EventEditorTest)
#include "EventEditorTest.moc"
