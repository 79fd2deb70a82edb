// What the app writes into an event from the detail panel's meeting block
// (a Zoom meeting added, re-issued, an own URL put in its place), as the
// user meets it in the panel against the fake Google and the fake Zoom: the
// fields show what was written, the next edit of the notes goes on from
// there, and the notes and the invitation name one meeting. Also the
// question about telling the guests, as the changes sent before a meeting
// (or a time's pause ending) meet it: one question for all the changes of
// an event, each sent once, none lost.

#include "app/ConfirmationDialogs.h"
#include "design/ConfirmDialog.h"
#include "design/FocusWatch.h"
#include "fakes/FakeZoom.h"
#include "github/GitHubModel.h"
#include "meetings/ZoomModel.h"
#include "meetings/views/InviteMessageBox.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/MeetingSection.h"
#include "panels/RightPanel.h"
#include "panels/TitleField.h"
#include "platform/Pasteboard.h"
#include "support/AccessibleTree.h"
#include "support/FakeZoomSignedIn.h"
#include "support/MenuKeys.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "support/ZoomMeetingText.h"
#include "week/DayChip.h"
#include "week/MonthPicker.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString meetingTitle = u"定例"_s;
const QString ownURL = u"https://meet.example.com/xyz"_s;

// An event in the primary calendar with notes of the user's own (and a
// guest, when asked for); the fake
// Zoom signed in; the right panel with the detail panel, in an active window.
struct MeetingPanelWorld {
    ModelTestBed bed;
    FakeZoom zoomServer;
    CalendarModel* model = nullptr;
    std::unique_ptr<ZoomModel> zoom;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<RightPanel> right;
    DetailPanel* panel = nullptr;
    QString id;

    explicit MeetingPanelWorld(bool guests = false)
    {
        QJsonObject extra = attendees(guests);
        extra.insert(u"description"_s, u"議題：予算"_s);
        addEvent(bed, ModelTestBed::Primary, meetingTitle, at(wednesday, 10), at(wednesday, 11), extra);
        QVERIFY(signInToFakeZoom(zoomServer));
        model = &bed.makeModel();
        zoom = std::make_unique<ZoomModel>(bed.clock, 0);
        model->setZoom(zoom.get());
        github = std::make_unique<GitHubModel>(bed.clock);
        right = std::make_unique<RightPanel>(*model, *github);
        panel = new DetailPanel(*model, *github);
        right->setDetailPanel(panel);
        right->resize(RightPanel::panelWidth, 900);
        right->show();
        right->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(right.get()));
        id = shown(*model, meetingTitle).id;
        model->setSelected(Selected(event()));
    }
    ~MeetingPanelWorld()
    {
        right.reset();
        github.reset();
    }

    // The event as the model shows it now (also under a new title).
    CalendarEvent event() const
    {
        for (const CalendarEvent& e : model->weekEvents())
            if (e.id == id)
                return e;
        return {};
    }
    QJsonObject atGoogle() { return stored(bed, event()); }
    // The start of a timed event as Google holds it.
    QDateTime startAtGoogle()
    {
        return QDateTime::fromString(atGoogle().value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                                     Qt::ISODate);
    }
    EventDetail* detail() const { return panel->eventDetail(); }
    MeetingSection* meeting() const { return detail()->meetingSection(); }
    QPlainTextEdit* notes() const { return detail()->notesField(); }

    // Waits until `count` PATCHes of the event went out and what follows
    // them (the reload, the selection) is over.
    void waitForPatches(qsizetype count)
    {
        QVERIFY(waitUntil([&] { return patches(bed, event()).size() >= count; }));
        QVERIFY(waitUntil([&] { return !meeting()->busy(); }));
        bed.settle();
        QCOMPARE(patches(bed, event()).size(), count);
    }

    // "Zoom を足す", clicked.
    void startAddZoom()
    {
        QPushButton* add = meeting()->addZoomButton();
        QVERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
    }
    void addZoom()
    {
        const qsizetype before = patches(bed, event()).size();
        startAddZoom();
        waitForPatches(before + 1);
        QVERIFY(!meeting()->failure());
    }

    // An entry of the "⋯" menu, picked with the keys from the open menu.
    void pick(const QString& entry)
    {
        pickFromMenu(meeting()->menuButton(), meeting()->menu(), entry);
    }

    // "別の URL を入れる…" from the menu, the URL typed, Return.
    void startOwnURL(const QString& url)
    {
        pick(u"別の URL を入れる…"_s);
        QLineEdit* field = meeting()->urlField();
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, url);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void replaceWithOwnURL(const QString& url)
    {
        const qsizetype before = patches(bed, event()).size();
        startOwnURL(url);
        waitForPatches(before + 1);
        QVERIFY(!meeting()->failure());
    }

    // "Zoom の URL を再発行する" from the menu.
    void startReissue() { pick(u"Zoom の URL を再発行する"_s); }

    // A screen reader's press on "Zoom を足す", and on the menu's "Zoom の
    // URL を再発行する": the control acts, and the keyboard focus stays
    // where it was (in the field just typed into).
    void pressAddZoom()
    {
        QVERIFY(meeting()->addZoomButton()->isVisible());
        QVERIFY(doAccessibleAction(accessibleOf(meeting()->addZoomButton()), pressAction()));
    }
    void pressReissue()
    {
        QVERIFY(meeting()->menuButton()->isVisible());
        QAccessibleInterface* item = findAccessible(accessibleOf(meeting()->menu()), u"Zoom の URL を再発行する"_s);
        QVERIFY(item);
        QVERIFY(doAccessibleAction(item, pressAction()));
    }
    void reissue()
    {
        const qsizetype before = patches(bed, event()).size();
        startReissue();
        waitForPatches(before + 1);
        QVERIFY(!meeting()->failure());
    }

    // " memo" typed at the end of the first line of the notes; the notes
    // keep the focus.
    void typeMemo()
    {
        QPlainTextEdit* field = notes();
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, u" memo"_s);
    }

    // " 3F" typed at the end of the place; the place keeps the focus.
    void typeFloor()
    {
        QLineEdit* field = detail()->locationField();
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, u" 3F"_s);
    }

    // The place replaced by "3F 会議室", typed (the Japanese as an input
    // method commits it); the place keeps the focus.
    void typeRoom()
    {
        QLineEdit* field = detail()->locationField();
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, u"3F "_s);
        commitText(field, u"会議室"_s);
        QCOMPARE(field->text(), u"3F 会議室"_s);
    }

    // `text` typed at the end of the title (as an input method commits
    // Japanese); the title keeps the focus.
    void typeTitle(const QString& text) { commitAtEnd(detail()->titleField(), text); }

    // The sendUpdates value of each PATCH of the event, oldest first.
    QStringList notices()
    {
        QStringList out;
        for (const auto& write : bed.google.calendar().writes())
            if (write.method == "PATCH" && write.eventId == event().googleEventID())
                out.append(write.sendUpdates.value_or(u"-"_s));
        return out;
    }

    // A time typed on a time chip of the detail: the chip opened with
    // Space, the time typed, Return.
    void typeTime(TimeChip* chip, const QString& time)
    {
        FocusWatch::focusByKey(chip); // as Tab would: the ring shows, Space acts
        QTest::keyClick(chip, Qt::Key_Space);
        QVERIFY(chip->isOpen());
        QVERIFY(chip->field()->hasFocus());
        QTest::keyClicks(chip->field(), time);
        QTest::keyClick(chip->field(), Qt::Key_Return);
        QVERIFY(!chip->isOpen());
    }
    void typeStartTime(const QString& time) { typeTime(detail()->whenPicker()->startTimeChip(), time); }
    void typeEndTime(const QString& time) { typeTime(detail()->whenPicker()->endTimeChip(), time); }

    // The next day picked on the start day chip's month.
    void pickNextStartDay()
    {
        DayChip* chip = detail()->whenPicker()->startDayChip();
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->isOpen());
        MonthPicker* month = chip->monthPicker();
        QTest::mouseClick(month, Qt::LeftButton, {}, month->cellRect(chip->day().date().addDays(1)).center());
        QVERIFY(!chip->isOpen());
    }

    // The all-day switch turned on with the keys.
    void switchAllDay()
    {
        QAbstractButton* toggle = detail()->allDaySwitch();
        FocusWatch::focusByKey(toggle);
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
    }

    // A click at the end of the notes, text typed, and a click into the
    // title: the notes are left and go out.
    void appendToNotes(const QString& text)
    {
        const qsizetype before = patches(bed, event()).size();
        QPlainTextEdit* field = notes();
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::mouseClick(detail()->titleField(), Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        waitForPatches(before + 1);
    }
};

using MeetingStep = std::function<void(MeetingPanelWorld&)>;

// `text` with "{1}" and "{2}" replaced by the texts of the first and second
// meeting made, "{url1}" and "{url2}" by their join URLs.
QString withMeetings(QString text, const FakeZoom& zoom)
{
    for (qsizetype i = 0; i < zoom.meetings().size(); ++i) {
        const FakeZoom::Meeting& made = zoom.meetings().at(i);
        const QString n = QString::number(i + 1);
        text.replace(u"{"_s + n + u"}"_s, meetingTextOf(made)).replace(u"{url"_s + n + u"}"_s, made.joinUrl);
    }
    return text;
}

} // namespace

Q_DECLARE_METATYPE(MeetingStep)

class MeetingWritesPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere_data();
    void notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere();
    void reloadRefreshesAFocusedUntouchedField();
    void ownURLThenAMeetingNamesOneMeeting();
    void pastedURLWithASpaceBeforeIt();
    void meetingGoesOnFromWhatTheUserTyped_data();
    void meetingGoesOnFromWhatTheUserTyped();
    void meetingIsNamedWithTheTitleJustTyped();
    void eachFailureIsShown_data();
    void eachFailureIsShown();
    void questionAboutGuestsIsAnsweredFirst_data();
    void questionAboutGuestsIsAnsweredFirst();
    void meetingGoesOnFromTheTimeJustChanged_data();
    void meetingGoesOnFromTheTimeJustChanged();
    void failedTimeChangeMakesNoMeeting();
    void meetingWaitsForTheTimeOfAClosedEditor();
    void oneQuestionCoversTheChangesBeforeAMeeting_data();
    void oneQuestionCoversTheChangesBeforeAMeeting();
    void timeGoingOutWhileAskedJoinsTheQuestion_data();
    void timeGoingOutWhileAskedJoinsTheQuestion();
    void questionsAboutTwoEventsAreAskedInTurn();
    void declinedQuestionLeavesWhatItDidNotCover();
    void declinedQuestionShowsTheEventAsReloaded();
};

void MeetingWritesPanelTest::notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere_data()
{
    QTest::addColumn<MeetingStep>("step");
    // "{2}": the text of the meeting the step made, "{url2}" its join URL.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");

    QTest::newRow("own URL") << MeetingStep([](MeetingPanelWorld& w) { w.replaceWithOwnURL(ownURL); }) << ownURL
                             << u"議題：予算\n\n"_s + ownURL;
    QTest::newRow("re-issued") << MeetingStep([](MeetingPanelWorld& w) { w.reissue(); }) << u"{url2}"_s
                               << u"議題：予算\n\n{2}"_s;
    // A Zoom room of the user's own put in, then a new meeting in its place:
    // each write is shown, whichever field had the focus meanwhile.
    const QString ownZoom = u"https://us05web.zoom.us/j/1234567890"_s;
    QTest::newRow("own Zoom URL, then re-issued") << MeetingStep([ownZoom](MeetingPanelWorld& w) {
        w.replaceWithOwnURL(ownZoom);
        w.reissue();
    }) << u"{url2}"_s << u"議題：予算\n\n{url2}"_s;
}

void MeetingWritesPanelTest::notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere()
{
    QFETCH(MeetingStep, step);
    QFETCH(QString, location);
    QFETCH(QString, notes);

    MeetingPanelWorld w;
    w.addZoom();
    const FakeZoom::Meeting first = w.zoomServer.meetings().value(0);
    QCOMPARE(w.notes()->toPlainText(), u"議題：予算\n\n"_s + meetingTextOf(first));

    step(w);
    // The meeting the step made, if any.
    const auto expand = [&](QString text) {
        if (w.zoomServer.meetings().size() < 2)
            return text;
        const FakeZoom::Meeting second = w.zoomServer.meetings().at(1);
        return text.replace(u"{2}"_s, meetingTextOf(second)).replace(u"{url2}"_s, second.joinUrl);
    };
    const QString written = expand(notes);
    const QString place = expand(location);
    // The panel shows what was written.
    QCOMPARE(w.notes()->toPlainText(), w.atGoogle().value(u"description"_s).toString());
    QCOMPARE(w.detail()->locationField()->text(), w.atGoogle().value(u"location"_s).toString());
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), place);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), written);

    // The user's next edit of the notes goes on from there.
    w.appendToNotes(u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), written + u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), place);
    QCOMPARE(w.notes()->toPlainText(), written + u" memo"_s);
}

void MeetingWritesPanelTest::reloadRefreshesAFocusedUntouchedField()
{
    MeetingPanelWorld w;
    QPlainTextEdit* notes = w.notes();
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(notes->hasFocus());
    // Changed on another device, then the refresh button.
    QVERIFY(w.bed.google.calendar().changeEvent(ModelTestBed::Primary, w.event().googleEventID(),
                                                {{u"description"_s, u"議題：予算と日程"_s}}));
    w.bed.reload(true, true);
    QCOMPARE(notes->toPlainText(), u"議題：予算と日程"_s);
    QVERIFY(notes->hasFocus());

    w.appendToNotes(u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), u"議題：予算と日程 memo"_s);
}

void MeetingWritesPanelTest::ownURLThenAMeetingNamesOneMeeting()
{
    MeetingPanelWorld w;
    w.addZoom();
    w.replaceWithOwnURL(ownURL);
    w.addZoom();
    QCOMPARE(w.zoomServer.meetings().size(), 2);
    const FakeZoom::Meeting second = w.zoomServer.meetings().value(1);

    InviteMessageBox* invite = w.meeting()->inviteBox();
    QVERIFY(invite->isVisible());
    const QString text = invite->text();
    QVERIFY2(text.contains(u"参加URL："_s + second.joinUrl + u"\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"ミーティングID："_s + ZoomMeeting::spaced(second.id) + u"\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"パスコード："_s + second.password + u"\n"_s), qPrintable(text));

    // The notes: the user's own line, the own URL put in, the new meeting.
    const QString notes = w.atGoogle().value(u"description"_s).toString();
    QCOMPARE(notes, u"議題：予算\n\n"_s + ownURL + u"\n\n"_s + meetingTextOf(second));
    QCOMPARE(w.notes()->toPlainText(), notes);
}

void MeetingWritesPanelTest::pastedURLWithASpaceBeforeIt()
{
    MeetingPanelWorld w;
    QTest::mouseClick(w.meeting()->otherURLButton(), Qt::LeftButton);
    QLineEdit* field = w.meeting()->urlField();
    QVERIFY(field->hasFocus());
    Pasteboard::setText(u" "_s + ownURL + u" "_s);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), u" "_s + ownURL + u" "_s);

    QPushButton* accept = w.meeting()->acceptButton();
    QVERIFY(accept->isEnabled());
    QTest::mouseClick(accept, Qt::LeftButton);
    w.waitForPatches(1);
    QCOMPARE(patches(w.bed, w.event()).first(), (QJsonObject{{u"location"_s, ownURL}}));
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), ownURL);
    QCOMPARE(w.detail()->locationField()->text(), ownURL);
}

void MeetingWritesPanelTest::meetingGoesOnFromWhatTheUserTyped_data()
{
    QTest::addColumn<bool>("withMeeting");
    QTest::addColumn<MeetingStep>("type");
    QTest::addColumn<MeetingStep>("operation");
    QTest::addColumn<bool>("slowGoogle");
    QTest::addColumn<int>("made"); // Zoom meetings the operation makes
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("location");

    const MeetingStep memo = [](MeetingPanelWorld& w) { w.typeMemo(); };
    const MeetingStep floor = [](MeetingPanelWorld& w) { w.typeFloor(); };
    const MeetingStep add = [](MeetingPanelWorld& w) { w.startAddZoom(); };
    const MeetingStep own = [](MeetingPanelWorld& w) { w.startOwnURL(ownURL); };
    const MeetingStep reissue = [](MeetingPanelWorld& w) { w.startReissue(); };
    // Pressed by a screen reader, the field keeps the focus: only the
    // editor's own commit sends what was typed before the meeting starts.
    const MeetingStep pressAdd = [](MeetingPanelWorld& w) { w.pressAddZoom(); };
    const MeetingStep pressReissue = [](MeetingPanelWorld& w) { w.pressReissue(); };
    for (const bool slow : {false, true}) {
        const char* speed = slow ? ", the edit held at Google" : "";
        QTest::addRow("notes, Zoom added by a screen reader%s", speed)
            << false << memo << pressAdd << slow << 1 << u"議題：予算 memo\n\n{1}"_s << u"{url1}"_s;
        QTest::addRow("notes, re-issued by a screen reader%s", speed)
            << true << memo << pressReissue << slow << 1 << u"議題：予算 memo\n\n{2}"_s << u"{url2}"_s;
        QTest::addRow("place, re-issued by a screen reader%s", speed)
            << true << floor << pressReissue << slow << 1 << u"議題：予算\n\n{2}"_s << u"{url2} 3F"_s;
        QTest::addRow("notes, Zoom added%s", speed)
            << false << memo << add << slow << 1 << u"議題：予算 memo\n\n{1}"_s << u"{url1}"_s;
        QTest::addRow("notes, own URL%s", speed)
            << true << memo << own << slow << 0 << u"議題：予算 memo\n\n"_s + ownURL << ownURL;
        QTest::addRow("notes, re-issued%s", speed)
            << true << memo << reissue << slow << 1 << u"議題：予算 memo\n\n{2}"_s << u"{url2}"_s;
        QTest::addRow("place, own URL%s", speed)
            << true << floor << own << slow << 0 << u"議題：予算\n\n"_s + ownURL << ownURL + u" 3F"_s;
        QTest::addRow("place, re-issued%s", speed)
            << true << floor << reissue << slow << 1 << u"議題：予算\n\n{2}"_s << u"{url2} 3F"_s;
    }
}

// Text typed into the notes or the place, and right away a meeting
// operation: the field's edit goes out first and the meeting goes on from
// it, also when Google is slow to take the edit. Each goes out once.
void MeetingWritesPanelTest::meetingGoesOnFromWhatTheUserTyped()
{
    QFETCH(bool, withMeeting);
    QFETCH(MeetingStep, type);
    QFETCH(MeetingStep, operation);
    QFETCH(bool, slowGoogle);
    QFETCH(int, made);
    QFETCH(QString, notes);
    QFETCH(QString, location);

    MeetingPanelWorld w;
    if (withMeeting)
        w.addZoom();
    const qsizetype patchesBefore = patches(w.bed, w.event()).size();
    const qsizetype meetingsBefore = w.zoomServer.meetings().size();

    type(w);
    if (slowGoogle)
        w.bed.google.script(eventPath(w.event()), {.method = "PATCH", .hold = true});
    operation(w);
    if (slowGoogle) {
        QVERIFY(waitUntil([&] { return w.bed.google.heldAnswers() == 1; }));
        // Time for anything that does not wait for the edit to go out.
        waitUntil([&] { return !w.meeting()->busy(); }, std::chrono::milliseconds(1500));
        w.bed.google.releaseAnswers();
    }
    // The edit, then the meeting.
    w.waitForPatches(patchesBefore + 2);
    QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore + made);
    QVERIFY2(!w.meeting()->failure(), qPrintable(w.meeting()->failure().value_or(QString())));
    QVERIFY(!w.model->problem());

    const QJsonObject atGoogle = w.atGoogle();
    QCOMPARE(atGoogle.value(u"description"_s).toString(), withMeetings(notes, w.zoomServer));
    QCOMPARE(atGoogle.value(u"location"_s).toString(), withMeetings(location, w.zoomServer));
    // The panel shows what Google has.
    QCOMPARE(w.notes()->toPlainText(), atGoogle.value(u"description"_s).toString());
    QCOMPARE(w.detail()->locationField()->text(), atGoogle.value(u"location"_s).toString());
    QVERIFY(!w.detail()->unsavedShown());

    // Leaving the field now sends nothing more.
    QTest::mouseClick(w.detail()->titleField(), Qt::LeftButton);
    w.bed.settle();
    QCOMPARE(patches(w.bed, w.event()).size(), patchesBefore + 2);
}

void MeetingWritesPanelTest::meetingIsNamedWithTheTitleJustTyped()
{
    MeetingPanelWorld w;
    TitleField* title = w.detail()->titleField();
    QTest::mouseClick(title, Qt::LeftButton);
    QVERIFY(title->hasFocus());
    QTest::keyClick(title, Qt::Key_End);
    commitText(title, u"（予算）"_s);
    w.startAddZoom();
    w.waitForPatches(2);

    QCOMPARE(w.zoomServer.meetings().size(), 1);
    QCOMPARE(w.zoomServer.meetings().first().topic, u"定例（予算）"_s);
    const QJsonObject atGoogle = w.atGoogle();
    QCOMPARE(atGoogle.value(u"summary"_s).toString(), u"定例（予算）"_s);
    QCOMPARE(atGoogle.value(u"description"_s).toString(), withMeetings(u"議題：予算\n\n{1}"_s, w.zoomServer));
    QCOMPARE(title->text(), u"定例（予算）"_s);
}

void MeetingWritesPanelTest::eachFailureIsShown_data()
{
    // Which write fails: the notes' PATCH, Zoom's meeting, or the
    // meeting's PATCH.
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("meetings");

    // The meeting is not made on top of an edit Google did not take: the
    // notes keep what was typed, said unsaved, and the meeting can be asked
    // for again.
    QTest::newRow("notes") << u"notes"_s << u"議題：予算"_s << 0;
    QTest::newRow("Zoom") << u"Zoom"_s << u"議題：予算 memo"_s << 0;
    QTest::newRow("meeting's PATCH") << u"meeting"_s << u"議題：予算 memo"_s << 1;
}

void MeetingWritesPanelTest::eachFailureIsShown()
{
    QFETCH(QString, failing);
    QFETCH(QString, notes);
    QFETCH(int, meetings);

    MeetingPanelWorld w;
    const QString path = eventPath(w.event());
    if (failing == u"notes"_s) {
        w.bed.google.script(path, {.status = 500, .method = "PATCH"});
    } else if (failing == u"Zoom"_s) {
        w.zoomServer.script(FakeZoom::MeetingsPath, {.status = 500});
    } else {
        w.bed.google.script(path, {.method = "PATCH"});
        w.bed.google.script(path, {.status = 500, .method = "PATCH"});
    }
    w.typeMemo();
    w.startAddZoom();
    QVERIFY(waitUntil([&] { return w.meeting()->failure().has_value(); }));
    QVERIFY(waitUntil([&] { return !w.meeting()->busy(); }));
    w.bed.settle();

    QCOMPARE(w.zoomServer.meetings().size(), meetings);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), notes);
    QVERIFY(!w.detail()->failureShown().isEmpty());
    if (failing == u"notes"_s) {
        // The banner and the field say that the notes were not saved; the
        // field keeps them.
        QVERIFY(w.model->problem());
        QVERIFY(w.detail()->unsavedShown());
        QCOMPARE(w.notes()->toPlainText(), u"議題：予算 memo"_s);
        QCOMPARE(patches(w.bed, w.event()).size(), 1);
    } else {
        QVERIFY(!w.detail()->unsavedShown());
        QCOMPARE(w.notes()->toPlainText(), notes);
    }
}

void MeetingWritesPanelTest::questionAboutGuestsIsAnsweredFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("location");

    QTest::newRow("sent") << u"知らせない"_s << u"{url2} 3F"_s;
    QTest::newRow("declined") << u"やめる（変えない）"_s << u"{url2}"_s;
}

// A place typed for an event with guests asks whether to tell them; a new
// meeting asked for meanwhile waits for the answer and goes on from it.
void MeetingWritesPanelTest::questionAboutGuestsIsAnsweredFirst()
{
    QFETCH(QString, answer);
    QFETCH(QString, location);

    MeetingPanelWorld w(true);
    w.addZoom();
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    const qsizetype before = patches(w.bed, w.event()).size();

    w.typeFloor();
    w.startReissue();
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    w.bed.settle();
    QVERIFY(w.meeting()->busy());
    QCOMPARE(w.zoomServer.meetings().size(), 1);
    QCOMPARE(patches(w.bed, w.event()).size(), before);

    QPushButton* button = dialogs.editDialog()->button(answer);
    QVERIFY(button);
    button->click();
    w.waitForPatches(before + (answer == u"知らせない"_s ? 2 : 1));
    QVERIFY(!w.meeting()->failure());
    QCOMPARE(w.zoomServer.meetings().size(), 2);
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), withMeetings(location, w.zoomServer));
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), withMeetings(u"議題：予算\n\n{2}"_s, w.zoomServer));
    QCOMPARE(w.detail()->locationField()->text(), w.atGoogle().value(u"location"_s).toString());
}

void MeetingWritesPanelTest::meetingGoesOnFromTheTimeJustChanged_data()
{
    QTest::addColumn<MeetingStep>("change");
    QTest::addColumn<bool>("reissue"); // else "Zoom を足す" on an event without a meeting
    QTest::addColumn<bool>("slowGoogle");
    QTest::addColumn<bool>("guests");
    // What Google ends with, what Zoom is sent, what the invitation says.
    QTest::addColumn<QJsonObject>("start");
    QTest::addColumn<QJsonObject>("end");
    QTest::addColumn<QString>("zoomStart");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("when");

    const auto timed = [](int day, int hour, int minute = 0) {
        return QJsonObject{{u"dateTime"_s, QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toString(Qt::ISODate)}};
    };
    const auto allDay = [](const QString& day) { return QJsonObject{{u"date"_s, day}}; };
    const MeetingStep startTime = [](MeetingPanelWorld& w) { w.typeStartTime(u"1400"_s); };
    const MeetingStep endTime = [](MeetingPanelWorld& w) { w.typeEndTime(u"1230"_s); };
    const MeetingStep nextDay = [](MeetingPanelWorld& w) { w.pickNextStartDay(); };
    const MeetingStep wholeDay = [](MeetingPanelWorld& w) { w.switchAllDay(); };

    for (const bool reissue : {false, true}) {
        const char* op = reissue ? "re-issued" : "Zoom added";
        QTest::addRow("start time, %s", op) << startTime << reissue << false << false << timed(9, 14)
                                            << timed(9, 15) << u"2026-12-09T14:00:00"_s << 60
                                            << u"2026年12月9日(水) 14:00〜15:00"_s;
        QTest::addRow("end time, %s", op) << endTime << reissue << false << false << timed(9, 10)
                                          << timed(9, 12, 30) << u"2026-12-09T10:00:00"_s << 150
                                          << u"2026年12月9日(水) 10:00〜12:30"_s;
        QTest::addRow("start day, %s", op) << nextDay << reissue << false << false << timed(10, 10)
                                           << timed(10, 11) << u"2026-12-10T10:00:00"_s << 60
                                           << u"2026年12月10日(木) 10:00〜11:00"_s;
        QTest::addRow("all day, %s", op) << wholeDay << reissue << false << false << allDay(u"2026-12-09"_s)
                                         << allDay(u"2026-12-10"_s) << u"2026-12-09T00:00:00"_s << 1440
                                         << u"2026年12月9日(水)"_s;
        QTest::addRow("start time held at Google, %s", op)
            << startTime << reissue << true << false << timed(9, 14) << timed(9, 15) << u"2026-12-09T14:00:00"_s
            << 60 << u"2026年12月9日(水) 14:00〜15:00"_s;
        QTest::addRow("start time with guests, %s", op)
            << startTime << reissue << false << true << timed(9, 14) << timed(9, 15) << u"2026-12-09T14:00:00"_s
            << 60 << u"2026年12月9日(水) 14:00〜15:00"_s;
    }
}

// A time changed in the editor, and a meeting operation at once, within the
// pause after which the time goes out: the time goes out first and the
// meeting is made for it, also when Google is slow or the guests are asked
// about. Zoom and Google end with the same times; each goes out once.
void MeetingWritesPanelTest::meetingGoesOnFromTheTimeJustChanged()
{
    QFETCH(MeetingStep, change);
    QFETCH(bool, reissue);
    QFETCH(bool, slowGoogle);
    QFETCH(bool, guests);
    QFETCH(QJsonObject, start);
    QFETCH(QJsonObject, end);
    QFETCH(QString, zoomStart);
    QFETCH(int, duration);
    QFETCH(QString, when);

    MeetingPanelWorld w(guests);
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    if (reissue)
        w.addZoom();
    const qsizetype patchesBefore = patches(w.bed, w.event()).size();
    const qsizetype meetingsBefore = w.zoomServer.meetings().size();

    change(w);
    QVERIFY(w.detail()->timePending());
    if (slowGoogle)
        w.bed.google.script(eventPath(w.event()), {.method = "PATCH", .hold = true});
    if (reissue)
        w.startReissue();
    else
        w.startAddZoom();
    if (slowGoogle) {
        QVERIFY(waitUntil([&] { return w.bed.google.heldAnswers() == 1; }));
        // Time for a meeting made without waiting for the time.
        waitUntil([&] { return w.zoomServer.meetings().size() > meetingsBefore; }, std::chrono::milliseconds(1000));
        QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore);
        w.bed.google.releaseAnswers();
    }
    if (guests) {
        QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
        w.bed.settle();
        QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore);
        QPushButton* button = dialogs.editDialog()->button(u"知らせない"_s);
        QVERIFY(button);
        button->click();
    }
    // The time, then the meeting.
    w.waitForPatches(patchesBefore + 2);
    QVERIFY2(!w.meeting()->failure(), qPrintable(w.meeting()->failure().value_or(QString())));
    QVERIFY(!w.model->problem());
    QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore + 1);

    // The times went out on their own, and Google has them.
    const auto same = [](const QJsonObject& stored, const QJsonObject& expected) {
        if (expected.contains(u"date"_s))
            return stored.value(u"date"_s) == expected.value(u"date"_s);
        return QDateTime::fromString(stored.value(u"dateTime"_s).toString(), Qt::ISODate)
            == QDateTime::fromString(expected.value(u"dateTime"_s).toString(), Qt::ISODate);
    };
    const QJsonObject sent = patches(w.bed, w.event()).at(patchesBefore);
    QCOMPARE(sent.keys(), (QStringList{u"end"_s, u"start"_s}));
    QVERIFY(same(sent.value(u"start"_s).toObject(), start));
    QVERIFY(same(sent.value(u"end"_s).toObject(), end));
    const QJsonObject atGoogle = w.atGoogle();
    QVERIFY2(same(atGoogle.value(u"start"_s).toObject(), start),
             QJsonDocument(atGoogle.value(u"start"_s).toObject()).toJson().constData());
    QVERIFY2(same(atGoogle.value(u"end"_s).toObject(), end),
             QJsonDocument(atGoogle.value(u"end"_s).toObject()).toJson().constData());
    // The meeting is made for them.
    const FakeZoom::Meeting made = w.zoomServer.meetings().last();
    QCOMPARE(made.startTime, zoomStart);
    QCOMPARE(made.timezone, u"Asia/Tokyo"_s);
    QCOMPARE(made.duration, duration);
    QCOMPARE(atGoogle.value(u"location"_s).toString(), made.joinUrl);
    QCOMPARE(atGoogle.value(u"description"_s).toString(), u"議題：予算\n\n"_s + meetingTextOf(made));
    // The panel shows them, and the invitation names them.
    QCOMPARE(w.detail()->allDaySwitch()->isChecked(), w.event().isAllDay);
    if (w.event().isAllDay)
        QCOMPARE(w.detail()->whenPicker()->start().date(), w.event().start.toLocalTime().date());
    else
        QCOMPARE(w.detail()->whenPicker()->start(), w.event().start);
    QCOMPARE(w.event().start, made.start.toLocalTime());
    QVERIFY(!w.detail()->timePending());
    const QString invite = w.meeting()->inviteBox()->text();
    QVERIFY2(invite.contains(u"日時："_s + when + u"\n"_s), qPrintable(invite));
    QVERIFY2(invite.contains(u"参加URL："_s + made.joinUrl + u"\n"_s), qPrintable(invite));

    // The pause ending later sends nothing more.
    w.bed.clock.advance(std::chrono::milliseconds(2000));
    w.bed.settle();
    QCOMPARE(patches(w.bed, w.event()).size(), patchesBefore + 2);
    QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore + 1);
}

// Google refuses the time just changed: the meeting is not made for times
// the event does not have; the failure is shown.
void MeetingWritesPanelTest::failedTimeChangeMakesNoMeeting()
{
    MeetingPanelWorld w;
    w.bed.google.script(eventPath(w.event()), {.status = 500, .method = "PATCH"});
    w.typeStartTime(u"1400"_s);
    w.startAddZoom();
    QVERIFY(waitUntil([&] { return w.meeting()->failure().has_value(); }));
    QVERIFY(waitUntil([&] { return !w.meeting()->busy(); }));
    w.bed.clock.advance(std::chrono::milliseconds(2000));
    w.bed.settle();

    QVERIFY(w.zoomServer.meetings().isEmpty());
    QCOMPARE(patches(w.bed, w.event()).size(), 1);
    QVERIFY(w.model->problem());
    QVERIFY(!w.detail()->failureShown().isEmpty());
    const QJsonObject atGoogle = w.atGoogle();
    QCOMPARE(w.startAtGoogle(), QDateTime(wednesday, QTime(10, 0)));
    QVERIFY(!atGoogle.contains(u"location"_s));
    QCOMPARE(atGoogle.value(u"description"_s).toString(), u"議題：予算"_s);
}

// A time changed, the event closed and opened again within the pause, and
// "Zoom を足す": the meeting waits for the time to go out.
void MeetingWritesPanelTest::meetingWaitsForTheTimeOfAClosedEditor()
{
    MeetingPanelWorld w;
    w.typeStartTime(u"1400"_s);
    w.model->setSelected(std::nullopt);
    QVERIFY(!w.detail());
    w.model->setSelected(Selected(w.event()));
    QVERIFY(w.detail());
    QVERIFY(!w.detail()->timePending());
    w.startAddZoom();
    w.bed.settle();
    QVERIFY(w.zoomServer.meetings().isEmpty());
    QVERIFY(w.meeting()->busy());

    w.bed.clock.advance(std::chrono::milliseconds(800));
    w.waitForPatches(2);
    QVERIFY(!w.meeting()->failure());
    QCOMPARE(w.zoomServer.meetings().size(), 1);
    QCOMPARE(w.zoomServer.meetings().first().startTime, u"2026-12-09T14:00:00"_s);
    QCOMPARE(w.zoomServer.meetings().first().duration, 60);
    QCOMPARE(w.startAtGoogle(), QDateTime(wednesday, QTime(14, 0)));
    QCOMPARE(w.detail()->whenPicker()->start(), QDateTime(wednesday, QTime(14, 0)));
}

void MeetingWritesPanelTest::oneQuestionCoversTheChangesBeforeAMeeting_data()
{
    QTest::addColumn<MeetingStep>("changes");
    QTest::addColumn<bool>("reissue"); // else "Zoom を足す" on an event without a meeting
    QTest::addColumn<QString>("answer");
    // The keys of the one PATCH the answer sends (none when declined), and
    // whether it tells the guests.
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("notice");
    // What Google ends with ("{n}", "{urln}": the n-th meeting made).
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("startHour");

    const MeetingStep timeAndPlace = [](MeetingPanelWorld& w) {
        w.typeStartTime(u"1400"_s);
        w.typeRoom();
    };
    const MeetingStep timeAndTitle = [](MeetingPanelWorld& w) {
        w.typeStartTime(u"1400"_s);
        w.typeTitle(u"（予算）"_s);
    };
    const QStringList timePlace{u"end"_s, u"location"_s, u"start"_s};
    const QStringList timeTitle{u"end"_s, u"start"_s, u"summary"_s};

    QTest::newRow("time and place, Zoom added, not told")
        << timeAndPlace << false << u"知らせない"_s << timePlace << u"none"_s << meetingTitle << u"3F 会議室"_s
        << u"議題：予算\n\n{1}"_s << 14;
    QTest::newRow("time and place, Zoom added, told")
        << timeAndPlace << false << u"知らせる"_s << timePlace << u"all"_s << meetingTitle << u"3F 会議室"_s
        << u"議題：予算\n\n{1}"_s << 14;
    QTest::newRow("time and place, Zoom added, declined")
        << timeAndPlace << false << u"やめる（変えない）"_s << QStringList() << QString() << meetingTitle
        << u"{url1}"_s << u"議題：予算\n\n{1}"_s << 10;
    QTest::newRow("time and title, Zoom added, not told")
        << timeAndTitle << false << u"知らせない"_s << timeTitle << u"none"_s << u"定例（予算）"_s << u"{url1}"_s
        << u"議題：予算\n\n{1}"_s << 14;
    QTest::newRow("time and place, re-issued, told")
        << timeAndPlace << true << u"知らせる"_s << timePlace << u"all"_s << meetingTitle << u"3F 会議室"_s
        << u"議題：予算\n\n{2}"_s << 14;
    QTest::newRow("time and place, re-issued, declined")
        << timeAndPlace << true << u"やめる（変えない）"_s << QStringList() << QString() << meetingTitle
        << u"{url2}"_s << u"議題：予算\n\n{2}"_s << 10;
}

// An event with guests: its time changed and, within the time's pause, its
// place or title typed, then a meeting operation. Both changes go out in one
// PATCH after one question, whose answer holds for both; declined, neither
// goes out. The meeting is made for what Google then has, and the panel
// shows it.
void MeetingWritesPanelTest::oneQuestionCoversTheChangesBeforeAMeeting()
{
    QFETCH(MeetingStep, changes);
    QFETCH(bool, reissue);
    QFETCH(QString, answer);
    QFETCH(QStringList, asked);
    QFETCH(QString, notice);
    QFETCH(QString, title);
    QFETCH(QString, location);
    QFETCH(QString, notes);
    QFETCH(int, startHour);

    MeetingPanelWorld w(true);
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    if (reissue)
        w.addZoom();
    const qsizetype patchesBefore = patches(w.bed, w.event()).size();
    const qsizetype meetingsBefore = w.zoomServer.meetings().size();

    changes(w);
    QVERIFY(w.detail()->timePending());
    if (reissue)
        w.startReissue();
    else
        w.startAddZoom();
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    w.bed.settle();
    QVERIFY(dialogs.editDialog());
    QCOMPARE(patches(w.bed, w.event()).size(), patchesBefore);
    QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore);

    QPushButton* button = dialogs.editDialog()->button(answer);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    w.waitForPatches(patchesBefore + (asked.isEmpty() ? 1 : 2));
    QVERIFY2(!w.meeting()->failure(), qPrintable(w.meeting()->failure().value_or(QString())));
    QVERIFY(!w.model->problem());
    // No second question.
    QVERIFY(!dialogs.editDialog());
    QVERIFY(!w.model->pendingEdit());
    QCOMPARE(w.zoomServer.meetings().size(), meetingsBefore + 1);

    const QList<QJsonObject> sent = patches(w.bed, w.event()).mid(patchesBefore);
    if (!asked.isEmpty()) {
        QCOMPARE(sent.first().keys(), asked);
        QCOMPARE(w.notices().at(patchesBefore), notice);
    }
    const QJsonObject atGoogle = w.atGoogle();
    QCOMPARE(atGoogle.value(u"summary"_s).toString(), title);
    QCOMPARE(atGoogle.value(u"location"_s).toString(), withMeetings(location, w.zoomServer));
    QCOMPARE(atGoogle.value(u"description"_s).toString(), withMeetings(notes, w.zoomServer));
    const QDateTime start(wednesday, QTime(startHour, 0));
    QCOMPARE(w.startAtGoogle(), start);
    // The meeting is made for what Google has.
    const FakeZoom::Meeting made = w.zoomServer.meetings().last();
    QCOMPARE(made.topic, title);
    QCOMPARE(made.start.toLocalTime(), start);

    // The panel shows what Google has.
    QCOMPARE(w.detail()->titleField()->text(), title);
    QCOMPARE(w.detail()->locationField()->text(), atGoogle.value(u"location"_s).toString());
    QCOMPARE(w.notes()->toPlainText(), atGoogle.value(u"description"_s).toString());
    QCOMPARE(w.detail()->whenPicker()->start(), start);
    QVERIFY(!w.detail()->timePending());

    // Leaving the field and the end of the pause send and ask nothing more.
    QTest::mouseClick(w.notes()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    w.bed.clock.advance(std::chrono::milliseconds(2000));
    w.bed.settle();
    QCOMPARE(patches(w.bed, w.event()).size(), patchesBefore + sent.size());
    QVERIFY(!dialogs.editDialog());
}

void MeetingWritesPanelTest::timeGoingOutWhileAskedJoinsTheQuestion_data()
{
    QTest::addColumn<bool>("title"); // else the place
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notice"); // of the one PATCH; none when declined

    QTest::newRow("place, not told") << false << u"知らせない"_s << u"none"_s;
    QTest::newRow("place, told") << false << u"知らせる"_s << u"all"_s;
    QTest::newRow("place, declined") << false << u"やめる（変えない）"_s << QString();
    QTest::newRow("title, not told") << true << u"知らせない"_s << u"none"_s;
    QTest::newRow("title, declined") << true << u"やめる（変えない）"_s << QString();
}

// An event with guests: the time changed, and within its pause a place or
// title typed and sent with Return, which asks about the guests. The
// time's pause ends while the question is open: the time joins the
// question; the answer sends both at once, or neither.
void MeetingWritesPanelTest::timeGoingOutWhileAskedJoinsTheQuestion()
{
    QFETCH(bool, title);
    QFETCH(QString, answer);
    QFETCH(QString, notice);

    MeetingPanelWorld w(true);
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    w.typeStartTime(u"1400"_s);
    QWidget* field;
    if (title) {
        w.typeTitle(u"（予算）"_s);
        field = w.detail()->titleField();
    } else {
        w.typeRoom();
        field = w.detail()->locationField();
    }
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    QVERIFY(w.detail()->timePending());
    w.bed.clock.advance(std::chrono::milliseconds(800));
    w.bed.settle();
    QVERIFY(!w.detail()->timePending());
    QVERIFY(dialogs.editDialog());
    QVERIFY(patches(w.bed, w.event()).isEmpty());

    QPushButton* button = dialogs.editDialog()->button(answer);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    w.bed.settle();
    QVERIFY(!dialogs.editDialog());
    QVERIFY(!w.model->pendingEdit());

    const bool sent = !notice.isEmpty();
    const QString newTitle = sent && title ? u"定例（予算）"_s : meetingTitle;
    const QString newPlace = sent && !title ? u"3F 会議室"_s : QString();
    const QDateTime start(wednesday, QTime(sent ? 14 : 10, 0));
    if (sent) {
        QCOMPARE(patches(w.bed, w.event()).size(), 1);
        QCOMPARE(patches(w.bed, w.event()).first().keys(),
                 (QStringList{u"end"_s, title ? u"start"_s : u"location"_s, title ? u"summary"_s : u"start"_s}));
        QCOMPARE(w.notices(), QStringList{notice});
    } else {
        QVERIFY(patches(w.bed, w.event()).isEmpty());
    }
    const QJsonObject atGoogle = w.atGoogle();
    QCOMPARE(atGoogle.value(u"summary"_s).toString(), newTitle);
    QCOMPARE(atGoogle.value(u"location"_s).toString(), newPlace);
    QCOMPARE(w.startAtGoogle(), start);
    // The panel shows what Google has.
    QCOMPARE(w.detail()->titleField()->text(), newTitle);
    QCOMPARE(w.detail()->locationField()->text(), newPlace);
    QCOMPARE(w.detail()->whenPicker()->start(), start);

    // Leaving the field and closing the event send and ask nothing more.
    QTest::mouseClick(w.notes()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    w.model->setSelected(std::nullopt);
    w.bed.clock.advance(std::chrono::milliseconds(2000));
    w.bed.settle();
    QCOMPARE(patches(w.bed, w.event()).size(), sent ? 1 : 0);
    QVERIFY(!dialogs.editDialog());
}

// The time of one event with guests changed, and within its pause another
// event with guests opened and its title sent: the question about that
// title stays until it is answered; the time's question comes after it.
void MeetingWritesPanelTest::questionsAboutTwoEventsAreAskedInTurn()
{
    MeetingPanelWorld w(true);
    const CalendarEvent other = [&] {
        addEvent(w.bed, ModelTestBed::Primary, u"面談"_s, at(wednesday, 15), at(wednesday, 16), attendees(true));
        w.bed.reload(false, true);
        return shown(*w.model, u"面談"_s);
    }();
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    w.typeStartTime(u"1400"_s);
    w.model->setSelected(Selected(other));
    QCOMPARE(w.detail()->event().id, other.id);
    w.typeTitle(u"（一次）"_s);
    QTest::keyClick(w.detail()->titleField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    QCOMPARE(dialogs.editDialog()->message(), u"「面談」には参加者がいます。"_s);

    // The time's pause ends meanwhile: the open question stays.
    w.bed.clock.advance(std::chrono::milliseconds(800));
    w.bed.settle();
    QVERIFY(dialogs.editDialog());
    QCOMPARE(dialogs.editDialog()->message(), u"「面談」には参加者がいます。"_s);
    QTest::mouseClick(dialogs.editDialog()->button(u"知らせない"_s), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return patches(w.bed, other).size() == 1; }));

    // Then the time is asked about.
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    QCOMPARE(dialogs.editDialog()->message(), u"「定例」には参加者がいます。"_s);
    QTest::mouseClick(dialogs.editDialog()->button(u"知らせる"_s), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return patches(w.bed, w.event()).size() == 1; }));
    w.bed.settle();
    QVERIFY(!dialogs.editDialog());

    QCOMPARE(patches(w.bed, other), (QList<QJsonObject>{{{u"summary"_s, u"面談（一次）"_s}}}));
    QCOMPARE(stored(w.bed, other).value(u"summary"_s).toString(), u"面談（一次）"_s);
    QCOMPARE(patches(w.bed, w.event()).first().keys(), (QStringList{u"end"_s, u"start"_s}));
    QCOMPARE(w.startAtGoogle(), QDateTime(wednesday, QTime(14, 0)));
    QCOMPARE(w.notices(), QStringList{u"all"_s});
}

// An event with guests: the time changed, then a memo typed into the notes;
// the time's pause ends while the notes still have the focus, and the
// question about the time is declined. The time goes back to what Google
// has; the memo, not asked about, stays and goes out when the notes are
// left.
void MeetingWritesPanelTest::declinedQuestionLeavesWhatItDidNotCover()
{
    MeetingPanelWorld w(true);
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    w.typeStartTime(u"1400"_s);
    w.typeMemo();
    w.bed.clock.advance(std::chrono::milliseconds(800));
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    w.bed.settle();
    QVERIFY(patches(w.bed, w.event()).isEmpty());

    QTest::mouseClick(dialogs.editDialog()->button(u"やめる（変えない）"_s), Qt::LeftButton);
    w.bed.settle();
    QVERIFY(!dialogs.editDialog());
    QCOMPARE(w.detail()->whenPicker()->start(), QDateTime(wednesday, QTime(10, 0)));
    QCOMPARE(w.notes()->toPlainText(), u"議題：予算 memo"_s);

    // The window is active again (as the desktop makes it when the dialog
    // goes), the notes with the focus; then the notes are left.
    w.right->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.right.get()));
    QVERIFY(w.notes()->hasFocus());
    QTest::mouseClick(w.detail()->titleField(), Qt::LeftButton);
    w.bed.settle();
    QCOMPARE(patches(w.bed, w.event()), (QList<QJsonObject>{{{u"description"_s, u"議題：予算 memo"_s}}}));
    QCOMPARE(w.notices(), QStringList{u"none"_s});
    QVERIFY(!dialogs.editDialog());
    QCOMPARE(w.startAtGoogle(), QDateTime(wednesday, QTime(10, 0)));
}

// A place typed for an event with guests, sent with Return; while the
// question is open the notes change on another device and the week is
// read again. Declined: the panel shows the event as Google has it now.
void MeetingWritesPanelTest::declinedQuestionShowsTheEventAsReloaded()
{
    MeetingPanelWorld w(true);
    ConfirmationDialogs dialogs(*w.model, w.right.get());
    w.typeRoom();
    QTest::keyClick(w.detail()->locationField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return dialogs.editDialog() != nullptr; }));
    QVERIFY(w.bed.google.calendar().changeEvent(ModelTestBed::Primary, w.event().googleEventID(),
                                                {{u"description"_s, u"議題：予算と日程"_s}}));
    w.bed.reload(false, true);
    QCOMPARE(w.notes()->toPlainText(), u"議題：予算と日程"_s);
    QVERIFY(dialogs.editDialog());

    QTest::mouseClick(dialogs.editDialog()->button(u"やめる（変えない）"_s), Qt::LeftButton);
    w.bed.settle();
    QVERIFY(!dialogs.editDialog());
    QCOMPARE(w.detail()->locationField()->text(), QString());
    QCOMPARE(w.notes()->toPlainText(), u"議題：予算と日程"_s);
    QCOMPARE(w.model->selected()->event()->notes, u"議題：予算と日程"_s);

    w.right->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.right.get()));
    w.appendToNotes(u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), u"議題：予算と日程 memo"_s);
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), QString());
}

TESSALY_TEST_MAIN(MeetingWritesPanelTest)
#include "MeetingWritesPanelTest.moc"
