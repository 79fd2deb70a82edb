// Zoom as the user meets it in the main window, against the fake Google and
// the fake Zoom: a meeting added in the event editor and in the detail
// panel ends up in the event at Google; the sign-in row, the Zoom banner and
// the Zoom menu follow the Zoom model; joining hands the meeting to Nurrel.

#include "app/MainView.h"
#include "app/MiniView.h"
#include "app/RootView.h"
#include "app/ZoomSignInRow.h"
#include "design/IconButton.h"
#include "design/ProblemBanner.h"
#include "design/WrapLabel.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeZoom.h"
#include "family/ConsentGate.h"
#include "github/GitHubModel.h"
#include "meetings/MeetingJoin.h"
#include "meetings/ZoomModel.h"
#include "meetings/views/InviteMessageBox.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/MeetingSection.h"
#include "panels/NextEventCard.h"
#include "panels/RightPanel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "support/AccessibleTree.h"
#include "support/StandInXdgOpen.h"
#include "support/TestHome.h"
#include "week/EventEditor.h"
#include "week/MeetingRow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Nurrel as the hand-off sees the desktop: registered for its scheme.
class RecordingDesktop final : public MeetingJoin::Desktop {
public:
    // Compared as a whole list, so a second hand-off fails a test just as a missing or a wrong one
    // does.
    QList<QUrl> opened;
    // Puts itself in place for the whole process by pointer, and the destructor takes that pointer
    // back, so that no later test reaches a dead object. It clears the desktop instead of
    // restoring an earlier one, so only one may be alive at a time.
    RecordingDesktop() { MeetingJoin::setDesktop(this); }
    ~RecordingDesktop() override { MeetingJoin::setDesktop(nullptr); }
    bool hasSchemeHandler(const QString& scheme) override { return scheme == u"nurrel"_s; }
    void open(const QUrl& url) override { opened << url; }
    // Nothing can be launched here, so a meeting can get into opened only through open() with a
    // URL.
    bool launch(const QString&) override { return false; }
};

// The application's window over the bed's fake Google, with the fake Zoom
// beside it and the root view handing the Zoom model out.
struct ZoomScene {
    // The order of the members matters: they are destroyed from the last to the first, so the bed,
    // whose clock the Zoom model is given, outlives everything else here.
    ModelTestBed bed;
    FakeZoom zoomServer;
    FakeBrowser browser;
    GitHubModel github;
    // Empty until the end of the constructor, after the fake server, the app info and the stored
    // token have been set up. The calendar model only borrows it.
    std::unique_ptr<ZoomModel> zoom;
    ConsentGate gate;
    QMainWindow window;
    // Null until show(). From then on the window is its Qt parent, but the destructor below
    // deletes it by hand to choose the moment; a deleted child takes itself out of its parent, so
    // the window does not delete it again.
    RootView* root = nullptr;

    explicit ZoomScene(bool signedIn)
        : gate(UserDefaults::standard(), skipOnboarding())
    {
        // Put at Google before makeModel(), so that the model starts out with it. One attendee is
        // the user, marked as self, and the other is a guest, who gives the invitation in
        // meetingFromTheDetailPanel somebody to go to. Most tests pick this event by its title.
        addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11),
                 {{u"attendees"_s, QJsonArray{QJsonObject{{u"email"_s, u"me@example.com"_s}, {u"self"_s, true}},
                                              QJsonObject{{u"email"_s, u"guest@example.com"_s}}}}});
        bed.makeModel();
        QVERIFY(zoomServer.listen());
        zoomServer.exportEnvironment();
        // The whole info is read, one entry is changed and the whole is set again, so the other
        // entries keep their values.
        QJsonObject info = AppInfo::all();
        info.insert(u"TessalyZoomClientID"_s, zoomServer.oauth().clientID());
        AppInfo::setForTesting(info);
        // A stored refresh token is all that makes a scene signed in. With it,
        // zoomMenuWhileConnected finds the window connected straight after show(); without it,
        // asking for a meeting opens the browser first.
        if (signedIn)
            Keychain::write(u"zoom-refresh-token"_s, zoomServer.oauth().issueRefreshToken());
        zoom = std::make_unique<ZoomModel>(bed.clock, 0);
    }
    // The views go first, while the models they were given still live. Then the calendar model has
    // to let go of the Zoom model: zoom is destroyed before bed, and the pointer would dangle in
    // between.
    ~ZoomScene()
    {
        delete root;
        if (bed.model)
            bed.model->setZoom(nullptr);
    }

    // Static, because it runs in the constructor's initialiser list. The environment starts empty
    // instead of being copied from the process, so nothing set on the machine reaches the gate.
    static QProcessEnvironment skipOnboarding()
    {
        QProcessEnvironment environment;
        environment.insert(ConsentGate::skipVariable(), QString());
        return environment;
    }

    // Kept apart from the constructor so that a test can still change what the fakes hold, or look
    // at the model, before any view exists. Call it once, and before view(), right() or meeting(),
    // which go through root.
    void show()
    {
        root = new RootView(*bed.model, github, zoom.get(), gate);
        window.setCentralWidget(root);
        window.resize(1180, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Looked up at each call because toggleMini() swaps the root's content. While the mini window
    // shows, the cast gives null, so right() and meeting() may be used only with the main window
    // showing.
    MainView* view() const { return qobject_cast<MainView*>(root->content()); }
    RightPanel* right() const { return qobject_cast<RightPanel*>(view()->rightPanel()); }
    // Null while no event's detail is shown, which is why the tests wait for it after
    // setSelected(). They also ask for it again after a change instead of keeping the pointer.
    MeetingSection* meeting() const
    {
        auto* detail = qobject_cast<DetailPanel*>(right()->detailPanel());
        return detail && detail->eventDetail() ? detail->eventDetail()->meetingSection() : nullptr;
    }
    CalendarModel& model() { return *bed.model; }

    // The browser sign-in that a meeting request started: the row shows
    // while it waits, and the user allows Tessaly at Zoom.
    void approveSignIn()
    {
        QVERIFY(browser.waitForOpened());
        // The row has to be checked before the approval, since it goes away once the sign-in is
        // over. Callers wait for that themselves.
        QTRY_VERIFY(view()->zoomSignInRow());
        QCOMPARE(view()->zoomSignInRow()->message()->text(), u"ブラウザで Zoom にログインして、許可してください"_s);
        test::await(browser.approve());
    }
};

} // namespace

// Each test builds its own ZoomScene, so nothing carries over from one to the next. Sign-in, Zoom
// requests and writes to Google end in the event loop, hence the QTRY checks; a plain check right
// after a click demands that the effect is there when the click returns.
class ZoomInTheWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rootViewGivesTheZoomModelToTheCalendar();
    void meetingFromTheEditor();
    void meetingFromTheDetailPanel();
    void joinHandsTheMeetingToNurrel();
    void miniWindowHandsTheMeetingToNurrel();
    void joinWithAFailingOpenerSaysSo_data();
    void joinWithAFailingOpenerSaysSo();
    void cancellingTheSignInShowsNothing();
    void meetingFailureIsSeenAndHeard_data();
    void meetingFailureIsSeenAndHeard();
    void signInRowOffersThePageAndSaysWhenNoBrowserOpens();
    void deniedSignInShowsTheZoomBanner();
    void zoomMenuWhileConnected();
};

void ZoomInTheWindowTest::rootViewGivesTheZoomModelToTheCalendar()
{
    ZoomScene s(true);
    // Unset before show(), which proves that the root view hands the model over and not the scene.
    QVERIFY(!s.model().zoom());
    s.show();
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(s.model().zoom(), static_cast<MeetingService*>(s.zoom.get()));
}

void ZoomInTheWindowTest::meetingFromTheEditor()
{
    ZoomScene s(true);
    s.show();
    s.model().newEvent(at(wednesday, 15), at(wednesday, 16));
    QTRY_VERIFY(s.right() && s.right()->editor());
    EventEditor* editor = s.right()->editor();
    // Typed before the meeting is asked for; further down the meeting at Zoom must carry it as its
    // topic.
    editor->titleField()->setText(u"顧客打ち合わせ"_s);
    // isVisibleTo() asks whether the row would show if the editor did, so the check does not hang
    // on the editor being on screen already.
    QVERIFY(editor->meetingRow()->isVisibleTo(editor));
    QTest::mouseClick(editor->meetingRow()->addButton(), Qt::LeftButton);
    QVERIFY(editor->meetingRow()->notice()->isVisibleTo(editor));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The draft disappears when the save is through. Only after that, and after settling, are the
    // two fakes read.
    QTRY_VERIFY(!s.model().draft());
    s.bed.settle();

    QCOMPARE(s.zoomServer.meetings().size(), 1);
    const FakeZoom::Meeting made = s.zoomServer.meetings().first();
    QCOMPARE(made.topic, u"顧客打ち合わせ"_s);
    const QList<QJsonObject> events = s.bed.google.calendar().events(ModelTestBed::Primary);
    // Searched by title, because the calendar also holds the event the scene put there.
    const auto it = std::find_if(events.cbegin(), events.cend(), [](const QJsonObject& e) {
        return e.value(u"summary"_s).toString() == u"顧客打ち合わせ"_s;
    });
    QVERIFY(it != events.cend());
    // The same link is followed through three places: alone in the location, somewhere within the
    // description, and as the meeting URL that the model reads out of the event.
    QCOMPARE(it->value(u"location"_s).toString(), made.joinUrl);
    QVERIFY(it->value(u"description"_s).toString().contains(made.joinUrl));
    QCOMPARE(shown(s.model(), u"顧客打ち合わせ"_s).meetingURL, QUrl(made.joinUrl));
}

void ZoomInTheWindowTest::meetingFromTheDetailPanel()
{
    ZoomScene s(false);
    s.show();
    // Taken before there is a meeting, and used below only to find the stored event again; its own
    // fields stay as they were.
    const CalendarEvent event = shown(s.model(), u"定例"_s);
    s.model().setSelected(Selected(event));
    QTRY_VERIFY(s.meeting());
    QVERIFY(s.meeting()->addZoomButton()->isVisibleTo(s.meeting()));
    QVERIFY(!s.meeting()->inviteBox()->isVisibleTo(s.meeting()));

    // Not signed in to Zoom yet: the browser sign-in comes first.
    QTest::mouseClick(s.meeting()->addZoomButton(), Qt::LeftButton);
    s.approveSignIn();
    // The waits follow the course of the work: the meeting is made at Zoom, the sign-in row goes,
    // then the panel offers to join. Google is read only after settling, when the location has
    // been written.
    QTRY_COMPARE(s.zoomServer.meetings().size(), 1);
    QTRY_VERIFY(!s.view()->zoomSignInRow());
    QTRY_VERIFY(s.meeting() && s.meeting()->joinButton()->isVisible());
    s.bed.settle();

    const FakeZoom::Meeting made = s.zoomServer.meetings().first();
    QCOMPARE(made.topic, u"定例"_s);
    QCOMPARE(stored(s.bed, event).value(u"location"_s).toString(), made.joinUrl);
    QCOMPARE(s.meeting()->shownURL(), QUrl(made.joinUrl).toString());
    QCOMPARE(s.meeting()->joinButton()->text(), u"Zoom に参加する"_s);
    QVERIFY(!s.meeting()->failure());

    // The invitation is there for the guest, with the new link.
    InviteMessageBox* box = s.meeting()->inviteBox();
    QVERIFY(box->isVisible());
    // The line break right after the link makes sure that it stands complete, with nothing
    // appended.
    QVERIFY(box->text().contains(u"参加URL："_s + QUrl(made.joinUrl).toString() + u"\n"_s));
    QVERIFY(box->text().startsWith(u"お世話になっております。\n「定例」のオンラインミーティングのご案内です。"_s));
    QVERIFY(box->mailButton()->isVisible());
    QCOMPARE(s.zoom->phase(), ZoomModel::Phase::Ready);
}

void ZoomInTheWindowTest::joinHandsTheMeetingToNurrel()
{
    ZoomScene s(true);
    RecordingDesktop desktop;
    s.show();
    const CalendarEvent event = shown(s.model(), u"定例"_s);
    // Added through the model and not by a click, since this test is about joining; the root view
    // must have been shown first, as it gives the model its Zoom service.
    test::await(s.model().addZoom(event));
    s.bed.settle();
    // Read again, because the copy above was taken before the meeting and has no URL.
    const CalendarEvent withMeeting = shown(s.model(), u"定例"_s);
    QVERIFY(withMeeting.meetingURL);
    s.model().setSelected(Selected(withMeeting));
    QTRY_VERIFY(s.meeting() && s.meeting()->joinButton()->isVisible());
    // Counted beforehand, so that the click must account for exactly one opening.
    const qsizetype before = s.browser.opened().size();

    QTest::mouseClick(s.meeting()->joinButton(), Qt::LeftButton);
    QCOMPARE(s.browser.opened().size(), before + 1);
    QCOMPARE(s.browser.lastOpened(), *withMeeting.meetingURL);
    // The first check ties the hand-off to the event's title and times, the second pins down how
    // the URL is written: 10:00 on Wednesday becomes 01:00Z, as the test's time zone is nine hours
    // ahead of UTC, and the two characters of the title become six percent-encoded UTF-8 bytes.
    QCOMPARE(desktop.opened, (QList<QUrl>{MeetingJoin::nurrelUrl(u"定例"_s, at(wednesday, 10), at(wednesday, 11))}));
    QCOMPARE(desktop.opened[0].toEncoded(),
             "nurrel://prepare?title=%E5%AE%9A%E4%BE%8B&start=2026-12-09T01:00:00Z&end=2026-12-09T02:00:00Z"_ba);
}

void ZoomInTheWindowTest::miniWindowHandsTheMeetingToNurrel()
{
    ZoomScene s(true);
    RecordingDesktop desktop;
    s.show();
    test::await(s.model().addZoom(shown(s.model(), u"定例"_s)));
    s.bed.settle();
    // From here on the root's content is the MiniView, so view() and what builds on it give
    // nothing more.
    s.model().toggleMini();
    QTRY_VERIFY(qobject_cast<MiniView*>(s.root->content()));
    auto* mini = qobject_cast<MiniView*>(s.root->content());
    QTRY_VERIFY(mini->nextEventCard()->joinButton());

    QTest::mouseClick(mini->nextEventCard()->joinButton(), Qt::LeftButton);
    QCOMPARE(s.browser.lastOpened(), *shown(s.model(), u"定例"_s).meetingURL);
    QCOMPARE(desktop.opened, (QList<QUrl>{MeetingJoin::nurrelUrl(u"定例"_s, at(wednesday, 10), at(wednesday, 11))}));
}

void ZoomInTheWindowTest::joinWithAFailingOpenerSaysSo_data()
{
    QTest::addColumn<QString>("where");   // "detail" or "mini"
    QTest::addColumn<bool>("meet");       // a Meet link, else a Zoom meeting
    QTest::addColumn<bool>("noOpener");   // nothing to hand it to, else xdg-open that finds no browser
    // Three places for each of the two ways to fail make six rows; the reason is part of the name,
    // which keeps the names distinct.
    for (const bool noOpener : {false, true}) {
        const char* how = noOpener ? "no opener" : "no browser";
        QTest::addRow("Zoom に参加する, %s", how) << u"detail"_s << false << noOpener;
        QTest::addRow("Meet に参加, %s", how) << u"detail"_s << true << noOpener;
        QTest::addRow("mini window, %s", how) << u"mini"_s << false << noOpener;
    }
}

void ZoomInTheWindowTest::joinWithAFailingOpenerSaysSo()
{
    QFETCH(QString, where);
    QFETCH(bool, meet);
    QFETCH(bool, noOpener);
    const QString failed = u"会議の URL を開けませんでした。URL をコピーして、ブラウザで開いてください。"_s;
    ZoomScene s(true);
    RecordingDesktop desktop;
    // The two kinds of link arrive at different times. A Meet link is written at Google and
    // reloaded before the window opens; a Zoom meeting can be added only after show(), because the
    // root view is what sets the Zoom model on the calendar.
    if (meet) {
        const CalendarEvent event = shown(s.model(), u"定例"_s);
        QVERIFY(s.bed.google.calendar().changeEvent(ModelTestBed::Primary, event.googleEventID(),
                                                    {{u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s}}));
        s.bed.reload(true, true);
    }
    s.show();
    if (!meet) {
        test::await(s.model().addZoom(shown(s.model(), u"定例"_s)));
        s.bed.settle();
    }
    const CalendarEvent event = shown(s.model(), u"定例"_s);
    QVERIFY(event.meetingURL);
    // Filled only in the rows that go through xdg-open, and declared out here so that it lives
    // until the last check reads it.
    std::optional<StandInXdgOpen> xdgOpen;
    // Put back even when a check fails, for the rows after.
    const auto restoreOpener = qScopeGuard([] { UrlOpener::setHandlerForTesting({}); });
    if (noOpener) {
        UrlOpener::setHandlerForTesting([](const QUrl&) { return false; });
    } else {
        xdgOpen.emplace(3);
        UrlOpener::setInstance(nullptr);
    }

    QPushButton* join = nullptr;
    if (where == u"mini"_s) {
        s.model().toggleMini();
        QTRY_VERIFY(qobject_cast<MiniView*>(s.root->content()));
        auto* mini = qobject_cast<MiniView*>(s.root->content());
        QTRY_VERIFY(mini->nextEventCard()->joinButton());
        join = mini->nextEventCard()->joinButton();
    } else {
        s.model().setSelected(Selected(event));
        QTRY_VERIFY(s.meeting() && s.meeting()->joinButton()->isVisible());
        join = s.meeting()->joinButton();
        QCOMPARE(join->text(), meet ? u"Meet に参加"_s : u"Zoom に参加する"_s);
    }
    QTest::mouseClick(join, Qt::LeftButton);
    // The mini window has no detail panel, so its failure goes to the model's problem; in the main
    // window it stays with the meeting itself. Both are waited for, as the opener may report back
    // after the click.
    if (where == u"mini"_s) {
        // The window's banner says it.
        QTRY_VERIFY(s.model().problem().has_value());
        QCOMPARE(s.model().problem()->message, failed);
    } else {
        // Where the meeting's failures are shown.
        QTRY_COMPARE(s.meeting()->failure().value_or(QString()), failed);
        QTRY_COMPARE(s.view()->rightPanel()->findChild<EventDetail*>()->failureShown(), failed);
    }
    if (xdgOpen)
        QCOMPARE(xdgOpen->opened(), QList<QUrl>{*event.meetingURL});
}

void ZoomInTheWindowTest::cancellingTheSignInShowsNothing()
{
    ZoomScene s(false);
    s.show();
    s.model().setSelected(Selected(shown(s.model(), u"定例"_s)));
    QTRY_VERIFY(s.meeting());
    QTest::mouseClick(s.meeting()->addZoomButton(), Qt::LeftButton);
    QVERIFY(s.browser.waitForOpened());
    QTRY_VERIFY(s.view()->zoomSignInRow());

    QTest::mouseClick(s.view()->zoomSignInRow()->cancelButton(), Qt::LeftButton);
    // Cancelling is the user's own choice, so the model goes back to signed out and no banner
    // appears.
    QTRY_VERIFY(!s.view()->zoomSignInRow());
    QCOMPARE(s.zoom->phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!s.view()->zoomBanner());
    // The meeting block says why no meeting came.
    QTRY_VERIFY(s.meeting()->failure().has_value());
    QCOMPARE(*s.meeting()->failure(), u"Zoom への接続が切れています。もう一度接続してください。"_s);
    QVERIFY(s.zoomServer.meetings().isEmpty());
}

void ZoomInTheWindowTest::meetingFailureIsSeenAndHeard_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("Zoom unreachable") << true;
    QTest::newRow("sign-in cancelled") << false;
}

void ZoomInTheWindowTest::meetingFailureIsSeenAndHeard()
{
    QFETCH(bool, signedIn);
    ZoomScene s(signedIn);
    QString expected = u"Zoom への接続が切れています。もう一度接続してください。"_s;
    if (signedIn) {
        // Nothing listens where the meetings API is.
        QTcpServer probe;
        // With no port given, the system picks a free one. Closing the server again leaves an
        // address where a connection is refused at once.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // Set after the scene, whose constructor exports the fake Zoom's own environment. The
        // model exists already, so this works only because the address is looked up when a request
        // is made.
        qputenv("TESSALY_ZOOM_API_URL", "http://127.0.0.1:" + QByteArray::number(port) + "/v2");
        expected = u"Zoom のサーバ（127.0.0.1:"_s + QString::number(port)
            + u"）に接続できませんでした。インターネットにつながっているか確かめてください。"_s;
    }
    s.show();
    // Listens from before the click, so that the event sent as the message appears is not missed.
    AccessibleEvents heard;
    s.model().setSelected(Selected(shown(s.model(), u"定例"_s)));
    QTRY_VERIFY(s.meeting());
    QTest::mouseClick(s.meeting()->addZoomButton(), Qt::LeftButton);
    if (!signedIn) {
        QVERIFY(s.browser.waitForOpened());
        QTRY_VERIFY(s.view()->zoomSignInRow());
        QTest::mouseClick(s.view()->zoomSignInRow()->cancelButton(), Qt::LeftButton);
    }
    QTRY_VERIFY(s.meeting()->failure().has_value());
    QCOMPARE(*s.meeting()->failure(), expected);

    // Seen: the panel has scrolled to it, inside the window at its size.
    WrapLabel* label = nullptr;
    // Found by its text among all labels, so the test does not depend on where in the panel the
    // message sits.
    for (WrapLabel* l : s.root->findChildren<WrapLabel*>())
        if (l->text() == expected && l->isVisible())
            label = l;
    QVERIFY(label);
    QScrollArea* scroll = nullptr;
    // Climbs from the label to the nearest scroll area around it and stops there.
    for (QWidget* p = label->parentWidget(); p && !scroll; p = p->parentWidget())
        scroll = qobject_cast<QScrollArea*>(p);
    QVERIFY(scroll);
    // The label's rectangle is put into the viewport's coordinates and must lie wholly inside, so
    // a message cut off at the edge fails. The scrolling may come later than the text, hence the
    // wait.
    QTRY_VERIFY(scroll->viewport()->rect().contains(QRect(label->mapTo(scroll->viewport(), QPoint()), label->size())));
    // The viewport could itself reach beyond the window, so the same is asked of the window at
    // 1180 × 760.
    QVERIFY(s.window.rect().contains(QRect(label->mapTo(&s.window, QPoint()), label->size())));

    // Heard: a notice, read out as it shows.
    const auto told = std::find_if(heard.events().cbegin(), heard.events().cend(), [&](const AccessibleEvents::Event& e) {
        return e.type == QAccessible::ObjectShow && e.name == expected;
    });
    QVERIFY(told != heard.events().cend());
    QCOMPARE(told->role, QAccessible::Notification);
    QVERIFY(s.zoomServer.meetings().isEmpty());
}

void ZoomInTheWindowTest::signInRowOffersThePageAndSaysWhenNoBrowserOpens()
{
    ZoomScene s(false);
    s.show();
    s.model().setSelected(Selected(shown(s.model(), u"定例"_s)));
    QTRY_VERIFY(s.meeting());
    // The desktop's own opener, with an xdg-open that finds no browser.
    StandInXdgOpen xdgOpen(3);
    UrlOpener::setInstance(nullptr);
    QTest::mouseClick(s.meeting()->addZoomButton(), Qt::LeftButton);
    QTRY_VERIFY(s.view()->zoomSignInRow());
    ZoomSignInRow* row = s.view()->zoomSignInRow();
    // The row opens with the usual text and changes it when the opener reports its failure, so the
    // wait is for any other text and the exact wording is compared afterwards.
    QVERIFY(waitUntil([&] { return row->message()->text() != u"ブラウザで Zoom にログインして、許可してください"_s; }));
    QCOMPARE(row->message()->text(),
             u"ブラウザを開けませんでした。下の URL をコピーしてブラウザで開き、Zoom にログインして許可してください。"_s);
    QCOMPARE(xdgOpen.opened().size(), 1);
    QVERIFY(row->urlField());
    QTRY_VERIFY(row->urlField()->isVisible());
    QVERIFY(row->urlField()->isReadOnly());
    // The page offered for copying must be the very one that xdg-open was given. value(0) gives an
    // empty URL if there is none, where indexing would abort.
    QCOMPARE(QUrl(row->urlField()->text()), xdgOpen.opened().value(0));
    row->copyUrlButton()->click();
    QCOMPARE(QUrl(Pasteboard::text()), xdgOpen.opened().value(0));

    // Opened by hand, the sign-in ends and the meeting is made.
    QCOMPARE(test::await(s.browser.visit(xdgOpen.opened().value(0))).status, 200);
    QTRY_VERIFY(!s.view()->zoomSignInRow());
    // The request from the first click is still pending through all this, so the meeting comes
    // without a second click.
    QVERIFY(waitUntil([&] { return s.zoomServer.meetings().size() == 1; }));
}

void ZoomInTheWindowTest::deniedSignInShowsTheZoomBanner()
{
    ZoomScene s(false);
    // The fake's answer is fixed before the sign-in starts; approve() below walks through the same
    // page and comes back with the refusal.
    s.zoomServer.oauth().setConsent(FakeZoomOAuth::Consent::Deny);
    s.show();
    s.model().setSelected(Selected(shown(s.model(), u"定例"_s)));
    QTRY_VERIFY(s.meeting());
    QTest::mouseClick(s.meeting()->addZoomButton(), Qt::LeftButton);
    QVERIFY(s.browser.waitForOpened());
    test::await(s.browser.approve());

    QTRY_VERIFY(s.view()->zoomBanner());
    QCOMPARE(s.view()->zoomBanner()->messageLabel()->text(), u"Zoom でのログインが取り消されました（access_denied）。"_s);
    QVERIFY(!s.view()->zoomBanner()->fixButton());
    QVERIFY(!s.view()->zoomSignInRow());
    // Closing the banner forgets the problem.
    QVERIFY(s.view()->zoomBanner()->closeButton());
    QTest::mouseClick(s.view()->zoomBanner()->closeButton(), Qt::LeftButton);
    // The model drops the problem within the click, while the banner may follow a little later.
    QVERIFY(!s.zoom->problem());
    QTRY_VERIFY(!s.view()->zoomBanner());
}

void ZoomInTheWindowTest::zoomMenuWhileConnected()
{
    ZoomScene s(true);
    s.show();
    QToolButton* menu = s.view()->zoomMenu();
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->text(), u"Zoom：接続中"_s);
    const QList<QAction*> items = menu->findChild<QMenu*>()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->text(), u"Zoom の接続を切る"_s);

    // Disconnecting takes effect before trigger() returns: the phase changes and the refresh token
    // leaves the keychain.
    items[0]->trigger();
    QCOMPARE(s.zoom->phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!Keychain::read(u"zoom-refresh-token"_s));
    // The menu stays in place and is only hidden, unlike the sign-in row and the banner, whose
    // accessors turn null.
    QVERIFY(!s.view()->zoomMenu()->isVisible());
}

TESSALY_TEST_MAIN(ZoomInTheWindowTest)
#include "ZoomInTheWindowTest.moc"
