// Calendar visibility, the mini window, connecting and disconnecting.

#include "fakes/FakeBrowser.h"
#include "model/WriteHelpers.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Phase = CalendarModel::Phase;

namespace {

// A main window that only keeps its frame.
class RecordingFrame : public WindowFrame {
public:
    // The starting frame goes straight into the member, so it does not count as an applied one.
    explicit RecordingFrame(QRect frame) : m_frame(frame) {}
    QRect frame() const override { return m_frame; }
    void setFrame(const QRect& frame) override
    {
        m_frame = frame;
        // Counts each call, even one that sets the same rectangle again, so a test can tell one
        // resize from several that end in the same place.
        ++applied;
    }
    int applied = 0;

private:
    QRect m_frame;
};

} // namespace

// Each slot builds its own ModelTestBed. Where a slot needs a FakeBrowser, it stands before
// makeModel(), so it is in place before any sign-in starts. Frames are declared after the bed and
// so are destroyed before it.
class ConnectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hidingACalendarStoresTheMapAndReloads();
    void miniModeKeepsTheTopRightCorner();
    void leavingMiniWithoutASavedFrameGivesTheFullSize();
    void miniWithoutAWindowOnlyFlips();
    void disconnectInMiniModeRestoresTheWindow();
    void connectSignsInAndLoadsWithTheCalendarList();
    void cancelledSignInShowsNoProblem();
    void refusedSignInShowsTheProblem();
    void connectWithoutConfigurationDoesNothing();
    void newerConnectTakesOver();
    void disconnectDropsTheWaitingMove();
    void disconnectDropsQuestionsAndUndoSteps();
    void reconnectingFetchesTodayAgain();
    void connectEndsARunningSearch();
};

void ConnectionTest::hidingACalendarStoresTheMapAndReloads()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Team, u"チームの予定"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"チームの予定"_s});
    // The first load has already made requests; clearing them lets the counts below cover just
    // what hiding the calendar causes.
    bed.google.clearRequests();

    // A copy, because the list it comes from belongs to the model. The next line pins the order
    // that the indexes 1 and 2 rely on.
    const CalendarInfo team = model.calendars()[1];
    QCOMPARE(team.id, ModelTestBed::Team);
    QSignalSpy visibility(&model, &CalendarModel::visibilityChanged);
    model.setVisible(team, false);
    // Checked before settle(): the signal has to come from within setVisible(), not from the
    // reload that follows it.
    QCOMPARE(visibility.count(), 1);
    bed.settle();
    QVERIFY(model.weekEvents().isEmpty());
    QVERIFY(model.todayEvents().isEmpty());
    QVERIFY(model.upcomingEvents().isEmpty());
    // The cache was passed by: the week and the coming days were asked
    // again, of the primary calendar only.
    QCOMPARE(bed.eventRequests(at(thisSunday())).size(), 1);
    // Requests are picked out by the start of their range: Sunday for the week, the current time
    // for the coming days. A second visible calendar would make each count 2, so this also shows
    // that the third calendar starts out hidden.
    QCOMPARE(bed.eventRequests(bed.clock.now()).size(), 1);
    QVERIFY(!bed.eventRequests().first().path.contains(u"team"_s));

    model.setVisible(model.calendars()[2], true);
    // Just the two calendars that were switched have an entry. The primary one was never touched
    // and is absent from the stored map.
    const QJsonObject stored{{ModelTestBed::Team, false}, {ModelTestBed::Holidays, true}};
    QCOMPARE(UserDefaults::standard().object(u"calendarVisibility"_s), stored);
    bed.settle();

    // And after a restart.
    bed.model.reset();
    // The first model is destroyed before the reload, so the second has to take its visibility
    // from what was stored. The reference `model` must not be used from here on.
    UserDefaults::standard().reload();
    CalendarModel& again = bed.makeModel();
    QVERIFY(!again.isVisible(again.calendars()[1]));
    QVERIFY(again.isVisible(again.calendars()[2]));
}

void ConnectionTest::miniModeKeepsTheTopRightCorner()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // 1000 x 700 with its top-right corner at (1500, 200).
    RecordingFrame window(QRect(500, 200, 1000, 700));
    model.setWindow(&window);
    QSignalSpy mini(&model, &CalendarModel::miniChanged);

    model.toggleMini();
    QVERIFY(model.mini());
    // The right edge stays at 500 + 1000 = 1500, so the 320 wide window starts at 1500 - 320 =
    // 1180. QRect::right() would give 1499 here, so the sum has to use x plus width.
    QCOMPARE(window.frame(), QRect(1180, 200, 320, 600));
    model.toggleMini();
    QVERIFY(!model.mini());
    // The saved frame comes back as it was, with its own height of 700 and not the full-size
    // default of 760.
    QCOMPARE(window.frame(), QRect(500, 200, 1000, 700));
    QCOMPARE(mini.count(), 2);
    // One resize for each toggle; handing over the window with setWindow() does not resize it.
    QCOMPARE(window.applied, 2);
}

void ConnectionTest::leavingMiniWithoutASavedFrameGivesTheFullSize()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // Toggled before there is a window, so no frame can have been saved for the way back.
    model.toggleMini();
    QVERIFY(model.mini());
    RecordingFrame window(QRect(1180, 200, 320, 600));
    model.setWindow(&window);
    model.toggleMini();
    QVERIFY(!model.mini());
    // With nothing saved, the window takes 1180 x 760 and keeps its right edge: 1180 + 320 = 1500,
    // and 1500 - 1180 = 320 for x. The 1180 in the starting frame is a position, here it is the
    // width.
    QCOMPARE(window.frame(), QRect(320, 200, 1180, 760));
}

void ConnectionTest::miniWithoutAWindowOnlyFlips()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    {
        // The inner scope destroys the frame while the model still has it set. window() must then
        // be null, or the toggles below would call into a dead object.
        RecordingFrame gone(QRect(0, 0, 800, 600));
        model.setWindow(&gone);
    }
    QVERIFY(!model.window());
    model.toggleMini();
    QVERIFY(model.mini());
    model.toggleMini();
    QVERIFY(!model.mini());
}

void ConnectionTest::disconnectInMiniModeRestoresTheWindow()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    RecordingFrame window(QRect(500, 200, 1000, 700));
    model.setWindow(&window);
    model.toggleMini();
    model.setSelected(Selected(model.weekEvents().first()));
    model.announce(u"予定を移動しました"_s);
    // Kept by value, to compare with the range after the disconnect.
    const DateInterval week = model.weekRange();

    // Created after the setup, so it counts the phase changes of disconnect() alone.
    QSignalSpy phase(&model, &CalendarModel::phaseChanged);
    model.disconnect();
    // No waiting here: the phase, the window, the lists and the stored token must all be settled
    // by the time disconnect() returns.
    QCOMPARE(model.phase(), Phase::SignedOut);
    QCOMPARE(phase.count(), 1);
    QVERIFY(!model.mini());
    QCOMPARE(window.frame(), QRect(500, 200, 1000, 700));
    QVERIFY(model.calendars().isEmpty());
    QVERIFY(model.weekEvents().isEmpty());
    QVERIFY(model.todayEvents().isEmpty());
    QVERIFY(model.upcomingEvents().isEmpty());
    QVERIFY(!model.account());
    // What belongs to the user rather than the account stays.
    QVERIFY(model.selected());
    QCOMPARE(model.weekRange(), week);
    QCOMPARE(model.changeNotice(), u"予定を移動しました"_s);
    QVERIFY(!Keychain::read(u"google-refresh-token"_s));
    // The revocation is the one part that needs the network, so it is waited for, after the local
    // state has been checked.
    QVERIFY(test::waitUntil([&] { return bed.google.count(u"/revoke"_s) == 1; }));
}

void ConnectionTest::connectSignsInAndLoadsWithTheCalendarList()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 11));
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    QCOMPARE(model.phase(), Phase::SignedOut);
    // A problem left from before, to show that connect() clears it at once and not when the
    // sign-in ends.
    model.setProblem(Problem{u"前の失敗"_s, std::nullopt, std::nullopt});

    model.connect();
    QCOMPARE(model.phase(), Phase::SigningIn);
    QVERIFY(!model.problem());
    QVERIFY(browser.waitForOpened());
    test::await(browser.approve());
    QVERIFY(test::waitUntil([&] { return model.phase() == Phase::Ready; }));
    bed.settle();
    // Signing in and the first load share one fetch of the calendar list; a second fetch would
    // make this 2.
    QCOMPARE(bed.calendarListRequests(), 1);
    QCOMPARE(model.account(), ModelTestBed::Primary);
    QCOMPARE(ModelTestBed::titles(model.weekEvents()), QStringList{u"朝会"_s});
    QVERIFY(Keychain::read(u"google-refresh-token"_s));
}

void ConnectionTest::cancelledSignInShowsNoProblem()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    model.connect();
    QVERIFY(browser.waitForOpened());
    // The connect screen's cancel button.
    model.auth()->receiver()->cancel();
    // The cancellation reaches the model later through the event loop, so the phase is waited for.
    QVERIFY(test::waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    QVERIFY(!model.problem());
}

void ConnectionTest::refusedSignInShowsTheProblem()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    // Set before connect(), so approve() below completes the browser's part but the answer that
    // comes back is a refusal.
    bed.google.oauth().setConsent(FakeGoogleOAuth::Consent::Deny);
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    model.connect();
    QVERIFY(browser.waitForOpened());
    test::await(browser.approve());
    QVERIFY(test::waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Google でのログインが取り消されました（access_denied）。"_s);
    // A refused sign-in must not go on to load events.
    QVERIFY(bed.eventRequests().isEmpty());
}

void ConnectionTest::connectWithoutConfigurationDoesNothing()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    QSignalSpy phase(&model, &CalendarModel::phaseChanged);
    model.connect();
    QCOMPARE(model.phase(), Phase::NotConfigured);
    QCOMPARE(phase.count(), 0);
    // Nothing can be waited for when nothing should happen, so a short pause gives a wrongly
    // opened browser time to show up.
    QTest::qWait(50);
    QVERIFY(browser.opened().isEmpty());
}

void ConnectionTest::newerConnectTakesOver()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    model.connect();
    QVERIFY(browser.waitForOpened(1));
    // Pressed again while the browser still waits: the first sign-in ends
    // (cancelled) without moving the phase of the second.
    model.connect();
    QVERIFY(browser.waitForOpened(2));
    // Gives the end of the first sign-in time to arrive. If it still moved the phase, SigningIn
    // would be lost before the next check.
    QTest::qWait(50);
    QCOMPARE(model.phase(), Phase::SigningIn);
    test::await(browser.approve());
    QVERIFY(test::waitUntil([&] { return model.phase() == Phase::Ready; }));
    bed.settle();
    QCOMPARE(model.calendars().size(), 3);
    QVERIFY(!model.problem());
}

void ConnectionTest::disconnectDropsTheWaitingMove()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"A"_s, at(wednesday, 10), at(wednesday, 11));
    bed.addTimed(ModelTestBed::Primary, u"B"_s, at(wednesday, 13), at(wednesday, 14));
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    // A copy that outlives the disconnect; it is used at the end to look up what Google has stored
    // for A.
    const CalendarEvent a = shown(model, u"A"_s);

    // Moved, and the account left before the pause is over.
    model.move(a, at(wednesday, 12));
    model.disconnect();
    bed.reconnect(browser);
    // A full pause passes in the new session. A move that had survived the disconnect would be
    // sent now and make two writes below.
    bed.clock.advance(CalendarModel::MoveDebounce);
    // A move in the new session sends only itself.
    model.move(shown(model, u"B"_s), at(wednesday, 15));
    bed.clock.advance(CalendarModel::MoveDebounce);
    bed.settle();

    QCOMPARE(bed.google.calendar().writes().size(), 1);
    QCOMPARE(bed.google.calendar().writes().first().eventId, shown(model, u"B"_s).googleEventID());
    QCOMPARE(QDateTime::fromString(stored(bed, a).value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
                                   Qt::ISODate),
             at(wednesday, 10));
    QCOMPARE(shown(model, u"A"_s).start, at(wednesday, 10));
    // The one step belongs to B's move; A's dropped move leaves none.
    QCOMPARE(model.undoStack().size(), 1);
}

void ConnectionTest::disconnectDropsQuestionsAndUndoSteps()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    addEvent(bed, ModelTestBed::Primary, u"面談"_s, at(wednesday, 13), at(wednesday, 14), attendees(true));
    addEvent(bed, ModelTestBed::Primary, u"会食"_s, at(wednesday, 18), at(wednesday, 19), attendees(true));
    // The one event without attendees. Its edit is sent and gives the undo step, while changes to
    // the other three stop at a question.
    bed.addTimed(ModelTestBed::Primary, u"一人"_s, at(wednesday, 16), at(wednesday, 17));
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();

    // A change to undo, and one question of each kind left open.
    test::await(model.sendEdit(shown(model, u"一人"_s), {{u"location"_s, u"会議室"_s}}, false));
    bed.settle();
    model.move(shown(model, u"定例"_s), at(wednesday, 12));
    // The move becomes a question once its pause is over, so the clock must advance before
    // askNotify() is set.
    bed.clock.advance(CalendarModel::MoveDebounce);
    test::await(model.applyEdit(shown(model, u"面談"_s), {{u"summary"_s, u"面接"_s}}, true));
    // A question about another event waits its turn.
    test::await(model.applyEdit(shown(model, u"会食"_s), {{u"location"_s, u"大会議室"_s}}, true));
    model.setSelected(Selected(shown(model, u"面談"_s)));
    model.deleteSelected();
    QVERIFY(model.askNotify());
    QVERIFY(model.pendingEdit());
    QVERIFY(model.confirmDelete());
    // Open questions add no undo step; the one here comes from the edit already sent.
    QCOMPARE(model.undoStack().size(), 1);
    // Copied out because the disconnect clears askNotify(). It stands for an answer that arrives
    // after the session has ended.
    const PendingMove asked = *model.askNotify();

    QSignalSpy askNotify(&model, &CalendarModel::askNotifyChanged);
    QSignalSpy pendingEdit(&model, &CalendarModel::pendingEditChanged);
    QSignalSpy confirmDelete(&model, &CalendarModel::confirmDeleteChanged);
    model.disconnect();
    QVERIFY(!model.askNotify());
    QVERIFY(!model.pendingEdit());
    QVERIFY(!model.confirmDelete());
    QVERIFY(model.undoStack().isEmpty());
    // The dialogs follow the change signals and close.
    QVERIFY(askNotify.count() >= 1 && pendingEdit.count() >= 1 && confirmDelete.count() >= 1);

    // In the next session, the old answer and the old undo send nothing.
    bed.reconnect(browser);
    // The edit from the first session is already among the writes, so the check compares with this
    // count and not with zero.
    const qsizetype writes = bed.google.calendar().writes().size();
    test::await(model.send(asked, true));
    test::await(model.undo());
    bed.settle();
    QCOMPARE(bed.google.calendar().writes().size(), writes);
    QCOMPARE(shown(model, u"定例"_s).start, at(wednesday, 10));
    // The undo would have taken the location away again; it still being there shows that the old
    // step did not run.
    QCOMPARE(shown(model, u"一人"_s).location.value_or(QString()), u"会議室"_s);
    QVERIFY(!model.changeNotice() || !model.changeNotice()->startsWith(u"元に戻しました"_s));

    // No question of the old session is left in the line: a new one is
    // asked at once.
    test::await(model.applyEdit(shown(model, u"面談"_s), {{u"summary"_s, u"面接"_s}}, true));
    QVERIFY(model.pendingEdit());
    // The body tells the questions apart: had the one about 会食 still been waiting, a location
    // would show up here and not the summary.
    QCOMPARE(model.pendingEdit()->body, (QJsonObject{{u"summary"_s, u"面接"_s}}));
}

void ConnectionTest::reconnectingFetchesTodayAgain()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"今日の会議"_s, at(wednesday, 10), at(wednesday, 11));
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    // Another week is shown: today's list does not come from the week.
    model.move(1);
    bed.settle();
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"今日の会議"_s});

    model.disconnect();
    QVERIFY(model.todayEvents().isEmpty());
    // Just ten seconds pass between the sessions. If the list from the old session still counted
    // as recent, today would stay empty after reconnecting.
    bed.clock.advance(std::chrono::seconds(10));
    bed.reconnect(browser);
    QCOMPARE(ModelTestBed::titles(model.todayEvents()), QStringList{u"今日の会議"_s});
}

void ConnectionTest::connectEndsARunningSearch()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
    FakeBrowser browser;
    CalendarModel& model = bed.makeModel();
    model.search(u"定例"_s);
    // The search counts as running from the moment it is asked for, before its pause is over and
    // anything is sent.
    QVERIFY(model.searching());

    model.connect();
    QVERIFY(browser.waitForOpened());
    // Lets the search pause run out during the sign-in: a search that was merely hidden would
    // start now and bring results.
    bed.clock.advance(CalendarModel::SearchPause);
    bed.settle();
    QVERIFY(!model.searching());
    QVERIFY(!model.searchResults());
    model.auth()->receiver()->cancel();
    // The model was connected before this sign-in, yet cancelling it ends in SignedOut and not
    // back in the earlier session.
    QVERIFY(test::waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    QVERIFY(!model.searching());
}

// The test class has Q_OBJECT inside a .cpp file, so its moc output has to be included below, or
// its meta-object would be undefined when linking.
TESSALY_TEST_MAIN(ConnectionTest)
#include "ConnectionTest.moc"
