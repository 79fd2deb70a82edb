// The writes of one event as the user makes them in the main window,
// against the fake Google and the fake Zoom: the notes, the title, the
// time by Alt and the arrows, a Zoom meeting added or issued anew, an own
// URL, and Ctrl+Z, one after the other and within each other's pauses.
// Each goes on from what Google has after the one before it; the week, the
// detail and the invitation show what Google has; nothing is sent twice and
// a click goes where it was made.

#include "app/ConfirmationDialogs.h"
#include "app/MainView.h"
#include "app/WritesWindow.h"
#include "design/ConfirmDialog.h"
#include "fakes/FakeZoom.h"
#include "github/GitHubModel.h"
#include "meetings/ZoomMeeting.h"
#include "meetings/ZoomModel.h"
#include "meetings/views/InviteMessageBox.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/MeetingSection.h"
#include "panels/RightPanel.h"
#include "panels/TitleField.h"
#include "support/FakeZoomSignedIn.h"
#include "support/MenuKeys.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "support/ZoomMeetingText.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds movePause{700};
const QString meetingTitle = u"定例"_s;
const QString otherTitle = u"昼会"_s;

// "定例" on Wednesday 10:00 to 11:00 with the given notes (and a guest, when
// asked for), "昼会" at noon; the fake Zoom signed in; the main window.
struct WritesScene : WritesWindow {
    QString id;

    explicit WritesScene(const QString& notes = {}, bool guests = false, const QString& location = {})
    {
        QJsonObject extra = attendees(guests);
        if (!notes.isEmpty())
            extra.insert(u"description"_s, notes);
        if (!location.isEmpty())
            extra.insert(u"location"_s, location);
        const QJsonObject added
            = addEvent(bed, ModelTestBed::Primary, meetingTitle, at(wednesday, 10), at(wednesday, 11), extra);
        id = ModelTestBed::Primary + u'/' + added.value(u"id"_s).toString();
        addEvent(bed, ModelTestBed::Primary, otherTitle, at(wednesday, 12), at(wednesday, 13));
        QVERIFY(signInToFakeZoom(zoomServer));
        openWindow();
    }
    ~WritesScene()
    {
        delete view;
        if (bed.model)
            bed.model->setZoom(nullptr);
    }

    CalendarModel& model() { return *bed.model; }
    CalendarEvent event() const { return byId(id); }
    CalendarEvent byId(const QString& eventId) const
    {
        for (const CalendarEvent& e : bed.model->weekEvents())
            if (e.id == eventId)
                return e;
        return {};
    }
    QJsonObject atGoogle() { return stored(bed, event()); }
    QString notesAtGoogle() { return atGoogle().value(u"description"_s).toString(); }
    QString placeAtGoogle() { return atGoogle().value(u"location"_s).toString(); }
    QList<QJsonObject> sent() { return patches(bed, event()); }

    HourArea* hours() const { return view->findChild<WeekGrid*>()->hourArea(); }
    DetailPanel* panel() const
    {
        auto* right = qobject_cast<RightPanel*>(view->rightPanel());
        return right ? qobject_cast<DetailPanel*>(right->detailPanel()) : nullptr;
    }
    EventDetail* detail() const { return panel() ? panel()->eventDetail() : nullptr; }
    MeetingSection* meeting() const { return detail()->meetingSection(); }
    QPlainTextEdit* notes() const { return detail()->notesField(); }
    QString selectedId() const
    {
        const auto& s = bed.model->selected();
        return s && s->event() ? s->event()->id : QString();
    }

    // A click on the event's block in Wednesday's column.
    void clickEvent(const QString& eventId)
    {
        const std::optional<QRectF> frame = hours()->blockFrame(3, eventId);
        QVERIFY(frame);
        QTest::mouseClick(hours(), Qt::LeftButton, {}, frame->center().toPoint());
    }
    void select()
    {
        clickEvent(id);
        QCOMPARE(selectedId(), id);
        QVERIFY(detail());
    }
    // A click into Friday's empty evening.
    void clickEmptySlot()
    {
        const QRectF column = hours()->columnRect(5);
        QTest::mouseClick(hours(), Qt::LeftButton, {},
                          QPointF(column.center().x(), column.top() + 20.5 * 52).toPoint());
    }
    QString otherId() const
    {
        for (const CalendarEvent& e : bed.model->weekEvents())
            if (e.title == otherTitle)
                return e.id;
        return {};
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key(key), modifiers);
    }

    // A click at the end of the notes, then `text` typed (as an input
    // method commits it); the notes keep the focus.
    void typeIntoNotes(const QString& text, bool atEnd = true)
    {
        QPlainTextEdit* field = notes();
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(field->hasFocus());
        if (atEnd) {
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        } else {
            QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_End);
        }
        commitText(field, text);
    }
    void typeIntoTitle(const QString& text) { commitAtEnd(detail()->titleField(), text); }

    // An entry of the "⋯" menu, picked with the keys.
    void pick(const QString& entry)
    {
        pickFromMenu(meeting()->menuButton(), meeting()->menu(), entry);
    }
    void clickAddZoom()
    {
        QPushButton* add = meeting()->addZoomButton();
        QVERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
    }

    // The event selected; to re-issue, it first gets a Zoom meeting.
    void selectForMeeting(bool reissue)
    {
        select();
        if (reissue) {
            clickAddZoom();
            settle();
        }
    }
    // "Zoom の URL を再発行する" from the menu, else "Zoom を足す".
    void makeMeeting(bool reissue)
    {
        if (reissue)
            pick(u"Zoom の URL を再発行する"_s);
        else
            clickAddZoom();
    }

    // Waits until the writes are over: nothing busy, nothing asked for a while.
    void settle()
    {
        QVERIFY(waitUntil([&] { return !detail() || !meeting()->busy(); }));
        bed.settle();
    }

    // The week, the detail's fields, the meeting block and the invitation
    // show what Google has.
    void showsWhatGoogleHas()
    {
        const QJsonObject google = atGoogle();
        const CalendarEvent shownEvent = event();
        QCOMPARE(shownEvent.title, google.value(u"summary"_s).toString());
        QCOMPARE(shownEvent.location.value_or(QString()), google.value(u"location"_s).toString());
        QCOMPARE(shownEvent.rawNotes.value_or(QString()), google.value(u"description"_s).toString());
        if (!detail())
            return;
        QCOMPARE(detail()->titleField()->text(), google.value(u"summary"_s).toString());
        QCOMPARE(detail()->locationField()->text(), google.value(u"location"_s).toString());
        QCOMPARE(notes()->toPlainText(), google.value(u"description"_s).toString());
        QCOMPARE(detail()->event().meetingURL, shownEvent.meetingURL);
        if (shownEvent.meetingURL) {
            QCOMPARE(meeting()->shownURL(), shownEvent.meetingURL->toString());
            QVERIFY2(meeting()->inviteBox()->text().contains(shownEvent.meetingURL->toString()),
                     qPrintable(meeting()->inviteBox()->text()));
        }
    }
};

// The rows of a test of a meeting made: by "Zoom を足す" on an event without
// one, or re-issued.
void addMeetingRows()
{
    QTest::addColumn<bool>("reissue");
    QTest::newRow("Zoom added") << false;
    QTest::newRow("re-issued") << true;
}

} // namespace

class EventWritesWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notesBeginningWithASpaceFollowTheMeeting();
    void notesEndingWithALineBreakAreSentOnce();
    void meetingWithinAMovesPauseIsShown_data();
    void meetingWithinAMovesPauseIsShown();
    void titleWithinAMovesPauseIsOneChange_data();
    void titleWithinAMovesPauseIsOneChange();
    void notesTypedWhileZoomIsSlowStay_data();
    void notesTypedWhileZoomIsSlowStay();
    void ownURLOverAnOwnURL_data();
    void ownURLOverAnOwnURL();
    void undoAfterNotesAndAMeetingKeepsTheMeeting();
};

void EventWritesWindowTest::notesBeginningWithASpaceFollowTheMeeting()
{
    WritesScene s;
    s.select();
    s.typeIntoNotes(u" 搬入"_s);
    s.clickAddZoom();
    s.settle();
    QCOMPARE(s.zoomServer.meetings().size(), 1);
    const FakeZoom::Meeting made = s.zoomServer.meetings().first();
    QCOMPARE(s.notesAtGoogle(), u" 搬入\n\n"_s + meetingTextOf(made));
    s.showsWhatGoogleHas();

    // "は午後" after "搬入", then the field is left.
    QPlainTextEdit* field = s.notes();
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_End);
    commitText(field, u"は午後"_s);
    QTest::mouseClick(s.detail()->titleField(), Qt::LeftButton);
    s.settle();
    QCOMPARE(s.notesAtGoogle(), u" 搬入は午後\n\n"_s + meetingTextOf(made));
    QCOMPARE(s.placeAtGoogle(), made.joinUrl);
    s.showsWhatGoogleHas();
    const QString invitation = s.meeting()->inviteBox()->text();
    QVERIFY2(invitation.contains(u"ミーティングID："_s + ZoomMeeting::spaced(made.id)), qPrintable(invitation));
    QVERIFY2(invitation.contains(u"パスコード："_s + made.password), qPrintable(invitation));
}

void EventWritesWindowTest::notesEndingWithALineBreakAreSentOnce()
{
    WritesScene s;
    s.select();
    s.typeIntoNotes(u"メモ"_s);
    QTest::keyClick(s.notes(), Qt::Key_Return);
    QTest::keyClick(s.notes(), Qt::Key_Tab);
    s.settle();
    QCOMPARE(s.sent(), (QList<QJsonObject>{{{u"description"_s, u"メモ\n"_s}}}));
    s.showsWhatGoogleHas();

    // A click on an empty slot closes the detail and sends nothing more.
    s.clickEmptySlot();
    s.settle();
    QVERIFY2(s.selectedId().isEmpty(), qPrintable(s.selectedId()));
    QCOMPARE(s.sent().size(), 1);

    // A click on another event selects it.
    s.select();
    s.clickEvent(s.otherId());
    s.settle();
    QCOMPARE(s.selectedId(), s.otherId());
    QCOMPARE(s.sent().size(), 1);
}

void EventWritesWindowTest::meetingWithinAMovesPauseIsShown_data()
{
    addMeetingRows();
}

void EventWritesWindowTest::meetingWithinAMovesPauseIsShown()
{
    QFETCH(bool, reissue);
    WritesScene s(u"議題"_s);
    s.selectForMeeting(reissue);
    const qsizetype before = s.sent().size();

    // Alt+Down, and the meeting before the move's pause is over.
    s.key(Qt::Key_Down, Qt::AltModifier);
    s.makeMeeting(reissue);
    QVERIFY(waitUntil([&] { return s.zoomServer.meetings().size() == (reissue ? 2 : 1); }));
    s.settle();
    // What the week and the detail show is Google's, also before the pause is over.
    s.showsWhatGoogleHas();
    s.bed.clock.advance(movePause);
    s.settle();
    QCOMPARE(s.sent().size(), before + 2);

    const FakeZoom::Meeting made = s.zoomServer.meetings().last();
    QCOMPARE(s.notesAtGoogle(), u"議題\n\n"_s + meetingTextOf(made));
    QCOMPARE(s.placeAtGoogle(), made.joinUrl);
    QCOMPARE(QDateTime::fromString(s.atGoogle().value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                                   Qt::ISODate),
             at(wednesday, 10, 15));
    QCOMPARE(s.event().start, at(wednesday, 10, 15));
    s.showsWhatGoogleHas();
    QCOMPARE(s.meeting()->joinButton()->text(), u"Zoom に参加する"_s);

    // The next notes edit goes on from the meeting.
    s.typeIntoNotes(u"。"_s);
    QTest::mouseClick(s.detail()->titleField(), Qt::LeftButton);
    s.settle();
    QCOMPARE(s.notesAtGoogle(), u"議題\n\n"_s + meetingTextOf(made) + u"。"_s);
    QCOMPARE(s.placeAtGoogle(), made.joinUrl);
    s.showsWhatGoogleHas();
}

void EventWritesWindowTest::titleWithinAMovesPauseIsOneChange_data()
{
    QTest::addColumn<bool>("guests");
    QTest::newRow("with a guest") << true;
    QTest::newRow("without guests") << false;
}

void EventWritesWindowTest::titleWithinAMovesPauseIsOneChange()
{
    QFETCH(bool, guests);
    WritesScene s(QString(), guests);
    auto* dialogs = s.view->findChild<ConfirmationDialogs*>();
    QVERIFY(dialogs);
    s.select();

    // Alt+Down, then "W" typed into the title and Return, within the pause.
    s.key(Qt::Key_Down, Qt::AltModifier);
    s.typeIntoTitle(u"W"_s);
    QTest::keyClick(s.detail()->titleField(), Qt::Key_Return);
    s.bed.settle();
    if (!guests) {
        // The title went out; the week and the detail show it while the
        // move still waits.
        QCOMPARE(s.sent(), (QList<QJsonObject>{{{u"summary"_s, meetingTitle + u"W"_s}}}));
        QCOMPARE(s.event().title, meetingTitle + u"W"_s);
        QCOMPARE(s.event().start, at(wednesday, 10, 15));
        QCOMPARE(s.detail()->titleField()->text(), meetingTitle + u"W"_s);
        // A click on another event selects it, and sends nothing again.
        s.clickEvent(s.otherId());
        s.bed.settle();
        QCOMPARE(s.selectedId(), s.otherId());
        QCOMPARE(s.sent().size(), 1);
        s.clickEvent(s.id);
    }
    s.bed.clock.advance(movePause);
    s.bed.settle();
    if (guests) {
        // One question for both.
        QVERIFY(dialogs->editDialog());
        QVERIFY(!dialogs->moveDialog());
        QVERIFY(s.sent().isEmpty());
        dialogs->editDialog()->button(u"知らせる"_s)->click();
        s.settle();
        QVERIFY(!dialogs->editDialog());
        QVERIFY(!dialogs->moveDialog());
        QCOMPARE(s.sent().size(), 1);
        const QJsonObject body = s.sent().first();
        QCOMPARE(body.value(u"summary"_s).toString(), meetingTitle + u"W"_s);
        QVERIFY(body.contains(u"start"_s) && body.contains(u"end"_s));
        QCOMPARE(sendUpdates(s.bed), QStringList{u"PATCH all"_s});
    } else {
        s.settle();
        QCOMPARE(s.sent().size(), 2);
    }
    QCOMPARE(s.atGoogle().value(u"summary"_s).toString(), meetingTitle + u"W"_s);
    QCOMPARE(s.event().start, at(wednesday, 10, 15));
    s.showsWhatGoogleHas();

    // A click on another event selects it: nothing is asked or sent again.
    const qsizetype sent = s.sent().size();
    s.clickEvent(s.otherId());
    s.settle();
    QCOMPARE(s.selectedId(), s.otherId());
    QVERIFY(!dialogs->editDialog());
    QCOMPARE(s.sent().size(), sent);
}

void EventWritesWindowTest::notesTypedWhileZoomIsSlowStay_data()
{
    addMeetingRows();
}

void EventWritesWindowTest::notesTypedWhileZoomIsSlowStay()
{
    QFETCH(bool, reissue);
    WritesScene s(u"議題"_s);
    s.selectForMeeting(reissue);
    // Zoom is slow to make the meeting; meanwhile a line goes into the notes.
    s.zoomServer.script(FakeZoom::MeetingsPath, {.hold = true});
    s.makeMeeting(reissue);
    QVERIFY(waitUntil([&] { return s.zoomServer.heldAnswers() == 1; }));
    s.typeIntoNotes(u"\n持ち物：名刺"_s);
    QTest::keyClick(s.notes(), Qt::Key_Tab);
    QVERIFY(waitUntil([&] { return s.notesAtGoogle().contains(u"持ち物：名刺"_s); }));
    s.bed.settle();
    s.zoomServer.releaseAnswers();
    s.settle();

    const FakeZoom::Meeting made = s.zoomServer.meetings().last();
    const QString notes = s.notesAtGoogle();
    QVERIFY2(notes.contains(u"持ち物：名刺"_s), qPrintable(notes));
    QVERIFY2(notes.contains(meetingTextOf(made)), qPrintable(notes));
    QCOMPARE(s.placeAtGoogle(), made.joinUrl);
    if (reissue)
        QVERIFY2(!notes.contains(s.zoomServer.meetings().first().joinUrl), qPrintable(notes));
    s.showsWhatGoogleHas();
    QVERIFY(!s.meeting()->failure());
}

void EventWritesWindowTest::ownURLOverAnOwnURL_data()
{
    QTest::addColumn<bool>("twice"); // an empty place, and two URLs put in one after the other
    QTest::newRow("over the place's own URL") << false;
    QTest::newRow("twice quickly") << true;
}

void EventWritesWindowTest::ownURLOverAnOwnURL()
{
    QFETCH(bool, twice);
    const QString first = u"https://meet.example.com/xyz"_s;
    const QString second = u"https://meet.example.com/new"_s;
    WritesScene s(QString(), false, twice ? QString() : first);
    s.select();
    const auto putIn = [&](const QString& url) {
        QTest::mouseClick(s.meeting()->otherURLButton(), Qt::LeftButton);
        QLineEdit* field = s.meeting()->urlField();
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, url);
        QTest::keyClick(field, Qt::Key_Return);
    };
    if (twice) {
        putIn(first);
        s.settle();
        QCOMPARE(s.placeAtGoogle(), first);
    }
    putIn(second);
    s.settle();
    // Never an empty change; the URL put in takes the place of the one before.
    for (const QJsonObject& body : s.sent())
        QVERIFY2(!body.isEmpty(), "an empty PATCH went out");
    QCOMPARE(s.sent().last(), (QJsonObject{{u"location"_s, second}}));
    QCOMPARE(s.placeAtGoogle(), second);
    QVERIFY2(!s.meeting()->failure(), qPrintable(s.meeting()->failure().value_or(QString())));
    s.showsWhatGoogleHas();
}

void EventWritesWindowTest::undoAfterNotesAndAMeetingKeepsTheMeeting()
{
    WritesScene s;
    s.select();
    s.typeIntoNotes(u"PC"_s);
    QTest::keyClick(s.notes(), Qt::Key_Tab);
    s.settle();
    QCOMPARE(s.notesAtGoogle(), u"PC"_s);
    s.clickAddZoom();
    s.settle();
    const FakeZoom::Meeting made = s.zoomServer.meetings().first();
    QCOMPARE(s.notesAtGoogle(), u"PC\n\n"_s + meetingTextOf(made));
    const qsizetype before = s.sent().size();

    // Ctrl+Z, with the focus out of the text fields.
    s.clickEvent(s.id);
    s.key(Qt::Key_Z, Qt::ControlModifier);
    s.settle();
    // The meeting written after the notes stays whole, place and notes alike.
    const QString notes = s.notesAtGoogle();
    QVERIFY2(notes.contains(meetingTextOf(made)), qPrintable(notes));
    QCOMPARE(s.placeAtGoogle(), made.joinUrl);
    for (const QJsonObject& body : s.sent().mid(before))
        QVERIFY2(body.value(u"description"_s).toString().contains(meetingTextOf(made)),
                 qPrintable(QJsonDocument(body).toJson()));
    if (s.sent().size() > before) {
        // Put back on top of the meeting: the notes typed before it went.
        QVERIFY2(!notes.contains(u"PC"_s), qPrintable(notes));
        QVERIFY(!s.model().problem());
    } else {
        // Or refused, saying why.
        QVERIFY(s.model().problem());
    }
    s.showsWhatGoogleHas();
}

TESSALY_TEST_MAIN(EventWritesWindowTest)
#include "EventWritesWindowTest.moc"
