// Where the keyboard focus goes after an action that closes, replaces or
// empties what has it, with keys as a keyboard-only user presses them, and
// what a screen reader is told meanwhile. After every step: the focus is on
// one control that is shown, has a size, is enabled, is not covered and is
// named; one object reports the focus; every focus event names the object
// that has the focus (FocusTruth).

#include "app/CalendarSearchField.h"
#include "app/ConnectView.h"
#include "app/GitHubPrompt.h"
#include "app/MainTab.h"
#include "app/MainView.h"
#include "app/MainWindowScene.h"
#include "app/MiniView.h"
#include "app/RootView.h"
#include "app/SearchResultsPanel.h"
#include "app/SettingsView.h"
#include "app/Toolbar.h"
#include "app/WholeAppScene.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "fakes/FakeBrowser.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "family/MorvikConsent.h"
#include "family/views/CalendarOnboarding.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikOnboarding.h"
#include "family/views/MorvikUpdateView.h"
#include "family/views/MorvikUpdateWindow.h"
#include "github/Deadline.h"
#include "github_ui/DeadlinesSection.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "github_ui/WaitingForCode.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/DueEditor.h"
#include "model/Selected.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/IssueBodyArea.h"
#include "panels/IssueDetail.h"
#include "panels/RightPanel.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/FocusTruth.h"
#include "support/KeyboardWalk.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "update/MorvikUpdater.h"
#include "update/UpdateWorld.h"
#include "week/AllDayBand.h"
#include "week/DueDayPicker.h"
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The main window with this week's events.
struct Week : MainWindowScene {
    // The titles differ, because idOf(), onEvent() and selectedTitle() tell events apart by title
    // alone. A new event here needs a title of its own.
    bool open(bool githubReady, const QString& tab = MainTab::calendar())
    {
        // The lambda fills the test bed with three kinds of entry on one Wednesday: a timed event
        // in the primary calendar (9:00 to 9:30), a meeting (11:00 to 12:00) and a timed event in
        // the team calendar (14:00 to 15:00).
        return MainWindowScene::open(
            tab,
            [](ModelTestBed& events) {
                events.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
                events.addMeeting(ModelTestBed::Primary, u"定例"_s, at(wednesday, 11), at(wednesday, 12));
                events.addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
            },
            githubReady);
    }
    // These lookups search the view anew on each call and give null when it holds no such widget.
    // A test that switches tabs or closes a detail therefore asks again instead of keeping the
    // pointer.
    WeekGrid* grid() const { return view->findChild<WeekGrid*>(); }
    Toolbar* toolbar() const { return view->findChild<Toolbar*>(); }
    // Null also when the right panel is of another class, so callers test it before they ask for
    // the editor.
    RightPanel* panel() const { return qobject_cast<RightPanel*>(view->rightPanel()); }
    DetailPanel* detail() const { return view->findChild<DetailPanel*>(); }

    // The id of the event titled `title`.
    QString idOf(const QString& title)
    {
        // The first match wins. An empty result means the week has no such event, which the test
        // for a new event uses to wait until its event has arrived.
        for (const CalendarEvent& e : model().weekEvents())
            if (e.title == title)
                return e.id;
        return {};
    }
    // Whether the keyboard is on the event titled `title` in the week.
    bool onEvent(const QString& title)
    {
        // The events are not focus widgets of their own: the hour area or the all-day band has the
        // focus, and keyPlace() says which event the keys act on. Both have to agree, since the
        // grid can hold a key place while the focus is elsewhere.
        QWidget* focus = QApplication::focusWidget();
        const auto& place = grid()->keyPlace();
        return (focus == grid()->hourArea() || focus == grid()->allDayBand()) && place
            && place->id == idOf(title);
    }
    QString selectedTitle()
    {
        // Empty when nothing is selected and also when the selection is not an event, such as a
        // deadline.
        const auto& selected = model().selected();
        return selected && selected->event() ? selected->event()->title : QString();
    }
};

// The application's window around a root view: the first-run pages, the
// connect screen, the main or the mini window, on a week of events.
struct Root {
    // The order of the members matters. They are destroyed from the last to the first, so the
    // window and the root view in it go before the gate, the GitHub model and the bed whose model
    // the root view was given.
    ModelTestBed bed;
    GitHubModel github;
    ConsentGate gate;
    QMainWindow window;
    // Null until show(); from then on the window owns it as its central widget.
    RootView* root = nullptr;

    // The gate is built on the shared user defaults, so a test that needs a known first-run state
    // removes the consent key before it makes a Root.
    Root(ModelTestBed::Start start, bool consent)
        : bed(start)
        , gate(UserDefaults::standard(), environment(consent))
    {
        bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
        bed.addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
        // The events are added before the model is made. The root view is not made here but in
        // show(), which lets a test still change the model first, as the mini window's row does
        // with toggleMini().
        bed.makeModel();
    }

    // What counts is whether the skip variable is present: with consent it is in the environment,
    // without it the environment has no entries.
    static QProcessEnvironment environment(bool consent)
    {
        // It starts empty and not from the system's environment, so a variable set on the machine
        // that runs the tests does not change the result.
        QProcessEnvironment environment;
        if (consent)
            environment.insert(ConsentGate::skipVariable(), QString());
        return environment;
    }

    // Returns whether the window became active. QApplication::focusWidget() is null while no
    // window of the application is active, so nothing about the focus can be checked before this
    // holds.
    bool show()
    {
        root = new RootView(*bed.model, github, gate);
        window.setCentralWidget(root);
        window.setWindowTitle(u"TESSALY"_s);
        window.resize(1180, 760);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // The offscreen platform lets the window go inactive when its content
    // changes its minimum past the screen's; a desktop keeps it active.
    bool keepActive()
    {
        // The short wait lets a change of content reach the window first; asked at once, the
        // window could still count as active and lose that only afterwards.
        QTest::qWait(50);
        if (window.isActiveWindow())
            return true;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    template <typename T>
    T* content() const
    {
        // Null when the root shows a page of another class, so content<T>() also tells which page
        // is up.
        return qobject_cast<T*>(root->content());
    }
    // Whether the keyboard is in the week.
    bool inTheWeek() const
    {
        // False in place of a crash on any page but the main one, and false when nothing has the
        // focus, so it can be polled while the page changes.
        auto* main = content<MainView>();
        auto* grid = main ? main->findChild<WeekGrid*>() : nullptr;
        return grid && grid->isAncestorOf(QApplication::focusWidget());
    }
};

// Completes the GitHub sign-in that waits for its code: approved, and
// polled once more.
bool approveGitHub(MainWindowScene& m)
{
    // The approval alone changes nothing in the model: it is seen at the next poll, and the poll
    // waits on the fake clock. Each round waits for that sleep, moves the clock on by 6 seconds
    // and gives the model time to react. Three rounds are at most 18 seconds of fake time.
    m.h.fake->approve();
    for (int i = 0; i < 3 && m.github->phase() != GitHubModel::Phase::Ready; ++i) {
        // The sleep has to be pending before the clock moves. A sleep that starts after the
        // advance would count from the new time and not be woken by it. Ready ends the wait too,
        // since then no further sleep may come.
        if (!waitUntil([&] { return m.h.clock->pendingSleeps() >= 1 || m.github->phase() == GitHubModel::Phase::Ready; }))
            return false;
        m.h.clock->advance(std::chrono::seconds(6));
        // The result is not needed here: the loop's condition looks at the phase again and starts
        // another round if the poll came too early.
        waitUntil([&] { return m.github->phase() == GitHubModel::Phase::Ready; }, std::chrono::seconds(2));
    }
    return m.github->phase() == GitHubModel::Phase::Ready;
}

// The updater's application as the update window names it.
void updatingTessaly()
{
    // Build 10 is lower than the build 11 that the update tests publish, so their check finds an
    // update. Call it before the update window is made.
    AppInfo::setForTesting({{u"CFBundleIdentifier"_s, UpdateWorld::identifier},
                            {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"1.0.0"_s},
                            {u"CFBundleVersion"_s, 10}});
}

// The name a screen reader would give for the focused control, used in the failure messages so
// that a failed check says where the focus went.
QString focusName()
{
    QAccessibleInterface* leaf = FocusTruth::focusedLeaf();
    return FocusTruth::nameOf(leaf);
}

} // namespace

// Qt Test runs a function ending in _data first and then the test of that name once for each row.
// The tests share one shape: build a scene, wait until it is active, make a FocusTruth, then check
// it with FOCUS_STEP after the keys. Scenes are local to a test, but the user defaults and AppInfo
// outlive it.
class FocusAfterActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leavingAnEventsDetailGoesBackToTheEvent_data();
    void leavingAnEventsDetailGoesBackToTheEvent();
    void aNewEventTakesTheFocusInTheWeek_data();
    void aNewEventTakesTheFocusInTheWeek();
    void actingKeysActOnTheFocusedEvent();
    void escapeInTheBodyEditorEndsTheEditOnly();
    void connectingLeadsIntoTheWeek();
    void startingAfterTheFirstRunLeadsIntoTheWeek();
    void theMiniWindowInAndOutTakesTheFirstControl();
    void gitHubSignInKeepsTheFocusWhereTheUserIs_data();
    void gitHubSignInKeepsTheFocusWhereTheUserIs();
    void closingAnIssueLeavesTheKeyboardOnTheNextRow_data();
    void closingAnIssueLeavesTheKeyboardOnTheNextRow();
    void theUpdateWindowReadyKeepsAControlInSight_data();
    void theUpdateWindowReadyKeepsAControlInSight();
    void sendingFeedbackLeadsToTheSentState();
    void switchingTabsTakesTheKeyboardAlong();
    void everyWindowAndViewHoldsTheFocusTruth_data();
    void everyWindowAndViewHoldsTheFocusTruth();
};

// The rows cross the two ways to close a detail with the kinds of event, with and without GitHub.
// The column names and types have to match the QFETCH lines of the test.
void FocusAfterActionsTest::leavingAnEventsDetailGoesBackToTheEvent_data()
{
    QTest::addColumn<bool>("github");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("searchedBefore");
    QTest::newRow("without GitHub, Escape") << false << u"朝会"_s << true << false;
    QTest::newRow("without GitHub, the close button") << false << u"朝会"_s << false << false;
    QTest::newRow("with GitHub, Escape") << true << u"レビュー"_s << true << false;
    QTest::newRow("with GitHub, the close button") << true << u"レビュー"_s << false << false;
    QTest::newRow("a meeting, Escape") << true << u"定例"_s << true << false;
    QTest::newRow("a meeting, the close button") << false << u"定例"_s << false << false;
    // The search in this row chooses 朝会 while the event under test is レビュー, so a focus that went
    // back to the earlier choice would fail the last checks.
    QTest::newRow("after a search result was chosen") << true << u"レビュー"_s << true << true;
}

void FocusAfterActionsTest::leavingAnEventsDetailGoesBackToTheEvent()
{
    QFETCH(bool, github);
    QFETCH(QString, event);
    QFETCH(bool, byEscape);
    QFETCH(bool, searchedBefore);
    Week w;
    QVERIFY(w.open(github));
    FocusTruth truth;
    if (searchedBefore) {
        // A search result chosen first (its detail shown), the search left.
        QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
        // The search starts only after a pause in typing, measured on the bed's clock. Moving that
        // clock by SearchPause after the text is in replaces a real wait.
        commitText(w.toolbar()->searchField()->lineEdit(), u"朝会"_s);
        w.bed->clock.advance(CalendarModel::SearchPause);
        // Both are needed: the panel may be there while the search still runs, and its first row
        // is used next.
        QVERIFY(waitUntil([&] { return !w.model().searching() && w.toolbar()->resultsPanel(); }));
        QVERIFY(tabTo(w.toolbar()->resultsPanel()->rows().value(0)));
        pressKey(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return w.detail() && w.detail()->eventDetail(); }));
        // This Escape leaves the search only. The wait is for the results panel to go, not for the
        // selection to clear.
        pressKey(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !w.toolbar()->resultsPanel(); }));
        FOCUS_STEP(truth, u"a search result chosen, the search left"_s);
    }
    // The keyboard into the week's events, then onto the event: it is
    // selected, and its detail opens.
    QVERIFY(tabUntil([&](QWidget* f) { return f == w.grid()->hourArea(); }));
    FOCUS_STEP(truth, u"Tab to the events"_s);
    pressKey(Qt::Key_Space);
    FOCUS_STEP(truth, u"Space"_s);
    // Stops at the wanted title and presses nothing if Space has already selected it. The limit of
    // 8 keeps a selection that does not move from looping for ever; the comparison below then
    // reports the title it stopped at.
    for (int i = 0; i < 8 && w.selectedTitle() != event; ++i) {
        pressKey(Qt::Key_Down);
        FOCUS_STEP(truth, u"↓"_s);
    }
    QCOMPARE(w.selectedTitle(), event);
    QVERIFY(waitUntil([&] { return w.detail() && w.detail()->eventDetail(); }));

    // On into the detail, to its title field.
    EventDetail* detail = w.detail()->eventDetail();
    // The focus has to be inside the detail before it closes, because the case under test is the
    // loss of the focused control itself.
    QVERIFY(tabUntil([&](QWidget* f) { return detail->isAncestorOf(f); }));
    FOCUS_STEP(truth, u"Tab into the detail"_s);
    if (byEscape) {
        pressKey(Qt::Key_Escape);
    } else {
        QVERIFY(tabTo(w.detail()->closeButton()));
        FOCUS_STEP(truth, u"Tab to the close button"_s);
        pressKey(Qt::Key_Space);
    }
    // Closing the detail clears the selection. The focus is looked at only after that, so that the
    // way back is checked and not the state before it.
    QVERIFY(waitUntil([&] { return !w.model().selected(); }));
    FOCUS_STEP(truth, u"the detail closed"_s);
    // The selection is gone by now, so the event is known by the grid's key place, which has to
    // have outlived the closing.
    QVERIFY2(w.onEvent(event), qPrintable(focusName()));
    // The focus was moved by the application and not by Tab, yet a keyboard user still needs to
    // see the ring.
    QVERIFY(FocusRing::shown(QApplication::focusWidget()));
}

void FocusAfterActionsTest::aNewEventTakesTheFocusInTheWeek_data()
{
    QTest::addColumn<bool>("github");
    QTest::newRow("without GitHub") << false;
    QTest::newRow("with GitHub") << true;
}

void FocusAfterActionsTest::aNewEventTakesTheFocusInTheWeek()
{
    QFETCH(bool, github);
    Week w;
    QVERIFY(w.open(github));
    FocusTruth truth;
    // Ctrl+N, a title, 作る.
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(waitUntil([&] { return w.panel() && w.panel()->editor(); }));
    FOCUS_STEP(truth, u"Ctrl+N"_s);
    // The editor has to open with the focus in a line edit, because the title is typed into
    // whatever has the focus, with no Tab or click before it.
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    commitText(QApplication::focusWidget(), u"面談"_s);
    QPushButton* create = nullptr;
    // The button is found by its label. If the label changes, create stays null and the check
    // below stops the test before it is used.
    for (QPushButton* b : w.panel()->editor()->findChildren<QPushButton*>())
        if (b->text() == u"作る"_s)
            create = b;
    QVERIFY(create);
    QVERIFY(tabTo(create));
    FOCUS_STEP(truth, u"Tab to 作る"_s);
    pressKey(Qt::Key_Space);
    // Two things have to happen, in either order: the draft is gone and an event with this title
    // is in the week.
    QVERIFY(waitUntil([&] { return !w.model().draft() && !w.idOf(u"面談"_s).isEmpty(); }));
    // The focus may follow a moment after the event appears, hence a wait of its own. On failure
    // the message has the focused control's name and class, or "none" when nothing has the focus.
    QVERIFY2(waitUntil([&] { return w.onEvent(u"面談"_s); }), qPrintable(focusName() + u" "_s + QString::fromLatin1(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")));
    FOCUS_STEP(truth, u"作る"_s);
    QVERIFY(FocusRing::shown(QApplication::focusWidget()));
}

void FocusAfterActionsTest::actingKeysActOnTheFocusedEvent()
{
    Week w;
    QVERIFY(w.open(false));
    FocusTruth truth;
    QVERIFY(tabUntil([&](QWidget* f) { return f == w.grid()->hourArea(); }));
    FOCUS_STEP(truth, u"Tab to the events"_s);
    // Tab alone already puts the key place on an event. No Space is pressed, so the keys below act
    // on the focused event without it being selected first.
    QVERIFY(w.grid()->keyPlace());
    // The event is followed by its id, since its start time is what changes. Its start is noted
    // before the move.
    const QString id = w.grid()->keyPlace()->id;
    QDateTime start;
    for (const CalendarEvent& e : w.model().weekEvents())
        if (e.id == id)
            start = e.start;

    // Alt+↓ moves the event the keyboard is on.
    pressKey(Qt::Key_Down, Qt::AltModifier);
    FOCUS_STEP(truth, u"Alt+↓"_s);
    // One press is 15 minutes, or 15 * 60 = 900 seconds: a start of 9:00 has to become 9:15. If
    // the event is missing from the week, the wait goes on.
    QVERIFY(waitUntil([&] {
        for (const CalendarEvent& e : w.model().weekEvents())
            if (e.id == id)
                return e.start == start.addSecs(15 * 60);
        return false;
    }));
    // The key place moved along with the event. Otherwise Delete below would act on another one.
    QCOMPARE(w.grid()->keyPlace()->id, id);

    // Delete deletes it.
    w.bed->clock.advance(std::chrono::seconds(1));
    w.bed->settle();
    pressKey(Qt::Key_Delete);
    FOCUS_STEP(truth, u"Delete"_s);
    // True only once no event in the week has the id.
    QVERIFY(waitUntil([&] {
        for (const CalendarEvent& e : w.model().weekEvents())
            if (e.id == id)
                return false;
        return true;
    }));
}

void FocusAfterActionsTest::escapeInTheBodyEditorEndsTheEditOnly()
{
    Week w;
    QVERIFY(w.open(true));
    GitHubIssue issue;
    // Takes the first open issue; one with no value for closed counts as open.
    for (const GitHubIssue& i : w.github->issues())
        if (!i.closed.value_or(false)) {
            issue = i;
            break;
        }
    // Selected through the model and not by keys, because the test is about Escape inside the
    // editor and not about the way there.
    w.model().setSelected(Selected(Deadline(issue)));
    IssueDetail* detail = nullptr;
    // The condition also stores the detail as it polls. It waits for the issue's loaded detail
    // too, since the body area is used next.
    QVERIFY(waitUntil([&] { return w.detail() && (detail = w.detail()->issueDetail()) && detail->detail(); }));
    FocusTruth truth;
    QVERIFY(tabTo(detail->bodyArea()));
    FOCUS_STEP(truth, u"Tab to the body"_s);
    pressKey(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return detail->editing() && QApplication::focusWidget() == detail->editor(); }));
    FOCUS_STEP(truth, u"Return: the editor"_s);
    // Something is typed first, so that Escape meets an edit with a change in it and not an
    // untouched one.
    commitText(detail->editor(), u" x"_s);

    pressKey(Qt::Key_Escape);
    FOCUS_STEP(truth, u"Escape"_s);
    // Escape closes an event's detail when pressed in its fields. Here the editor has to take the
    // key for itself: the selection stays, the detail is the same object as before, and the focus
    // returns to the body area the edit began from.
    QVERIFY(w.model().selected().has_value());
    QCOMPARE(w.detail()->issueDetail(), detail);
    QVERIFY(!detail->editing());
    QCOMPARE(QApplication::focusWidget(), detail->bodyArea());
}

void FocusAfterActionsTest::connectingLeadsIntoTheWeek()
{
    // The defaults are shared by the tests in this process, so a stored answer is removed before
    // the gate is built.
    UserDefaults::standard().remove(MorvikConsent::key());
    Root r(ModelTestBed::Start::SignedOut, true);
    // In place before the connect button is pressed, so that it catches the sign-in page the press
    // opens.
    FakeBrowser browser;
    QVERIFY(r.show());
    FocusTruth truth;
    QVERIFY(r.content<ConnectView>());
    QVERIFY(tabTo(r.content<ConnectView>()->connectButton()));
    FOCUS_STEP(truth, u"Tab to the connect button"_s);
    pressKey(Qt::Key_Space);
    QVERIFY(browser.waitForOpened());
    // The focus is checked while the sign-in is still open as well, when the connect screen is
    // waiting for an answer.
    FOCUS_STEP(truth, u"the browser opened"_s);
    test::await(browser.approve());
    QVERIFY(waitUntil([&] { return r.root->page() == RootView::Page::Main; }));
    // Needed before the focus is looked at: the main view may have made the window inactive, and
    // then there would be no focus widget at all.
    QVERIFY(r.keepActive());
    QVERIFY2(waitUntil([&] { return r.inTheWeek(); }), qPrintable(focusName() + QString::fromLatin1(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")));
    FOCUS_STEP(truth, u"connected"_s);
}

void FocusAfterActionsTest::startingAfterTheFirstRunLeadsIntoTheWeek()
{
    UserDefaults::standard().remove(MorvikConsent::key());
    // Signed in but with no consent, which makes the root show the first-run pages before the
    // week.
    Root r(ModelTestBed::Start::SignedIn, false);
    QVERIFY(r.show());
    FocusTruth truth;
    MorvikOnboarding* pages = r.content<CalendarOnboarding>()->onboarding();
    // Two Returns lead from the first page to the third. The last step is taken with Space on the
    // forward button, so both keys are covered.
    for (int i = 0; i < 2; ++i) {
        pressKey(Qt::Key_Return);
        FOCUS_STEP(truth, u"次へ"_s);
    }
    QVERIFY(tabTo(pages->forwardButton()));
    FOCUS_STEP(truth, u"Tab to 使い始める"_s);
    pressKey(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return r.root->page() == RootView::Page::Main; }));
    QVERIFY(r.keepActive());
    QVERIFY2(waitUntil([&] { return r.inTheWeek(); }), qPrintable(focusName() + QString::fromLatin1(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")));
    FOCUS_STEP(truth, u"使い始める"_s);
    QVERIFY(FocusRing::shown(QApplication::focusWidget()));
}

void FocusAfterActionsTest::theMiniWindowInAndOutTakesTheFirstControl()
{
    Root r(ModelTestBed::Start::SignedIn, true);
    QVERIFY(r.show());
    FocusTruth truth;
    auto* main = r.content<MainView>();
    QVERIFY(main);
    // Puts the focus on a control of the main view, which goes away when the mini window replaces
    // that view.
    QVERIFY(tabTo(main->findChild<Toolbar*>()->miniButton()));
    FOCUS_STEP(truth, u"Tab to the mini button"_s);
    pressKey(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitUntil([&] { return r.root->page() == RootView::Page::Mini; }));
    auto* mini = r.content<MiniView>();
    // The general rule first: the focus is on the first control in reading order. The comparison
    // below then pins that control to the back button, so a new control placed before it shows up
    // as a failure.
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == FocusWatch::readingOrder(mini).value(0); }));
    FOCUS_STEP(truth, u"Ctrl+Shift+M: the mini window"_s);
    QCOMPARE(QApplication::focusWidget(), mini->backButton());
    QVERIFY(FocusRing::shown(mini->backButton()));

    pressKey(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitUntil([&] { return r.root->page() == RootView::Page::Main; }));
    QVERIFY(r.keepActive());
    // The content is asked for again, since the view shown now need not be the one from before the
    // switch.
    main = r.content<MainView>();
    QVERIFY(waitUntil([&] { return main->isAncestorOf(QApplication::focusWidget()); }));
    FOCUS_STEP(truth, u"Ctrl+Shift+M: the main window"_s);
    QCOMPARE(QApplication::focusWidget(), FocusWatch::readingOrder(main).value(0));
}

void FocusAfterActionsTest::gitHubSignInKeepsTheFocusWhereTheUserIs_data()
{
    // The value says where the user is when the sign-in completes: at the panel's sign-in, at the
    // tab's sign-in, or gone back to the week while the code waits.
    QTest::addColumn<QString>("where");
    QTest::newRow("the right panel's sign-in") << u"panel"_s;
    QTest::newRow("the GitHub tab's sign-in") << u"tab"_s;
    QTest::newRow("the week, meanwhile") << u"week"_s;
}

void FocusAfterActionsTest::gitHubSignInKeepsTheFocusWhereTheUserIs()
{
    QFETCH(QString, where);
    Week w;
    QVERIFY(w.open(false, where == u"tab"_s ? MainTab::github() : MainTab::calendar()));
    FocusTruth truth;
    QPushButton* connect = nullptr;
    if (where == u"tab"_s) {
        // The GitHub tab shows the prompt in its centre until the sign-in is done, then the issue
        // list. That is why the centre is cast to another class further down.
        auto* prompt = qobject_cast<GitHubPrompt*>(w.view->centre());
        QVERIFY(prompt);
        connect = prompt->connectButton();
    } else {
        connect = w.view->findChild<DeadlinesSection*>()->connectButton();
    }
    QVERIFY(connect);
    QVERIFY(tabTo(connect));
    FOCUS_STEP(truth, u"Tab to GitHub に接続"_s);
    pressKey(Qt::Key_Space);
    // Pressing the button brings up the code in place of the sign-in offer, so the focus is
    // checked once here and again after the approval.
    QVERIFY(waitUntil([&] { return w.github->deviceCode().has_value(); }));
    FOCUS_STEP(truth, u"the code"_s);
    if (where == u"week"_s) {
        QVERIFY(tabUntil([&](QWidget* f) { return f == w.grid()->hourArea(); }));
        FOCUS_STEP(truth, u"back to the week"_s);
    }
    // Kept for the comparison in the week's row only. In the other rows this widget may be gone
    // after the sign-in, so it must not be used there.
    QWidget* const before = QApplication::focusWidget();
    QVERIFY(approveGitHub(w));
    // A focus that should stay put gives nothing to wait for, so a fixed time is left for a late
    // move to show itself.
    QTest::qWait(100);
    FOCUS_STEP(truth, u"signed in"_s);
    QWidget* const focus = QApplication::focusWidget();
    if (where == u"week"_s) {
        // The user has moved on, so the finished sign-in must not pull the focus away: it has to
        // be the very same widget.
        QCOMPARE(focus, before);
    } else if (where == u"tab"_s) {
        auto* list = qobject_cast<IssueListView*>(w.view->centre());
        QVERIFY(list);
        QVERIFY2(list->isAncestorOf(focus), qPrintable(focusName()));
    } else {
        QVERIFY2(w.view->findChild<DeadlinesSection*>()->isAncestorOf(focus), qPrintable(focusName()));
    }
    // A Return now does not step the week back.
    const QDateTime anchor = w.model().anchor();
    if (!qobject_cast<QAbstractButton*>(focus))
        pressKey(Qt::Key_Return);
    QCOMPARE(w.model().anchor(), anchor);
}

void FocusAfterActionsTest::closingAnIssueLeavesTheKeyboardOnTheNextRow_data()
{
    QTest::addColumn<bool>("fromDetail");
    QTest::newRow("from its row") << false;
    QTest::newRow("from its detail") << true;
}

void FocusAfterActionsTest::closingAnIssueLeavesTheKeyboardOnTheNextRow()
{
    QFETCH(bool, fromDetail);
    Week w;
    QVERIFY(w.open(true, MainTab::github()));
    auto* list = qobject_cast<IssueListView*>(w.view->centre());
    QVERIFY(list);
    FocusTruth truth;
    // Into the list by the arrows, onto its second row.
    pressKey(Qt::Key_Down);
    FOCUS_STEP(truth, u"↓ in the scopes"_s);
    pressKey(Qt::Key_Right);
    FOCUS_STEP(truth, u"→ into the list"_s);
    QCOMPARE(QApplication::focusWidget(), list->rows());
    pressKey(Qt::Key_Down);
    FOCUS_STEP(truth, u"↓ in the list"_s);
    // Copied now, because the selection moves on when the issue is closed.
    const std::optional<QString> closing = list->rows()->selectionID();
    QVERIFY(closing);
    // The row after it, which takes its place.
    QString next;
    const QList<IssueRows::Entry>& entries = list->rows()->entries();
    // Looks for the closing issue, then for the first open issue after it; entries with no issue
    // are passed over. With A open, B open, C closed and D open, closing B gives D. Closing the
    // last open one leaves next empty, which the check below stops.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].issue && entries[i].id() == *closing)
            for (qsizetype j = i + 1; j < entries.size() && next.isEmpty(); ++j)
                if (entries[j].issue && !entries[j].issue->closed.value_or(false))
                    next = entries[j].id();
    QVERIFY(!next.isEmpty());

    CloseIssueSheet* sheet = nullptr;
    if (fromDetail) {
        IssueDetail* detail = nullptr;
        // Choosing a row opens its detail too, so the detail needs no key of its own, only a wait
        // until it is visible.
        QVERIFY(waitUntil([&] { return w.detail() && (detail = w.detail()->issueDetail()) && detail->isVisible(); }));
        QVERIFY(tabTo(detail->closeButton()));
        FOCUS_STEP(truth, u"Tab to the detail's イシューを閉じる…"_s);
        pressKey(Qt::Key_Space);
        // The sheet is a window of its own and has to be active before text and Tab can go to it.
        // The condition keeps the pointer once it is there.
        QVERIFY(waitUntil([&] { return (sheet = detail->closeSheet()) && sheet->isActiveWindow(); }));
    } else {
        QVERIFY(tabTo(list->rows()->closeButton()));
        FOCUS_STEP(truth, u"Tab to イシューを閉じる…"_s);
        pressKey(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return (sheet = list->closeSheet()) && sheet->isActiveWindow(); }));
    }
    FOCUS_STEP(truth, u"the sheet"_s);
    commitText(sheet->memoEditor(), u"直しました"_s);
    QVERIFY(tabTo(sheet->closeButton()));
    FOCUS_STEP(truth, u"Tab to メモを残して閉じる"_s);
    // The sheet may be deleted when it closes. The guarded pointer becomes null then, so the wait
    // can ask it whether the sheet is hidden or gone without touching freed memory.
    QPointer<CloseIssueSheet> gone(sheet);
    pressKey(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return !gone || !gone->isVisible(); }));
    // (The offscreen platform may leave no window active when a sheet
    // closes; a desktop gives its window back.)
    if (!waitUntil([&] { return w.window.isActiveWindow(); }, std::chrono::milliseconds(300))) {
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
    }
    QTest::qWait(50);
    FOCUS_STEP(truth, u"closed"_s);
    // Both rows end in the list, even when the issue was closed from its detail: the focus is on
    // the rows and the selection on the issue worked out before.
    QCOMPARE(QApplication::focusWidget(), list->rows());
    QCOMPARE(list->rows()->selectionID(), std::optional<QString>(next));
    QVERIFY(FocusRing::shown(list->rows()));
}

void FocusAfterActionsTest::theUpdateWindowReadyKeepsAControlInSight_data()
{
    QTest::addColumn<bool>("buildTree");
    // The two rows differ in where the focus may go: an installed application can be restarted
    // into the update, a build tree is never swapped.
    QTest::newRow("an installed application") << false;
    QTest::newRow("a build tree, never swapped") << true;
}

void FocusAfterActionsTest::theUpdateWindowReadyKeepsAControlInSight()
{
    QFETCH(bool, buildTree);
    UpdateWorld u;
    QVERIFY(u.listening);
    updatingTessaly();
    if (buildTree) {
        // The host is pointed at a build folder with an executable in it. This has to be done
        // before the update is offered and installed.
        const QString tree = u.path(u"src/.build/bin"_s);
        QVERIFY(QDir().mkpath(tree));
        UpdateWorld::writeFile(tree + u"/tessaly"_s, "#!/bin/sh\n", 0755);
        u.host.application = tree;
    }
    // Built from the inside out: an archive of build 11, a release that describes it, a signature
    // over that, then published. It has to be published before the check that follows.
    u.publish(u.sign(u.release(11, UpdateWorld::archive(11).bytes())));
    QVERIFY(u.checkAndWait());
    MorvikUpdateWindow window(u.updater());
    window.show();
    // Asked for after show() and checked for null before use; the view is this window itself, as
    // the cast below shows.
    QWidget* shown = window.window();
    QVERIFY(shown && QTest::qWaitForWindowActive(shown));
    auto* view = qobject_cast<MorvikUpdateView*>(shown);
    QVERIFY(view);
    FocusTruth truth;
    QVERIFY(tabTo(view->updateButton()));
    FOCUS_STEP(truth, u"Tab to 更新する"_s);
    pressKey(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return u.updater().state().kind == UpdateState::Kind::Ready; }, std::chrono::seconds(20)));
    QTest::qWait(50);
    FOCUS_STEP(truth, u"ready"_s);
    // With nothing to restart, the focus rests on the window itself and on no button; otherwise it
    // goes to the restart button.
    if (buildTree)
        QCOMPARE(QApplication::focusWidget(), shown);
    else
        QCOMPARE(QApplication::focusWidget(), view->restartButton());
    // The key that began the update was Space. If the focus went to the later button, a second
    // press would put the update off unasked.
    QVERIFY(!view->laterButton()->hasFocus());
    // Space presses nothing unseen: the window stays.
    if (buildTree) {
        pressKey(Qt::Key_Space);
        QTest::qWait(50);
        QVERIFY(shown->isVisible());
        QCOMPARE(u.updater().state().kind, UpdateState::Kind::Ready);
    }
}

void FocusAfterActionsTest::sendingFeedbackLeadsToTheSentState()
{
    FeedbackWorld f;
    QVERIFY(f.listening);
    MorvikFeedbackWindows windows(f.client());
    windows.form().show();
    QWidget* shown = windows.form().window();
    QVERIFY(shown && QTest::qWaitForWindowActive(shown));
    auto* form = qobject_cast<MorvikFeedbackForm*>(shown);
    QVERIFY(form);
    FocusTruth truth;
    // The form opens ready for typing, with no Tab needed.
    QCOMPARE(QApplication::focusWidget(), form->textEditor());
    commitText(form->textEditor(), u"週の表で祝日が分かるとうれしいです"_s);
    QVERIFY(tabTo(form->sendButton()));
    FOCUS_STEP(truth, u"Tab to 送る"_s);
    pressKey(Qt::Key_Space);
    // The sent page shows only after the send has gone through, so this also waits for the answer.
    QVERIFY(waitUntil([&] { return form->donePage()->isVisible(); }));
    QTest::qWait(50);
    // The sent state is told as it appears, and the keyboard is on its
    // default button.
    QVERIFY(truth.wasTold(QAccessible::ObjectShow, u"送りました"_s));
    FOCUS_STEP(truth, u"送る"_s);
    QCOMPARE(QApplication::focusWidget(), form->closeButton());
    QVERIFY(FocusRing::shown(form->closeButton()));
}

void FocusAfterActionsTest::switchingTabsTakesTheKeyboardAlong()
{
    Week w;
    QVERIFY(w.open(true));
    FocusTruth truth;
    // Starts on a widget that is hidden by the switch, so that the focus has to be moved and
    // cannot just stay.
    QVERIFY(tabUntil([&](QWidget* f) { return f == w.grid()->hourArea(); }));
    FOCUS_STEP(truth, u"Tab to the events"_s);
    pressKey(Qt::Key_2, Qt::ControlModifier);
    auto* list = qobject_cast<IssueListView*>(w.view->centre());
    // The centre is cast again at each poll, because it changes with the tab; the wait ends with
    // the list that is really shown.
    QVERIFY(waitUntil([&] { return (list = qobject_cast<IssueListView*>(w.view->centre())) && list->isVisible(); }));
    QTest::qWait(50);
    FOCUS_STEP(truth, u"Ctrl+2"_s);
    QVERIFY2(list->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
    pressKey(Qt::Key_1, Qt::ControlModifier);
    // The grid is looked up again at each poll. The focus has to be back inside it, not on the tab
    // control or the toolbar.
    QVERIFY(waitUntil([&] { return w.grid()->isVisible(); }));
    QTest::qWait(50);
    FOCUS_STEP(truth, u"Ctrl+1"_s);
    QVERIFY2(w.grid()->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
}

void FocusAfterActionsTest::everyWindowAndViewHoldsTheFocusTruth_data()
{
    QTest::addColumn<QString>("view");
    // Each string is both the row's name and the value the test branches on. A name without a
    // branch of its own would walk the plain week and still pass, so a new view needs an entry
    // here and a branch below.
    for (const char* view : {"the week", "an event's detail", "the event editor", "the GitHub tab", "an issue's detail",
                             "the GitHub sign-in", "the mini window", "the connect screen", "the first-run pages",
                             "the settings", "the feedback form", "the sent feedback", "the update window",
                             "the due editor", "the close sheet"})
        QTest::newRow(view) << QString::fromUtf8(view);
}

// Each branch brings up one view and walks it with walkTabs(), which returns a description of what
// broke, or an empty string. The branches with a scene of their own return early; the rest share
// the main window made further down.
void FocusAfterActionsTest::everyWindowAndViewHoldsTheFocusTruth()
{
    QFETCH(QString, view);
    if (view == u"the mini window"_s || view == u"the connect screen"_s || view == u"the first-run pages"_s) {
        UserDefaults::standard().remove(MorvikConsent::key());
        const bool firstRun = view == u"the first-run pages"_s;
        Root r(view == u"the connect screen"_s ? ModelTestBed::Start::SignedOut : ModelTestBed::Start::SignedIn,
               !firstRun);
        // Set before show(), so the root view comes up in the mini window and no switch takes
        // place.
        if (view == u"the mini window"_s)
            r.bed.model->toggleMini();
        QVERIFY(r.show());
        QVERIFY(r.keepActive());
        FocusTruth truth;
        const QString broken = walkTabs(truth, view);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        if (firstRun) {
            // The other pages, by Return.
            for (int page = 1; page < 3; ++page) {
                pressKey(Qt::Key_Return);
                const QString next = walkTabs(truth, view + u" "_s + QString::number(page + 1));
                QVERIFY2(next.isEmpty(), qPrintable(next));
            }
        }
        return;
    }
    if (view == u"the settings"_s) {
        WholeAppScene a;
        SettingsView* settings = a.settings();
        QVERIFY(settings);
        FocusTruth truth;
        const QString broken = walkTabs(truth, view, 120);
        // Hidden before the check, because QVERIFY2 leaves the function on failure and the
        // settings would stay open.
        settings->hide();
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        return;
    }
    if (view == u"the feedback form"_s || view == u"the sent feedback"_s) {
        FeedbackWorld f;
        QVERIFY(f.listening);
        MorvikFeedbackWindows windows(f.client());
        // The two rows use two windows of the same host: the form, and the list of what was sent.
        MorvikFeedbackWindow& host = view == u"the feedback form"_s ? windows.form() : windows.list();
        host.show();
        QVERIFY(host.window() && QTest::qWaitForWindowActive(host.window()));
        FocusTruth truth;
        const QString broken = walkTabs(truth, view);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        return;
    }
    if (view == u"the update window"_s) {
        UpdateWorld u;
        QVERIFY(u.listening);
        updatingTessaly();
        u.publish(u.sign(u.release(11, UpdateWorld::archive(11).bytes())));
        QVERIFY(u.checkAndWait());
        MorvikUpdateWindow window(u.updater());
        window.show();
        QVERIFY(window.window() && QTest::qWaitForWindowActive(window.window()));
        FocusTruth truth;
        const QString broken = walkTabs(truth, view);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        return;
    }

    Week w;
    // The sign-in row alone starts without GitHub. It opens on the GitHub tab like the tab's own
    // row, and connect() below brings up the code.
    const bool github = view != u"the GitHub sign-in"_s;
    QVERIFY(w.open(github, view == u"the GitHub tab"_s || view == u"the GitHub sign-in"_s ? MainTab::github()
                                                                                         : MainTab::calendar()));
    if (view == u"an event's detail"_s) {
        // The found event is used without a check for a miss, which relies on Week::open() having
        // added 定例.
        w.model().setSelected(Selected(*std::find_if(w.model().weekEvents().cbegin(), w.model().weekEvents().cend(),
                                                     [](const CalendarEvent& e) { return e.title == u"定例"_s; })));
        QVERIFY(waitUntil([&] { return w.detail() && w.detail()->eventDetail(); }));
    } else if (view == u"the event editor"_s) {
        QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return w.panel() && w.panel()->editor(); }));
    } else if (view == u"an issue's detail"_s) {
        // The first issue is taken whatever its state, so the scene has to hold at least one.
        w.model().setSelected(Selected(Deadline(w.github->issues().first())));
        QVERIFY(waitUntil([&] { return w.detail() && w.detail()->issueDetail() && w.detail()->issueDetail()->detail(); }));
    } else if (view == u"the GitHub sign-in"_s) {
        w.github->connect();
        QVERIFY(waitUntil([&] { return w.github->deviceCode().has_value(); }));
    }
    FocusTruth truth;
    if (view == u"the due editor"_s || view == u"the close sheet"_s) {
        // The sheets are opened directly and not through a detail or the list, so the walk depends
        // on the sheet alone.
        QWidget* sheet = nullptr;
        if (view == u"the due editor"_s) {
            DueEditing editing;
            editing.issue = w.github->issues().first();
            sheet = new DueEditor(*w.github, editing, &dueDayPicker);
        } else {
            sheet = new CloseIssueSheet(*w.github, w.github->issues().first());
        }
        // The dialog flag has to be given here: setParent() without it would make the sheet an
        // ordinary child inside the main window. As a dialog it stays a window of its own, owned
        // by the main window.
        sheet->setParent(&w.window, Qt::Dialog);
        sheet->setWindowModality(Qt::WindowModal);
        // The sheet deletes itself once closed, so nothing below may use it after close().
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        // Settled: the sheet active with the keyboard in it.
        QVERIFY(waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return QApplication::activeWindow() == sheet && focus && (focus == sheet || sheet->isAncestorOf(focus));
        }));
        QTest::qWait(50);
        const QString broken = walkTabs(truth, view);
        // Closed before the check for the same reason as the settings: a failed QVERIFY2 returns
        // at once.
        sheet->close();
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        return;
    }
    // Reached by the week itself, the details, the event editor, the GitHub tab and the sign-in,
    // each in the main window as the branches above left it.
    const QString broken = walkTabs(truth, view, 120);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// The class is declared in this source file and has Q_OBJECT, so the moc output has to be included
// after it for the test to link.
TESSALY_TEST_MAIN(FocusAfterActionsTest)
#include "FocusAfterActionsTest.moc"
