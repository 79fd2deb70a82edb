// The detail panel against the fake Google: its heading and content for
// each kind of selection, a fresh editor per event, newer versions, closing
// by button and Escape; and the meeting block: links through the URL
// opener, one meeting operation at a time, failures, another URL.

#include "design/DetailCopyButton.h"
#include "design/IconButton.h"
#include "fakes/TestMeetings.h"
#include "github/GitHubModel.h"
#include "meetings/MeetingJoin.h"
#include "meetings/MeetingService.h"
#include "meetings/ZoomError.h"
#include "meetings/views/InviteMessageBox.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/IssueDetail.h"
#include "panels/MilestoneDetail.h"
#include "panels/MeetingSection.h"
#include "panels/TitleField.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"
#include "support/OpenedUrls.h"
#include "support/RecordingDesktop.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets headings_data use Selected as a column type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tessaly::Selected)

namespace {

const QString zoomURL = u"https://us02web.zoom.us/j/99988887777?pwd=new"_s;

// Makes meetings after a pause on the bed's clock, or fails as told.
class SlowMeetings : public MeetingService {
public:
    explicit SlowMeetings(Clock& clock) : m_clock(clock) {}

    // Looked at after the pause, so a test may set or clear it while a request is waiting.
    std::optional<ZoomError> failure;
    // Counted before the pause, so a second request shows here even while the first is still
    // waiting.
    int requests = 0;
    bool configured = true;

    bool isConfigured() const override { return configured; }

    // Stays suspended until the test moves the bed's clock on by 1000 ms. That lets a test look at
    // the buttons while a request runs, without real waiting.
    QCoro::Task<ZoomMeeting> createMeeting(QString, QDateTime, QDateTime) override
    {
        ++requests;
        co_await m_clock.sleep(1000ms, CancelFlag());
        if (failure)
            throw *failure;
        // The meeting number is the one in zoomURL, so the two parts of the answer agree.
        co_return ZoomMeeting{99988887777, zoomURL, u"pass1"_s};
    }

private:
    Clock& m_clock;
};

// Two events today in the team calendar; the panel on the model.
struct World {
    // Declared first because what follows depends on it: the model comes from the bed, and the
    // GitHub model uses the bed's clock.
    ModelTestBed bed;
    CalendarModel* model = nullptr;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<DetailPanel> panel;

    World()
    {
        // The first event has neither link nor place, so its meeting block offers to add a
        // meeting. The second has a Meet link and a place, so its block offers to join. The tests
        // pick one or the other for that reason.
        addEvent(bed, ModelTestBed::Team, u"設計レビュー"_s, at(wednesday, 13), at(wednesday, 14));
        addEvent(bed, ModelTestBed::Team, u"顧客打ち合わせ"_s, at(wednesday, 15), at(wednesday, 16),
                 {{u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s}, {u"location"_s, u"本社"_s}});
        model = &bed.makeModel();
        github = std::make_unique<GitHubModel>(bed.clock);
        panel = std::make_unique<DetailPanel>(*model, *github);
        panel->resize(320, 800);
        panel->show();
    }
    // The panel holds references to both models, so it goes first, while they still exist.
    ~World()
    {
        panel.reset();
        github.reset();
    }
    // Looks the event up by its present title. After a rename that reached the model, the new
    // title has to be used.
    CalendarEvent event(const QString& title) const { return shown(*model, title); }
    void select(const QString& title) { model->setSelected(Selected(event(title))); }
    // Call this only with an event selected, as there is no event editor otherwise. Ask again
    // after selecting another event: the section belongs to the editor, which is replaced.
    MeetingSection* meeting() const { return panel->eventDetail()->meetingSection(); }
};

// Only the due day varies, as that decides between the two issue headings. The issue is not in the
// GitHub model; the selection carries its own copy.
GitHubIssue panelIssue(std::optional<QString> due)
{
    GitHubIssue i;
    i.id = u"I_1"_s;
    i.repo = u"acme/widgets"_s;
    i.number = 42;
    i.title = u"ボタンが押せない"_s;
    i.due = std::move(due);
    return i;
}

GitHubMilestone panelMilestone()
{
    GitHubMilestone m;
    m.id = u"M_1"_s;
    m.repo = u"acme/widgets"_s;
    m.title = u"v1.0"_s;
    return m;
}

} // namespace

class DetailPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Takes the URL handler back after each test, even a failed one, so a recorder from one test
    // does not catch the links of the next.
    void cleanup() { UrlOpener::setHandlerForTesting({}); }
    void headings_data();
    void headings();
    void freshEditorPerEventAndNewerVersions();
    void timeEditAfterAMoveKeepsTheMove();
    void followsTheNewestVersionOfTheSelectedEvent();
    void disconnectForgetsTheSelectedEvent();
    void closeButtonAndEscape();
    void closingCommitsTheEditor();
    void titleWithTheFocusIsSentOnceAsThePanelCloses();
    void titleThatFailedAsThePanelClosedIsKept();
    void titleThatFailedWhileOpenIsSaidSo();
    void dueItemsShowTheirDetailViews();
    void joinGoesThroughTheOpener();
    void joinOpensOncePerPress();
    void zoomOfferedUnlessNotConfigured();
    void meetingFailureThatAsksForTheDetailOffersItsButton();
    void meetingButtonsWaitForTheRunningRequest();
    void busyUntilTheLastOperationEnds();
    void failedMeetingShowsItsMessageUntilTheNextOne();
    void anotherURL_data();
    void anotherURL();
};

void DetailPanelTest::headings_data()
{
    QTest::addColumn<Selected>("selected");
    QTest::addColumn<QString>("heading");
    CalendarEvent event;
    event.id = u"e"_s;
    QTest::newRow("event") << Selected(event) << u"予定"_s;
    QTest::newRow("issue with a due day") << Selected(Deadline(panelIssue(u"2026-12-10"_s))) << u"締め切り"_s;
    QTest::newRow("issue without one") << Selected(Deadline(panelIssue(std::nullopt))) << u"イシュー"_s;
    QTest::newRow("milestone") << Selected(Deadline(panelMilestone())) << u"マイルストーン"_s;
}

// headingFor needs no panel, so the rule is checked on the bare selections, without World.
void DetailPanelTest::headings()
{
    QFETCH(Selected, selected);
    QFETCH(QString, heading);
    QCOMPARE(DetailPanel::headingFor(selected), heading);
}

void DetailPanelTest::freshEditorPerEventAndNewerVersions()
{
    World w;
    QVERIFY(!w.panel->content());
    w.select(u"設計レビュー"_s);
    QCOMPARE(w.panel->heading(), u"予定"_s);
    // A QPointer turns null when its object is deleted, which is how the test sees the old editor
    // go.
    QPointer<EventDetail> first = w.panel->eventDetail();
    QVERIFY(first);
    QCOMPARE(first->titleField()->text(), u"設計レビュー"_s);
    first->titleField()->setText(u"打ちかけ"_s);

    // The same event again, newer: the same editor, the typed text kept.
    CalendarEvent newer = w.event(u"設計レビュー"_s);
    // A change to another field shows both halves of the rule: the editor takes over the newer
    // event but leaves the text being typed alone.
    newer.location = u"会議室B"_s;
    w.model->setSelected(Selected(newer));
    QCOMPARE(w.panel->eventDetail(), first.data());
    QCOMPARE(first->event().location, std::optional<QString>(u"会議室B"_s));

    // Another event: a fresh editor with that event's copies.
    w.select(u"顧客打ち合わせ"_s);
    // Checked right after the selection without waiting, so the old editor has to be gone by the
    // time select() returns.
    QVERIFY(!first);
    QVERIFY(w.panel->eventDetail());
    QCOMPARE(w.panel->eventDetail()->titleField()->text(), u"顧客打ち合わせ"_s);
    // The new editor's own copies must come from its event, not from the one edited before.
    QCOMPARE(w.panel->eventDetail()->copies().location, u"本社"_s);
}

void DetailPanelTest::timeEditAfterAMoveKeepsTheMove()
{
    World w;
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    EventDetail* detail = w.panel->eventDetail();

    // Dragged in the week from 13:00 to 15:00: the editor shows it at once.
    w.model->move(event, at(wednesday, 15));
    QCOMPARE(w.panel->eventDetail(), detail);
    // Read before the clock moves, so the editor must follow the move itself and not the answer
    // from Google.
    QCOMPARE(detail->whenPicker()->start(), at(wednesday, 15));
    // The move is sent only after a pause on the bed's clock, so without this step no PATCH would
    // come.
    w.bed.clock.advance(std::chrono::milliseconds(700));
    QVERIFY(waitUntil([&] { return patches(w.bed, event).size() == 1; }));
    // Lets the first write finish, so that the next edit starts from a settled event and its PATCH
    // can be counted by itself.
    w.bed.settle();

    // A later change of the end keeps the moved start.
    Q_EMIT detail->whenPicker()->endTimeChip()->picked(at(wednesday, 17));
    // A change in the picker is held back for a pause as well before it goes out.
    w.bed.clock.advance(800ms);
    QVERIFY(waitUntil([&] { return patches(w.bed, event).size() == 2; }));
    w.bed.settle();
    // The PATCH carries both ends. 06:00 UTC is 15:00 in Tokyo, the moved start, and 08:00 is the
    // picked 17:00. An editor still holding the old start would send 04:00 and undo the move.
    const QJsonObject edit = patches(w.bed, event).last();
    QCOMPARE(edit[u"start"_s][u"dateTime"_s].toString(), u"2026-12-09T06:00:00Z"_s);
    QCOMPARE(edit[u"end"_s][u"dateTime"_s].toString(), u"2026-12-09T08:00:00Z"_s);

    // Closing sends nothing more.
    QTest::mouseClick(w.panel->closeButton(), Qt::LeftButton);
    w.bed.settle();
    // Closing commits the editor, but its times are already saved, so there must be no third
    // PATCH.
    QCOMPARE(patches(w.bed, event).size(), 2);
}

void DetailPanelTest::followsTheNewestVersionOfTheSelectedEvent()
{
    World w;
    // Kept for its ids, which do not change when the event moves. They address the change in the
    // fake and the PATCH count at the end.
    const CalendarEvent before = w.event(u"顧客打ち合わせ"_s);
    w.select(u"顧客打ち合わせ"_s);
    QPointer<EventDetail> detail = w.panel->eventDetail();
    QVERIFY(detail);
    QCOMPARE(detail->whenPicker()->start(), at(wednesday, 15));
    // The invitation is checked before the change as well, so that the later check proves it was
    // built again.
    QVERIFY(w.meeting()->inviteBox()->text().contains(u"15:00〜16:00"_s));

    // Moved an hour later elsewhere (on the web); the next load brings it.
    QVERIFY(w.bed.google.calendar().changeEvent(
        before.calendarID, before.googleEventID(),
        {{u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 16))}}},
         {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 17))}}},
         {u"location"_s, u"大阪支社"_s}}));
    // The change was made in the fake behind the model's back, so only a load can bring it in.
    w.bed.reload(false, true);

    // The same editor, showing the event as Google has it now; the
    // invitation built from it carries the new times.
    QCOMPARE(w.panel->eventDetail(), detail.data());
    // The model's selection is itself replaced by the newer version; the checks below follow it
    // into the editor's event, its pickers and the place field.
    QCOMPARE(w.model->selected()->event()->start, at(wednesday, 16));
    QCOMPARE(detail->event().start, at(wednesday, 16));
    QCOMPARE(detail->whenPicker()->start(), at(wednesday, 16));
    QCOMPARE(detail->whenPicker()->end(), at(wednesday, 17));
    QCOMPARE(detail->locationField()->text(), u"大阪支社"_s);
    const QString invitation = w.meeting()->inviteBox()->text();
    QVERIFY2(invitation.contains(u"16:00〜17:00"_s), qPrintable(invitation));
    // The old start must be gone altogether, not merely joined by the new one.
    QVERIFY2(!invitation.contains(u"15:00"_s), qPrintable(invitation));
    // Following it wrote nothing back.
    w.bed.settle();
    // The pickers and the place field were filled by the program. If that counted as editing, the
    // panel would write Google's own change back to it.
    QVERIFY(patches(w.bed, before).isEmpty());
}

void DetailPanelTest::disconnectForgetsTheSelectedEvent()
{
    World w;
    w.select(u"設計レビュー"_s);
    QVERIFY(w.panel->eventDetail());

    // Disconnected and connected again: the next session starts without
    // the event selected before, its events loaded afresh.
    w.model->disconnect();
    FakeBrowser browser;
    w.bed.reconnect(browser);
    // The same event is loaded and on show again, so the empty selection below is not just a
    // matter of a missing event.
    QVERIFY(isShown(*w.model, u"設計レビュー"_s));
    QVERIFY(!w.model->selected());
    QVERIFY(!w.panel->content());
}

void DetailPanelTest::closeButtonAndEscape()
{
    World w;
    w.select(u"設計レビュー"_s);
    QCOMPARE(w.panel->closeButton()->help(), u"閉じる（Esc）"_s);
    QTest::mouseClick(w.panel->closeButton(), Qt::LeftButton);
    QVERIFY(!w.model->selected());
    QVERIFY(!w.panel->content());

    w.select(u"設計レビュー"_s);
    w.panel->activateWindow();
    // Without an active window there is no focus widget to send the key to.
    QVERIFY(QTest::qWaitForWindowActive(w.panel.get()));
    w.panel->eventDetail()->titleField()->setFocus();
    // The key goes to the title field, where the focus is while someone types. Escape has to close
    // the panel from there too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!w.model->selected());
    QVERIFY(!w.panel->content());
}

// The title gets no focus here, so the change goes out through the closing of the editor and not
// through a lost focus.
void DetailPanelTest::closingCommitsTheEditor()
{
    World w;
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    TitleField* title = w.panel->eventDetail()->titleField();
    // Selected first so that the committed text replaces the old title instead of being added to
    // it.
    title->selectAll();
    commitText(title, u"設計レビュー（延期）"_s);
    QTest::mouseClick(w.panel->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return patches(w.bed, event).size() == 1; }));
    // The body is compared as a whole: only the changed title is sent, so a change made elsewhere
    // to the time or place is not overwritten.
    QCOMPARE(patches(w.bed, event).first(), (QJsonObject{{u"summary"_s, u"設計レビュー（延期）"_s}}));
}

void DetailPanelTest::titleWithTheFocusIsSentOnceAsThePanelCloses()
{
    // The field loses the focus as the panel closes, and the editor goes
    // right after: both commit the same change, which goes out once.
    World w;
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    TitleField* title = w.panel->eventDetail()->titleField();
    title->setFocus();
    title->selectAll();
    commitText(title, u"設計レビュー（延期）"_s);
    QTest::mouseClick(w.panel->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return isShown(*w.model, u"設計レビュー（延期）"_s); }));
    // Gives a second PATCH the time to show up before the count.
    w.bed.settle();
    QCOMPARE(patches(w.bed, event).size(), 1);
    // One undo step as well, or the user would have to undo the same rename twice.
    QCOMPARE(w.model->undoStack().size(), 1);
}

void DetailPanelTest::titleThatFailedAsThePanelClosedIsKept()
{
    World w;
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    // Makes the fake answer a PATCH of this event with 503. The later try in this test gets
    // through.
    w.bed.google.script(eventPath(event), {.status = 503, .method = "PATCH"_ba});
    w.select(u"設計レビュー"_s);
    TitleField* title = w.panel->eventDetail()->titleField();
    title->selectAll();
    commitText(title, u"設計レビュー（延期）"_s);
    QTest::mouseClick(w.panel->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.model->problem().has_value(); }));
    // The fake counts the refused request too. One means that the model did not try again by
    // itself.
    QCOMPARE(patches(w.bed, event).size(), 1);
    // The model went back to the saved title, which is why the event can still be found under it.
    QCOMPARE(w.event(u"設計レビュー"_s).title, u"設計レビュー"_s);

    // Opened again, the event shows what was typed, and says it was not saved.
    w.select(u"設計レビュー"_s);
    EventDetail* detail = w.panel->eventDetail();
    QCOMPARE(detail->titleField()->text(), u"設計レビュー（延期）"_s);
    QVERIFY(detail->unsavedShown());
    QCOMPARE(EventDetail::unsavedText(),
             u"変更を Google カレンダーに保存できませんでした。入力した内容は残してあります。"_s);

    // Return sends it again; this time Google takes it and the word goes.
    detail->titleField()->setFocus();
    QTest::keyClick(detail->titleField(), Qt::Key_Return);
    // Checked before the answer is awaited: the notice goes as soon as the text is sent again.
    QVERIFY(!detail->unsavedShown());
    QVERIFY(waitUntil([&] { return isShown(*w.model, u"設計レビュー（延期）"_s); }));
    // The refused PATCH and the one that worked.
    QCOMPARE(patches(w.bed, event).size(), 2);
    QVERIFY(!w.panel->eventDetail()->unsavedShown());

    // Nothing is kept once it is saved: closing and opening shows the event.
    QTest::mouseClick(w.panel->closeButton(), Qt::LeftButton);
    // The rename is saved now, so the event is found under its new title only.
    w.select(u"設計レビュー（延期）"_s);
    QVERIFY(!w.panel->eventDetail()->unsavedShown());
    w.bed.settle();
    // Neither closing nor opening again may send the saved title once more.
    QCOMPARE(patches(w.bed, event).size(), 2);
}

void DetailPanelTest::titleThatFailedWhileOpenIsSaidSo()
{
    World w;
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    // Refuses the write while the editor stays open; the test before this one closes the panel
    // first.
    w.bed.google.script(eventPath(event), {.status = 503, .method = "PATCH"_ba});
    w.select(u"設計レビュー"_s);
    EventDetail* detail = w.panel->eventDetail();
    TitleField* title = detail->titleField();
    title->setFocus();
    title->selectAll();
    commitText(title, u"設計レビュー（中止）"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.model->problem().has_value(); }));
    // The failed write must not replace the editor, since the typed text lives in it.
    QCOMPARE(w.panel->eventDetail(), detail);
    QVERIFY(detail->unsavedShown());
    QCOMPARE(title->text(), u"設計レビュー（中止）"_s);
    w.bed.settle();
}

void DetailPanelTest::dueItemsShowTheirDetailViews()
{
    World w;
    // Starts from an event so that the next selection has an editor to replace. The panel shows
    // one kind of view at a time, and the getters for the others return null.
    w.select(u"設計レビュー"_s);
    w.model->setSelected(Selected(Deadline(panelIssue(u"2026-12-10"_s))));
    QCOMPARE(w.panel->heading(), u"締め切り"_s);
    QVERIFY(w.panel->content());
    QVERIFY(!w.panel->eventDetail());
    QVERIFY(w.panel->issueDetail());
    QCOMPARE(w.panel->issueDetail()->issue().id, u"I_1"_s);
    w.model->setSelected(Selected(Deadline(panelMilestone())));
    QCOMPARE(w.panel->heading(), u"マイルストーン"_s);
    QVERIFY(!w.panel->eventDetail());
    QVERIFY(!w.panel->issueDetail());
    QVERIFY(w.panel->milestoneDetail());
    // The milestone is the selection itself, so there is nothing behind it to go back to.
    QVERIFY(w.panel->backButton()->isHidden());
}

void DetailPanelTest::joinGoesThroughTheOpener()
{
    World w;
    // Collects the links instead of opening them, for as long as it exists.
    OpenedUrls recorder;
    QList<QString> handedOff;
    // Stands in for the hand-off and keeps only the title, enough to tell that joining triggered
    // it for the right event.
    w.panel->setEventActions(
        EventActions{[&](const QString& title, const QDateTime&, const QDateTime&) { handedOff << title; }});
    w.select(u"顧客打ち合わせ"_s);
    MeetingSection* meeting = w.meeting();
    QCOMPARE(meeting->heading(), u"会議"_s);
    QCOMPARE(meeting->joinButton()->text(), u"Meet に参加"_s);
    QCOMPARE(meeting->shownURL(), u"https://meet.google.com/abc-defg-hij"_s);
    QTest::mouseClick(meeting->joinButton(), Qt::LeftButton);
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl(u"https://meet.google.com/abc-defg-hij"_s)}));
    QCOMPARE(handedOff, QList<QString>{u"顧客打ち合わせ"_s});

    // A link the opener does not allow is not opened, whatever the event says.
    CalendarEvent odd = w.event(u"顧客打ち合わせ"_s);
    // The same event with a link to a local file. The press still goes through the opener, which
    // turns the link down, so the count of opened links stays at one.
    odd.meetingURL = QUrl(u"file:///etc/passwd"_s);
    w.model->setSelected(Selected(odd));
    QTest::mouseClick(w.meeting()->joinButton(), Qt::LeftButton);
    QCOMPARE(recorder.urls.size(), 1);
}

void DetailPanelTest::joinOpensOncePerPress()
{
    World w;
    OpenedUrls recorder;
    RecordingDesktop nurrel;
    // The recording desktop now says it has a handler for the hand-off link, so the hand-off is
    // made and can be counted.
    nurrel.handler = true;
    w.panel->setEventActions(EventActions::withNurrel());
    w.select(u"顧客打ち合わせ"_s);
    const QUrl meet(u"https://meet.google.com/abc-defg-hij"_s);
    const QString handOff = u"open "_s
        + QString::fromLatin1(MeetingJoin::nurrelUrl(u"顧客打ち合わせ"_s, at(wednesday, 15), at(wednesday, 16)).toEncoded());

    // A double click (press, release, press, release, through the window
    // as the desktop sends it) opens the meeting and hands it off once.
    QPushButton* join = w.meeting()->joinButton();
    // Sent to the window at the button's place in window coordinates, so Qt finds the button and
    // forms the double click on its own.
    QTest::mouseDClick(join->window()->windowHandle(), Qt::LeftButton, {},
                       join->mapTo(join->window(), join->rect().center()));
    QCOMPARE(recorder.urls, QList<QUrl>{meet});
    // The desktop records other calls too, so only those beginning with "open" are compared.
    QCOMPARE(nurrel.calls.filter(u"open "_s), QStringList{handOff});

    // Two quick presses, a while later: once more.
    w.bed.clock.advance(1500ms);
    QTest::mouseClick(w.meeting()->joinButton(), Qt::LeftButton);
    // 300 ms after the press before it, this one still belongs to the same join and opens nothing.
    // The pauses of 1500 ms around it are long enough for a new one.
    w.bed.clock.advance(300ms);
    QTest::mouseClick(w.meeting()->joinButton(), Qt::LeftButton);
    QCOMPARE(recorder.urls, (QList<QUrl>{meet, meet}));
    QCOMPARE(nurrel.calls.filter(u"open "_s), (QStringList{handOff, handOff}));

    // A press after the hand-off is done is a join of its own.
    w.bed.clock.advance(1500ms);
    QTest::mouseClick(w.meeting()->joinButton(), Qt::LeftButton);
    QCOMPARE(recorder.urls.size(), 3);
    // Links and hand-offs are counted apart, as the two go out by different ways and could get out
    // of step.
    QCOMPARE(nurrel.calls.filter(u"open "_s).size(), 3);
}

void DetailPanelTest::meetingFailureThatAsksForTheDetailOffersItsButton()
{
    World w;
    test::TestMeetings meetings;
    // The answer's body is kept in the error, and its text is looked for on the clipboard at the
    // end.
    meetings.failure = ZoomError::http(503, u"{\"code\":503,\"message\":\"busy\"}"_s);
    w.model->setZoom(&meetings);
    w.select(u"設計レビュー"_s);
    EventDetail* detail = w.panel->eventDetail();
    QVERIFY(!detail->copyDetailButton()->isVisible());
    w.meeting()->addZoomButton()->click();
    // The request ends in the event loop, so the failure is waited for rather than read right
    // after the click.
    QTRY_VERIFY(w.meeting()->failure().has_value());
    QCOMPARE(detail->failureShown(),
             u"Zoom から失敗が返りました（503）。「詳細をコピー」を押して、中身を送ってください。"_s);
    QTRY_VERIFY(detail->copyDetailButton()->isVisible());
    QCOMPARE(detail->copyDetailButton()->text(), u"詳細をコピー"_s);
    // Puts another text on the clipboard first, so that the check below proves the button copied
    // something.
    Pasteboard::setText(u"something else"_s);
    QTest::mouseClick(detail->copyDetailButton(), Qt::LeftButton);
    QVERIFY(Pasteboard::text().contains(u"\"message\":\"busy\""_s));
    // The meetings object is declared after World and so is destroyed before it. The model must
    // let go of the pointer first.
    w.model->setZoom(nullptr);
}

void DetailPanelTest::zoomOfferedUnlessNotConfigured()
{
    World w;
    // Without a meetings model the offer stands, and taking it says why
    // nothing can be made.
    w.select(u"設計レビュー"_s);
    // With no meeting on the event, the offers are plain buttons. An event that has one gets them
    // in a menu, as checked further down.
    QVERIFY(w.meeting()->addZoomButton()->isVisible());
    QVERIFY(w.meeting()->otherURLButton()->isVisible());
    w.meeting()->addZoomButton()->click();
    QTRY_VERIFY(w.meeting()->failure().has_value());
    QCOMPARE(*w.meeting()->failure(),
             u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s);
    QVERIFY(!w.meeting()->busy());

    SlowMeetings meetings(w.bed.clock);
    // Zoom without a client id: no offer, another URL still.
    meetings.configured = false;
    w.model->setZoom(&meetings);
    w.select(u"顧客打ち合わせ"_s);
    QVERIFY(w.meeting()->menuButton()->isVisible());
    QStringList notConfigured;
    // Hidden entries are still in the menu's list, so only the visible ones are compared.
    for (QAction* action : w.meeting()->menu()->actions())
        if (action->isVisible())
            notConfigured << action->text();
    QCOMPARE(notConfigured, (QStringList{u"別の URL を入れる…"_s}));
    w.select(u"設計レビュー"_s);
    QVERIFY(!w.meeting()->addZoomButton()->isVisible());
    QVERIFY(w.meeting()->otherURLButton()->isVisible());

    meetings.configured = true;
    // Set again after the change, and the events are selected anew, so the block is built with the
    // new state.
    w.model->setZoom(&meetings);
    w.select(u"顧客打ち合わせ"_s);
    QVERIFY(w.meeting()->menuButton()->isVisible());
    QStringList items;
    for (QAction* action : w.meeting()->menu()->actions())
        if (action->isVisible())
            items << action->text();
    // The event already has a link, so the Zoom entry speaks of issuing a new one.
    QCOMPARE(items, (QStringList{u"Zoom の URL を再発行する"_s, u"別の URL を入れる…"_s}));
    w.select(u"設計レビュー"_s);
    QVERIFY(w.meeting()->addZoomButton()->isVisible());
    w.model->setZoom(nullptr);
}

void DetailPanelTest::meetingButtonsWaitForTheRunningRequest()
{
    World w;
    SlowMeetings meetings(w.bed.clock);
    w.model->setZoom(&meetings);
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    QPushButton* add = w.meeting()->addZoomButton();
    QTest::mouseClick(add, Qt::LeftButton);
    // True right after the click: the block is busy from the start of the request, with no gap for
    // a second click.
    QVERIFY(w.meeting()->busy());
    QVERIFY(!add->isEnabled());
    // A second click while the first runs makes no second meeting.
    QTest::mouseClick(add, Qt::LeftButton);
    // click() skips the mouse but is ignored by a disabled button as well.
    add->click();
    // createMeeting counts before it pauses, so a second request would be visible already.
    QCOMPARE(meetings.requests, 1);

    // Ends the pause in createMeeting. The meeting then has to be written to the event, which is
    // the PATCH awaited next.
    w.bed.clock.advance(1000ms);
    QVERIFY(waitUntil([&] { return !patches(w.bed, event).isEmpty(); }));
    w.bed.settle();
    // Counted again at the end, in case a click made while busy had been kept for later.
    QCOMPARE(meetings.requests, 1);
    QVERIFY(!w.meeting()->busy());
    // The event now has the meeting: the block offers to join it.
    QVERIFY(w.meeting()->joinButton()->isVisible());
    QCOMPARE(w.meeting()->joinButton()->text(), u"Zoom に参加する"_s);
    QCOMPARE(w.meeting()->heading(), u"Zoom"_s);
    w.model->setZoom(nullptr);
}

void DetailPanelTest::busyUntilTheLastOperationEnds()
{
    World w;
    w.select(u"設計レビュー"_s);
    MeetingSection* meeting = w.meeting();
    QSignalSpy busy(meeting, &MeetingSection::busyChanged);
    // Two operations overlap, of 100 and 200 ms. Run directly, since the buttons would not allow a
    // second one.
    meeting->run(w.bed.clock.sleep(100ms, CancelFlag()));
    meeting->run(w.bed.clock.sleep(200ms, CancelFlag()));
    QVERIFY(meeting->busy());
    w.bed.clock.advance(100ms);
    // At 100 ms the first has ended and the second still runs. A plain flag cleared by the first
    // would already say idle.
    QVERIFY(meeting->busy());
    // Busy does not take the buttons away; the block keeps its shape while it waits.
    QVERIFY(!meeting->otherURLButton()->isHidden());
    w.bed.clock.advance(100ms);
    // At 200 ms the second has ended too, and with it the busy state.
    QVERIFY(!meeting->busy());
}

void DetailPanelTest::failedMeetingShowsItsMessageUntilTheNextOne()
{
    World w;
    SlowMeetings meetings(w.bed.clock);
    meetings.failure = ZoomError::notSignedIn();
    w.model->setZoom(&meetings);
    w.select(u"設計レビュー"_s);
    QTest::mouseClick(w.meeting()->addZoomButton(), Qt::LeftButton);
    w.bed.clock.advance(1000ms);
    // A failed operation has to end the busy state as well, or the buttons would stay off for
    // good.
    QVERIFY(waitUntil([&] { return !w.meeting()->busy(); }));
    const QString notSignedIn = u"Zoom への接続が切れています。もう一度接続してください。"_s;
    QCOMPARE(w.panel->eventDetail()->failureShown(), notSignedIn);
    // The section holds the failure and the editor shows it, so both are compared with the same
    // text.
    QCOMPARE(w.meeting()->failure(), std::optional(notSignedIn));

    // The next operation starts without it.
    meetings.failure.reset();
    QTest::mouseClick(w.meeting()->addZoomButton(), Qt::LeftButton);
    // Read before the clock moves: the old message goes when the next operation starts, not when
    // it succeeds.
    QCOMPARE(w.panel->eventDetail()->failureShown(), QString());
    w.bed.clock.advance(1000ms);
    QVERIFY(waitUntil([&] { return !w.meeting()->busy(); }));
    w.bed.settle();
    w.model->setZoom(nullptr);
}

// Blanks around the address are removed before it is judged and sent. What is left must begin with
// a web scheme in small letters, so ftp and HTTPS are both refused.
void DetailPanelTest::anotherURL_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // the new place; empty: refused
    QTest::newRow("plain") << u"https://meet.example.com/abc"_s << u"https://meet.example.com/abc"_s;
    QTest::newRow("blanks and a line break after it") << u"https://meet.example.com/abc  \n"_s
                                                      << u"https://meet.example.com/abc"_s;
    QTest::newRow("blanks before it") << u"  https://meet.example.com/abc"_s << u"https://meet.example.com/abc"_s;
    QTest::newRow("a tab before it") << u"\thttps://meet.example.com/abc"_s << u"https://meet.example.com/abc"_s;
    // Shows that taking the blanks away does not excuse the rest: the address below them is still
    // not a web address.
    QTest::newRow("no web address without the blanks") << u"  ftp://meet.example.com/abc"_s << QString();
    QTest::newRow("scheme in capitals") << u"HTTPS://meet.example.com/abc"_s << QString();
}

void DetailPanelTest::anotherURL()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);

    World w;
    const CalendarEvent event = w.event(u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    MeetingSection* meeting = w.meeting();
    // The field is hidden until the button asks for it.
    QVERIFY(!meeting->urlField()->isVisible());
    QTest::mouseClick(meeting->otherURLButton(), Qt::LeftButton);
    QVERIFY(meeting->enteringURL());
    QVERIFY(meeting->urlField()->isVisible());
    QCOMPARE(meeting->urlField()->placeholderText(), u"https://…"_s);

    meeting->urlField()->setText(typed);
    // The accept button follows the same rule as the Return key below, so a refused text leaves it
    // disabled.
    QCOMPARE(meeting->acceptButton()->isEnabled(), !sent.isEmpty());
    // Return reaches the field even while the accept button is disabled, so the refusal must hold
    // on this way too.
    QTest::keyClick(meeting->urlField(), Qt::Key_Return);
    if (sent.isEmpty()) {
        // Refused silently: the field stays open with the text.
        QVERIFY(meeting->enteringURL());
        QCOMPARE(meeting->urlField()->text(), typed);
        // Lets a write that should not exist come out before none are counted.
        w.bed.settle();
        QCOMPARE(patches(w.bed, event).size(), 0);
        QTest::mouseClick(meeting->cancelButton(), Qt::LeftButton);
        QVERIFY(!meeting->enteringURL());
        // Cancelling empties the field, so the refused text does not wait there the next time it
        // is opened.
        QCOMPARE(meeting->urlField()->text(), QString());
        return;
    }
    // An accepted address closes and empties the field at once, before the write is through.
    QVERIFY(!meeting->enteringURL());
    QCOMPARE(meeting->urlField()->text(), QString());
    QVERIFY(waitUntil([&] { return patches(w.bed, event).size() == 1; }));
    // The address is stored as the event's place, without the blanks typed around it.
    QCOMPARE(patches(w.bed, event).first().value(u"location"_s).toString(), sent);
    w.bed.settle();
}

TESSALY_TEST_MAIN(DetailPanelTest)
#include "DetailPanelTest.moc"
