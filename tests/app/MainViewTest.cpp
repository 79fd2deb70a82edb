/*
 * Drives a MainView in a shown window against fake Google and GitHub services and checks what the
 * user would see: banners, status bar, tabs, right panel, focus and keys. Two scenes do most of
 * the set-up, one with two calendar events and a GitHub model that is not signed in, the other
 * with a GitHub account synced before the view is made. A test changes a model, the stored tab or
 * an environment variable, or sends clicks and keys, then reads the view's accessors, waiting
 * where the effect comes through the event loop. The view refers to both models, so it has to go
 * before them. The stored tab and the environment are shared by the whole process, so they are put
 * back between tests.
 */
#include "app/CalendarSearchField.h"
#include "app/MainView.h"
#include "app/TabButton.h"
#include "app/Toolbar.h"
#include "core/Detach.h"
#include "design/IconButton.h"
#include "design/LineLabel.h"
#include "design/ProblemBanner.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"
#include "github/GitHubModelHarness.h"
#include "github_ui/DeadlinesSection.h"
#include "issues/views/DuesList.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "github_ui/WaitingForCode.h"
#include "panels/DetailPanel.h"
#include "panels/IssueDetail.h"
#include "panels/DueLine.h"
#include "panels/DetailLine.h"
#include "issues/views/CloseIssueSheet.h"
#include "panels/GitHubLinkButton.h"
#include "panels/RightPanel.h"
#include "model/ModelTestBed.h"
#include "panels/CalendarToggleList.h"
#include "panels/MiniMonth.h"
#include "panels/NextEventCard.h"
#include "panels/TodayRest.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"
#include "week/WeekHeader.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The member order matters: members are destroyed last to first, so the window goes first and
// takes its child, the view, with it while both models still live. The view pointer therefore owns
// nothing.
struct MainScene {
    ModelTestBed bed;
    GitHubModel github;
    QWidget window;
    MainView* view = nullptr;

    // Two one-hour events on the same Wednesday, in different calendars. The tests that expect two
    // events in the week, or "2件" in the status bar, count these. They are added before the model
    // is made, so its first load finds them.
    MainScene()
    {
        bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 10));
        bed.addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
        bed.makeModel();
    }

    // The view is made here and not in the constructor, so a test can first store a tab or add
    // events. Until this has run, view is null and the helpers that go through it must not be
    // called.
    void show()
    {
        view = new MainView(*bed.model, github, &window);
        window.resize(1180, 760);
        // The window has no layout, so nothing would size its child: the view is given the
        // window's size by hand, before the first frame.
        view->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Shown as the window the user works in, the keyboard's.
    void showActive()
    {
        show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Found through the view on each call, with no check for null: it needs a shown scene whose
    // view holds the calendar search field.
    QLineEdit* searchLine() const { return view->findChild<CalendarSearchField*>()->lineEdit(); }
    // A calendar's row in the sidebar: somewhere in the window away from the
    // search field and the right panel.
    QWidget* elsewhere() const { return view->sidebar()->findChild<CalendarToggleList*>(); }

    CalendarModel& model() { return *bed.model; }
};

// The main view beside the fake GitHub's demo account, synced before the
// view is made, in a shown window: on `tab` when one is given, at `size`.
struct DemoScene {
    // Destroyed in reverse order: the window, the calendar scene, the GitHub model, and last the
    // harness that made that model. The scene is optional because it may only be built once GitHub
    // has synced. Only its calendar model serves here; its own window is never shown and its own
    // GitHub model stays unused.
    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> github;
    std::optional<MainScene> scene;
    QWidget window;
    MainView* view = nullptr;

    // The view goes first, then the fake, then the models.
    ~DemoScene()
    {
        // Deleting the view also takes it out of the window's children, so the window does not
        // delete it a second time. When open() gave up early the pointer is still null and this
        // does nothing.
        delete view;
        h.stop();
    }

    // Returns false where a step fails instead of asserting, because a QVERIFY in here would leave
    // only this function. The caller wraps the call in its own QVERIFY, which ends the test.
    bool open(const std::optional<QString>& tab = std::nullopt, QSize size = QSize(1180, 760))
    {
        if (!h.start())
            return false;
        // The order counts: the account is filled and the token stored before the model is made
        // and settled, so the first sync already brings the demo issues.
        h.fake->seedDemo(QDate(2026, 12, 9));
        h.signIn();
        github = h.model();
        if (!GitHubModelHarness::settle(*github))
            return false;
        // Stored before the view is made, so the view starts on this tab. With no tab given the
        // key stays absent, as init() left it, and the calendar tab shows.
        if (tab)
            UserDefaults::standard().setValue(u"mainTab"_s, *tab);
        scene.emplace();
        // The calendar's bed made a keyring of its own: the GitHub token goes in.
        h.signIn();
        view = new MainView(scene->model(), *github, &window);
        window.resize(size);
        view->resize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// What fills a slot: the hosted view's class, or the name of a placeholder
// that still stands for a view not yet built.
QString placeholderName(QWidget* widget)
{
    // Null gives an empty string, a placeholder gives its whole object name with the prefix, and
    // another widget gives its class name without the namespace: "tessaly::WeekGrid" becomes
    // "WeekGrid". The name comes from the meta-object, so a class without Q_OBJECT would report
    // its nearest base class that has it.
    if (!widget)
        return QString();
    if (widget->objectName().startsWith(u"placeholder:"_s))
        return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()).remove(u"tessaly::"_s);
}

// Whether the centre pane takes the width up to the view's trailing edge,
// as it does with no right panel beside it.
bool centreReachesTheEdge(const MainView* view)
{
    // The mapped point is one past the centre's last pixel, which is why it is compared with the
    // width itself. A centre 900 wide that starts at x = 280 maps to 1180, the edge of a view 1180
    // wide. A hidden or missing centre counts as not reaching it.
    const QWidget* centre = view->centre();
    return centre && centre->isVisible() && centre->mapTo(view, QPoint(centre->width(), 0)).x() == view->width();
}

} // namespace

// QtTest runs the private slots in the order they are declared here, not in the order of the
// bodies below. A slot ending in _data supplies the rows for the test it is named after, and
// init() and cleanup() run around each row.
class MainViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The setting outlives a test, so a tab stored by one would decide where the next one starts.
    // Tests that want a certain tab store it after this has run.
    void init() { UserDefaults::standard().remove(u"mainTab"_s); }
    // Runs after a failed test too, so a test may point these variables at a dead address and need
    // not restore them on each way out.
    void cleanup()
    {
        qunsetenv("TESSALY_GOOGLE_API_URL");
        qunsetenv("TESSALY_GITHUB_API_URL");
    }

    void calendarBannerCloses();
    void failingGoogleReplyKeepsTheWeek();
    void noNetworkShowsItsProblem();
    void githubBannerComesAfterTheCalendarBanner();
    void refusedGitHubTokenOffersOnlyANewSignIn();
    void networkDownTellsGoogleFromGitHub();
    void statusBar();
    void altArrowsCarryTheEventIntoTheNextWeek();
    void googleLabel_data();
    void googleLabel();
    void tabs_data();
    void tabs();
    void tabFollowsTheSetting();
    void rightPanelFollowsSelectionAndDraft_data();
    void rightPanelFollowsSelectionAndDraft();
    void overviewOffersGitHub();
    void leavingPanelKeepsItsDetail();
    void usableAtTheSmallestWindow();
    void issueClosedFromItsRowIsNotOfferedAgain();
    void escapeInTheSearchFieldEmptiesItFirst();
    void editorKeysActWhereverTheFocusIs_data();
    void editorKeysActWhereverTheFocusIs();
    void sidebarFollowsTheModel();
    void noFrameIsHalfLaidOutWhenTheCalendarsArrive();
    void changeNotice();
    void milestoneHook_data();
    void milestoneHook();
    void milestoneHookOnArrival_data();
    void milestoneHookOnArrival();
    void githubTabHasItsScreen();
    void tabShownAgainShowsWhatChangedWhileHidden();
    void listGivenUpFollowsNothing();
    void rightPanelShownAgainShowsWhatChangedWhileAway_data();
    void rightPanelShownAgainShowsWhatChangedWhileAway();
};

void MainViewTest::calendarBannerCloses()
{
    MainScene s;
    s.show();
    QVERIFY(!s.view->calendarBanner());
    // The detail is what gives the banner its copy button. The empty third value leaves it without
    // a fix button.
    s.model().setProblem(Problem{u"読み込めませんでした。"_s, u"HTTP 500"_s, std::nullopt});
    ProblemBanner* banner = s.view->calendarBanner();
    QVERIFY(banner);
    QCOMPARE(banner->messageLabel()->text(), u"読み込めませんでした。"_s);
    QVERIFY(banner->copyButton());
    QVERIFY(!banner->fixButton());
    QVERIFY(banner->closeButton());
    // The click goes through the model: the model's problem is cleared and the view drops the
    // banner in answer. The banner pointer is not used after this, since the widget may be gone.
    banner->closeButton()->click();
    QVERIFY(!s.model().problem());
    QVERIFY(!s.view->calendarBanner());
}

void MainViewTest::failingGoogleReplyKeepsTheWeek()
{
    MainScene s;
    s.show();
    QCOMPARE(s.model().weekEvents().size(), 2);
    // Only the primary calendar's events fail. The failure is scripted ten times and not once, so
    // a request made again would meet it too and not succeed by chance.
    s.bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.status = 500, .times = 10});
    s.bed.reload(false, true);
    QVERIFY(s.view->calendarBanner());
    QVERIFY(!s.view->calendarBanner()->problem().message.isEmpty());
    // What was shown stays shown.
    QCOMPARE(s.model().weekEvents().size(), 2);
}

void MainViewTest::noNetworkShowsItsProblem()
{
    MainScene s;
    s.show();
    // Nothing listens there.
    qputenv("TESSALY_GOOGLE_API_URL", "http://127.0.0.1:9/calendar/v3");
    // The two events were loaded while the fake still answered; this reload is the first to meet
    // the dead address. The count of 2 below thus shows that the loaded week survives a failed
    // connection as well as an error reply.
    s.bed.reload(false, true);
    QVERIFY(s.view->calendarBanner());
    QVERIFY(s.view->calendarBanner()->problem().message.contains(u"接続できませんでした"_s));
    QCOMPARE(s.model().weekEvents().size(), 2);
}

void MainViewTest::githubBannerComesAfterTheCalendarBanner()
{
    MainScene s;
    s.show();
    // GitHub's problem is set first on purpose: the calendar's banner must still come out on top,
    // so the place does not depend on which problem arrived first.
    s.github.setProblem(Problem{u"GitHub に問題"_s, std::nullopt, std::nullopt});
    s.model().setProblem(Problem{u"Google に問題"_s, std::nullopt, std::nullopt});
    ProblemBanner* calendar = s.view->calendarBanner();
    ProblemBanner* github = s.view->githubBanner();
    QVERIFY(calendar && github);
    // Gives the event loop a turn so the layout can place both banners. Before that their
    // positions would mean nothing.
    QTest::qWait(10);
    QVERIFY(calendar->mapTo(s.view, QPoint()).y() < github->mapTo(s.view, QPoint()).y());
    QVERIFY(github->closeButton());
    // Each banner belongs to one model: closing this one clears GitHub's problem and leaves the
    // calendar's banner standing.
    github->closeButton()->click();
    QVERIFY(!s.github.problem());
    QVERIFY(!s.view->githubBanner());
    QVERIFY(s.view->calendarBanner());
}

void MainViewTest::refusedGitHubTokenOffersOnlyANewSignIn()
{
    using namespace std::chrono_literals;
    GitHubModelHarness h;
    QVERIFY(h.start());
    ModelTestBed bed;
    bed.makeModel();
    h.signIn();
    GitHubModel github(*h.clock);
    QVERIFY(GitHubModelHarness::settle(github));
    // The refusal is scripted twice because one alone is not final: the model sleeps on its clock
    // after the first and asks again. The second refusal is what makes it need a new connection.
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"Bad credentials"})"));
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"Bad credentials"})"));
    // Held and not awaited: the reload comes to a sleep on the fake clock, which moves only when
    // the test moves it, so awaiting it here would never end.
    auto reload = github.reload();
    // The clock may be moved only once the sleep is registered. Moved earlier, the two seconds
    // would be spent before the sleep began and the reload would stay asleep.
    QVERIFY(waitUntil([&] { return h.clock->pendingSleeps() == 1; }));
    h.clock->advance(2s);
    test::await(std::move(reload));
    QVERIFY(github.needsReconnect());

    // The view is made after the token was refused, so this also checks that a problem already
    // present when the view is built gets its banner.
    QWidget window;
    auto* view = new MainView(*bed.model, github, &window);
    window.show();
    ProblemBanner* banner = view->githubBanner();
    QVERIFY(banner);
    // This problem cannot be dismissed, only fixed, so the banner has no close button. The
    // account's name stays in the status bar meanwhile.
    QVERIFY(!banner->closeButton());
    QVERIFY(banner->fixButton());
    QCOMPARE(banner->fixButton()->text(), u"もう一度接続"_s);
    QCOMPARE(view->githubMenu()->text(), u"GitHub："_s + *github.login());
    QVERIFY(!view->githubMenu()->isHidden());

    // The fix button starts the device sign-in again. The code arrives by way of the fake service,
    // hence the wait before the phase is read.
    banner->fixButton()->click();
    QVERIFY(waitUntil([&] { return github.deviceCode().has_value(); }));
    QCOMPARE(github.phase(), GitHubModel::Phase::WaitingForCode);
    // The view goes while both models and the fake are still running, the same order as in
    // DemoScene's destructor.
    delete view;
    h.stop();
}

void MainViewTest::networkDownTellsGoogleFromGitHub()
{
    GitHubModelHarness h;
    QVERIFY(h.start());
    // Both services are loaded while they still answer, so the failures below come from the
    // reloads alone and not from a first load.
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 10));
    bed.makeModel();
    auto github = h.syncedModel();
    QWidget window;
    auto* view = new MainView(*bed.model, *github, &window);
    window.resize(1180, 760);
    window.show();

    // The network goes: nothing listens at either address.
    qputenv("TESSALY_GOOGLE_API_URL", "http://127.0.0.1:9/calendar/v3");
    qputenv("TESSALY_GITHUB_API_URL", "http://127.0.0.1:9");
    // Both reloads are finished before a banner is fetched, so neither pointer is taken before its
    // problem exists.
    bed.reload(false, true);
    test::await(github->reload());
    ProblemBanner* calendar = view->calendarBanner();
    ProblemBanner* gitHub = view->githubBanner();
    QVERIFY(calendar && gitHub);

    // Two banners a user can tell apart, each with its detail to copy.
    QCOMPARE(calendar->problem().message,
             u"Google カレンダーのサーバ（127.0.0.1:9）に接続できませんでした。インターネットにつながっているか確かめてください。"_s);
    // The two messages differ in the name of the service. The host is shown with its port but
    // without the path: "/calendar/v3" from the Google address appears in neither the message nor
    // the detail.
    QCOMPARE(gitHub->problem().message,
             u"GitHub のサーバ（127.0.0.1:9）に接続できませんでした。インターネットにつながっているか確かめてください。"_s);
    QVERIFY(calendar->copyButton() && gitHub->copyButton());
    const QString googleDetail = calendar->problem().detail.value_or(QString());
    QVERIFY2(googleDetail.startsWith(u"サービス：Google カレンダー\nホスト：127.0.0.1:9\nエラー："_s),
             qPrintable(googleDetail));
    QVERIFY(googleDetail.endsWith(u"(ConnectionRefusedError)"_s));
    const QString githubDetail = gitHub->problem().detail.value_or(QString());
    QVERIFY2(githubDetail.startsWith(u"サービス：GitHub\nホスト：127.0.0.1:9\nエラー："_s), qPrintable(githubDetail));

    // The button copies the detail, with service, host and error, and not the sentence the banner
    // shows.
    calendar->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), googleDetail);
    delete view;
    h.stop();
}

void MainViewTest::statusBar()
{
    MainScene s;
    s.show();
    // Two events from the scene and no deadlines, since GitHub is not signed in. For the same
    // reason GitHub's menu is hidden.
    QCOMPARE(s.view->googleMenu()->text(), u"Google：me@example.com"_s);
    QCOMPARE(s.view->summaryLabel()->text(), u"今週の予定 2件・締め切り 0件"_s);
    QVERIFY(!s.view->githubMenu()->isVisible());
    // One week on there are no events. The load of that week has to settle before the label is
    // read again, or it could still be counting the old state.
    s.model().move(1);
    s.bed.settle();
    QCOMPARE(s.view->summaryLabel()->text(), u"今週の予定 0件・締め切り 0件"_s);
}

void MainViewTest::altArrowsCarryTheEventIntoTheNextWeek()
{
    MainScene s;
    // The week starts on Sunday, so Saturday is its last column, 6, and the Sunday after it is
    // column 0 of the next week. One step to the right therefore crosses the week's edge.
    const QDate saturday = wednesday.addDays(3);
    const QDate sunday = wednesday.addDays(4);
    const QJsonObject added = s.bed.addTimed(ModelTestBed::Primary, u"土曜の会議"_s, at(saturday, 13), at(saturday, 14));
    // The model's id for an event joins the calendar's id and the event's own id with a slash. The
    // request path further down is built from the event's own id alone.
    const QString id = ModelTestBed::Primary + u'/' + added.value(u"id"_s).toString();
    s.bed.reload(false, true);
    s.showActive();
    HourArea* hours = s.view->findChild<WeekGrid*>()->hourArea();
    const auto saturdayEvent = std::find_if(s.model().weekEvents().cbegin(), s.model().weekEvents().cend(),
                                            [&](const CalendarEvent& e) { return e.id == id; });
    QVERIFY(saturdayEvent != s.model().weekEvents().cend());
    // The arrow keys act on the selected event. They are sent to the window and not to a certain
    // widget, which is why the scene was shown as the active window.
    s.model().setSelected(Selected(*saturdayEvent));
    const QString patch = ModelTestBed::eventsPath(ModelTestBed::Primary) + u'/' + added.value(u"id"_s).toString();

    // The week the window shows, the event drawn in the column of `day`
    // and counted in the status bar, before its send and after it.
    const auto drawnIn = [&](const QDate& weekStart, int day, int events, int moves) {
        // The same checks run twice. In the first pass the fake clock has not moved, so the move
        // is only shown locally; in the second the delay is over and the change has been sent. The
        // week, the column and the count must be the same in both, so nothing jumps when the reply
        // arrives.
        for (const bool sent : {false, true}) {
            if (sent) {
                // The send waits on the fake clock. Moving it by 700 ms lets the send go out, and
                // the undo stack reaching the expected size marks the move as done.
                s.bed.clock.advance(std::chrono::milliseconds(700));
                QVERIFY(waitUntil([&] { return s.model().undoStack().size() == moves; }));
            }
            s.bed.settle();
            QCOMPARE(hours->days().first().start, at(weekStart));
            QVERIFY(hours->blockFrame(day, id));
            QCOMPARE(s.view->summaryLabel()->text(), u"今週の予定 "_s + QString::number(events) + u"件・締め切り 0件"_s);
        }
        // Counts the requests over the whole test. The three key presses of the first move fall
        // within one delay, as the clock stands still between them, so they make one PATCH and not
        // three; the second move brings the total to two.
        QCOMPARE(s.bed.google.count(patch, "PATCH"), moves);
    };

    // Alt+Down twice, Alt+Right: Sunday 13:30, in the next week, which the
    // window follows.
    QTest::keyClick(&s.window, Qt::Key_Down, Qt::AltModifier);
    // Each Alt+Down moves the event by a quarter of an hour, so two of them take 13:00 to 13:30.
    QTest::keyClick(&s.window, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(&s.window, Qt::Key_Right, Qt::AltModifier);
    // The next week holds nothing but the moved event, so it is drawn in column 0 and the count is
    // 1, with one request so far.
    drawnIn(sunday, 0, 1, 1);
    // A failed check inside the lambda leaves only the lambda. Without this line the test would
    // carry on from a wrong week and report misleading failures.
    QVERIFY(!QTest::currentTestFailed());

    // Alt+Left takes it back to Saturday of the first week (read afresh:
    // the move emptied the cache).
    QTest::keyClick(&s.window, Qt::Key_Left, Qt::AltModifier);
    // Back in the first week: it starts three days before Wednesday, the event is in column 6
    // again, and the count is 3, the scene's two and this one.
    drawnIn(wednesday.addDays(-3), 6, 3, 2);
}

void MainViewTest::googleLabel_data()
{
    QTest::addColumn<std::optional<QString>>("account");
    QTest::addColumn<QString>("label");
    QTest::newRow("known") << std::optional(u"me@example.com"_s) << u"Google：me@example.com"_s;
    QTest::newRow("not yet known") << std::optional<QString>() << u"Google：接続中"_s;
    // An account that is known but empty differs from one not yet known: the first leaves the name
    // blank, the second says that the connection is still being made. A test for an empty string
    // alone would mix them up.
    QTest::newRow("empty") << std::optional(QString()) << u"Google："_s;
}

void MainViewTest::googleLabel()
{
    QFETCH(std::optional<QString>, account);
    QFETCH(QString, label);
    QCOMPARE(MainView::googleLabel(account), label);
}

void MainViewTest::tabs_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("sidebar");
    QTest::newRow("none stored") << std::optional<QString>() << u"WeekGrid"_s << u"Sidebar"_s;
    QTest::newRow("calendar") << std::optional(u"calendar"_s) << u"WeekGrid"_s << u"Sidebar"_s;
    QTest::newRow("github, not connected")
        << std::optional(u"github"_s) << u"GitHubPrompt"_s << u"GitHubSidebar"_s;
    // The stored value is compared exactly. "Calendar" with a capital letter is not "calendar" and
    // opens the GitHub tab; the calendar shows for a missing value or for the exact word.
    QTest::newRow("another value")
        << std::optional(u"Calendar"_s) << u"GitHubPrompt"_s << u"GitHubSidebar"_s;
}

void MainViewTest::tabs()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, centre);
    QFETCH(QString, sidebar);
    // Written before the scene makes its view, which picks its tab from it. In the row with
    // nothing stored, init() has removed the key already.
    if (stored)
        UserDefaults::standard().setValue(u"mainTab"_s, *stored);
    MainScene s;
    s.show();
    QCOMPARE(placeholderName(s.view->centre()), centre);
    QCOMPARE(placeholderName(s.view->sidebar()), sidebar);
}

void MainViewTest::tabFollowsTheSetting()
{
    MainScene s;
    s.show();
    QPointer<QWidget> grid = s.view->centre();
    // The setting is written directly and the view is not told, so it has to notice by itself. The
    // new centre is read on the next line with no wait, so the change must be complete when
    // setValue() returns.
    UserDefaults::standard().setValue(u"mainTab"_s, u"github"_s);
    QCOMPARE(placeholderName(s.view->centre()), u"GitHubPrompt"_s);
    UserDefaults::standard().setValue(u"mainTab"_s, u"calendar"_s);
    QCOMPARE(placeholderName(s.view->centre()), u"WeekGrid"_s);
    // The same tab written again keeps the widgets.
    QPointer<QWidget> again = s.view->centre();
    UserDefaults::standard().setValue(u"mainTab"_s, u"calendar"_s);
    QCOMPARE(s.view->centre(), again.data());
}

void MainViewTest::rightPanelFollowsSelectionAndDraft_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("calendar tab") << u"calendar"_s;
    QTest::newRow("GitHub tab") << u"github"_s;
}

void MainViewTest::rightPanelFollowsSelectionAndDraft()
{
    QFETCH(QString, tab);
    const bool calendarTab = tab == u"calendar"_s;
    UserDefaults::standard().setValue(u"mainTab"_s, tab);
    MainScene s;
    s.show();
    // Asks the view for its panel each time, because the view may drop or replace it between
    // calls. No panel gives an empty optional, which differs from each real state.
    const auto state = [&] {
        auto* panel = qobject_cast<RightPanel*>(s.view->rightPanel());
        return panel ? std::optional(panel->state()) : std::nullopt;
    };
    // With nothing selected or drafted the calendar tab shows the day's
    // overview, fully open from the start; the GitHub tab shows no panel.
    QCOMPARE(bool(s.view->rightPanel()), calendarTab);
    if (calendarTab) {
        QCOMPARE(state(), std::optional(RightPanel::State::Overview));
        // The panel's parent is the frame that slides. The tests take a frame width of 321 as the
        // sign that the panel is fully open.
        QCOMPARE(s.view->rightPanel()->parentWidget()->width(), 321);
    }
    QPointer<QWidget> first = s.view->rightPanel();

    // On the calendar tab the overview is already there, so the detail must appear in that same
    // panel. On the GitHub tab this is what brings a panel in.
    s.model().setSelected(Selected(s.model().weekEvents().constFirst()));
    QCOMPARE(state(), std::optional(RightPanel::State::Detail));
    // A guarded pointer, because on the GitHub tab the panel may be deleted after it slides out.
    // It then turns null, which the wait below accepts as gone.
    QPointer<QWidget> rightPanel = s.view->rightPanel();
    if (calendarTab)
        QCOMPARE(rightPanel.data(), first.data());
    // Its due items are the deadlines block, not the placeholder.
    auto* panel = qobject_cast<RightPanel*>(rightPanel.data());
    QVERIFY(qobject_cast<DeadlinesSection*>(panel->deadlines()));
    QVERIFY(!panel->placeholder());
    // Another selection keeps the same panel.
    s.model().setSelected(Selected(s.model().weekEvents().constLast()));
    QCOMPARE(s.view->rightPanel(), rightPanel.data());

    s.model().setSelected(std::nullopt);
    if (calendarTab) {
        // Back to the overview at once, in the same panel: nothing slides.
        QCOMPARE(s.view->rightPanel(), rightPanel.data());
        QCOMPARE(state(), std::optional(RightPanel::State::Overview));
        QCOMPARE(rightPanel->parentWidget()->width(), 321);
        // An effect on the frame would mean that a fade had begun, so its absence shows that the
        // change was made in place.
        QVERIFY(!rightPanel->parentWidget()->graphicsEffect());
    } else {
        // Slides out: once gone, nothing of it shows and the centre reaches
        // the window's trailing edge.
        QVERIFY(!s.view->rightPanel());
        QVERIFY(waitUntil([&] { return !rightPanel || !rightPanel->isVisible(); }));
        QVERIFY(waitUntil([&] { return centreReachesTheEdge(s.view); }));
    }

    s.model().newEvent();
    QVERIFY(s.model().draft());
    QCOMPARE(state(), std::optional(RightPanel::State::Editing));
    // Fully open after the slide.
    QVERIFY(waitUntil([&] { return s.view->rightPanel()->parentWidget()->width() == 321; }));
    // The fade's effect goes once the slide is over.
    QVERIFY(waitUntil([&] { return !s.view->rightPanel()->parentWidget()->graphicsEffect(); }));
    // Dropping the draft follows the same rule as clearing the selection: the calendar tab falls
    // back to the overview and the GitHub tab has no panel.
    s.model().setDraft(std::nullopt);
    QCOMPARE(bool(s.view->rightPanel()), calendarTab);
    if (calendarTab)
        QCOMPARE(state(), std::optional(RightPanel::State::Overview));

    // Switching tabs brings the overview or takes it away.
    UserDefaults::standard().setValue(u"mainTab"_s, calendarTab ? u"github"_s : u"calendar"_s);
    QCOMPARE(bool(s.view->rightPanel()), !calendarTab);
}

void MainViewTest::overviewOffersGitHub()
{
    GitHubModelHarness h;
    QVERIFY(h.start());
    // Only the calendar model of this scene is used, and show() is not called on it. The view is
    // made below in a window of its own, because it needs a GitHub model that runs on the
    // harness's clock.
    MainScene s;
    QWidget window;
    GitHubModel github(*h.clock);
    auto* view = new MainView(s.model(), github, &window);
    window.resize(1180, 760);
    view->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Nothing selected: the overview with the next event, the rest of today
    // and the deadlines block, which invites the user to connect GitHub.
    auto* panel = qobject_cast<RightPanel*>(view->rightPanel());
    QVERIFY(panel);
    QCOMPARE(panel->state(), RightPanel::State::Overview);
    QVERIFY(panel->nextEventCard()->isVisible());
    QVERIFY(panel->todayRest()->isVisible());
    auto* deadlines = qobject_cast<DeadlinesSection*>(panel->deadlines());
    QVERIFY(deadlines);
    QVERIFY(deadlines->isVisible());
    QCOMPARE(github.phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(deadlines->connectButton());
    QVERIFY(deadlines->connectButton()->isVisible());
    QCOMPARE(deadlines->connectButton()->text(), u"GitHub に接続"_s);
    QVERIFY(!deadlines->addDueButton());

    // Connecting from there shows the device code in the overview.
    QTest::mouseClick(deadlines->connectButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return deadlines->waitingForCode() && deadlines->waitingForCode()->codeLabel(); }));
    QVERIFY(deadlines->waitingForCode()->isVisible());
    // Cancelling takes the model back to signed out. The test waits for that before it deletes the
    // view, so the sign-in does not go on underneath it.
    github.cancelConnect();
    QVERIFY(waitUntil([&] { return github.phase() == GitHubModel::Phase::SignedOut; }));
    // The model is declared after the window and so is destroyed before it. Left to the window,
    // the view would outlive its model; it has to be deleted by hand, and so does the second view
    // below.
    delete view;

    // Once connected, "期日を付ける" asks the due editor to pick an issue.
    h.fake->seedDemo(QDate(2026, 12, 9));
    h.signIn();
    // A second model, made once the token is stored and the account is filled. The first one stays
    // signed out and takes no further part.
    GitHubModel ready(*h.clock);
    QVERIFY(GitHubModelHarness::settle(ready));
    view = new MainView(s.model(), ready, &window);
    view->resize(window.size());
    // The window is on screen already, and a child added to a visible parent stays hidden until it
    // is shown itself.
    view->show();
    panel = qobject_cast<RightPanel*>(view->rightPanel());
    QVERIFY(panel);
    deadlines = qobject_cast<DeadlinesSection*>(panel->deadlines());
    QVERIFY(deadlines && deadlines->addDueButton());
    QVERIFY(deadlines->addDueButton()->isVisible());
    QCOMPARE(deadlines->addDueButton()->text(), u"期日を付ける"_s);
    QVERIFY(!ready.editing());
    QTest::mouseClick(deadlines->addDueButton(), Qt::LeftButton);
    QVERIFY(ready.editing());
    QVERIFY(!ready.editing()->issue);
    delete view;
    h.stop();
}

void MainViewTest::leavingPanelKeepsItsDetail()
{
    DemoScene demo;
    QVERIFY(demo.open(u"github"_s));
    GitHubModel& github = *demo.github;
    MainScene& s = *demo.scene;
    MainView* view = demo.view;

    // An issue's detail, fully open.
    s.model().setSelected(Selected(Deadline(github.issues().constFirst())));
    QVERIFY(view->rightPanel());
    // The reference picture must show the panel at rest, so the wait covers both the full width
    // and the end of the fade. The panel is fetched anew on each try.
    QVERIFY(waitUntil([&] {
        QWidget* frame = view->rightPanel() ? view->rightPanel()->parentWidget() : nullptr;
        return frame && frame->width() == 321 && !frame->graphicsEffect();
    }));
    QWidget* frame = view->rightPanel()->parentWidget();
    // Lets layout and painting that are still pending finish before the reference picture is
    // taken.
    QTest::qWait(50);
    const QImage detail = view->rightPanel()->grab().toImage();

    // Closed: the panel slides out showing the detail as it was, never the
    // overview its content turns to.
    auto* detailPanel = qobject_cast<DetailPanel*>(qobject_cast<RightPanel*>(view->rightPanel())->detailPanel());
    QVERIFY(detailPanel);
    QTest::mouseClick(detailPanel->closeButton(), Qt::LeftButton);
    QVERIFY(!s.model().selected());
    QVERIFY(!view->rightPanel());
    // The view no longer names a panel, yet the frame still exists and is on its way out. The
    // guarded pointer notices when it is deleted.
    QPointer<QWidget> leaving = frame;
    QVERIFY(leaving);
    // Drawn straight after the click, before the test waits for anything, so this is the leaving
    // panel as the user first sees it.
    QImage seen(frame->size(), QImage::Format_ARGB32);
    seen.fill(Qt::transparent);
    // Drawing the children only leaves out the frame's own background.
    frame->render(&seen, {}, {}, QWidget::DrawChildren);
    // The panel starts one pixel in from the frame's left edge, so the cut begins at x = 1 and
    // takes the size of the reference picture.
    const QImage shown = seen.copy(1, 0, detail.width(), detail.height());
    // Both pictures are brought to the same format without alpha, so the comparison looks at the
    // colours and does not fail on a difference in format.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), detail.convertToFormat(QImage::Format_RGB32));
    QVERIFY(waitUntil([&] { return !leaving || !leaving->isVisible(); }));
    QVERIFY(waitUntil([&] { return centreReachesTheEdge(view); }));
}

void MainViewTest::escapeInTheSearchFieldEmptiesItFirst()
{
    MainScene s;
    // Keyboard focus exists only in an active window. If the scene were merely shown, hasFocus()
    // below would be false whatever the view did.
    s.showActive();
    s.model().setSelected(Selected(s.model().weekEvents().constFirst()));
    QVERIFY(s.view->rightPanel());
    QVERIFY(waitUntil([&] { return s.view->rightPanel()->isVisible(); }));
    QLineEdit* search = s.searchLine();
    search->setFocus();
    search->setText(u"朝会"_s);

    // The field takes Escape: the text goes, the event stays shown.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QVERIFY(s.model().selected());
    QVERIFY(s.view->rightPanel());
    QVERIFY(search->hasFocus());

    // Elsewhere in the window Escape closes the detail panel.
    QWidget* other = s.elsewhere();
    QVERIFY(other);
    // Focus has to leave the search field first, because a focused field gets Escape before the
    // window does.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Escape);
    QVERIFY(!s.model().selected());
    s.bed.settle();
}

// Escape with the focus in the search field is left out: the field uses that key itself, which
// escapeInTheSearchFieldEmptiesItFirst() covers.
void MainViewTest::editorKeysActWhereverTheFocusIs_data()
{
    QTest::addColumn<bool>("save"); // Ctrl+Return, else Escape
    QTest::addColumn<bool>("inSearch"); // the focus in the search field, else in the sidebar
    QTest::newRow("Escape, focus in the sidebar") << false << false;
    QTest::newRow("Ctrl+Return, focus in the sidebar") << true << false;
    QTest::newRow("Ctrl+Return, focus in the search field") << true << true;
}

void MainViewTest::editorKeysActWhereverTheFocusIs()
{
    QFETCH(bool, save);
    QFETCH(bool, inSearch);
    MainScene s;
    s.showActive();
    // A free hour, clear of the scene's events at 9 and 14.
    s.model().newEvent(at(wednesday, 16), at(wednesday, 17));
    QVERIFY(s.model().draft());
    QVERIFY(s.view->rightPanel());
    QVERIFY(waitUntil([&] { return s.view->rightPanel()->isVisible(); }));
    QWidget* target = inSearch ? s.searchLine() : s.elsewhere();
    QVERIFY(target);
    target->setFocus();
    QVERIFY(target->hasFocus());
    // Counted while the draft is open, so the draft itself cannot pass for a saved event.
    const qsizetype before = s.model().weekEvents().size();

    if (save)
        QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
    else
        QTest::keyClick(target, Qt::Key_Escape);
    // Saved (the editor closes when the new event is made), or left.
    QVERIFY(waitUntil([&] { return !s.model().draft(); }));
    s.bed.settle();
    // Saving takes the scene's two events to three; leaving the editor keeps them at two.
    QCOMPARE(s.model().weekEvents().size(), before + (save ? 1 : 0));
}

void MainViewTest::sidebarFollowsTheModel()
{
    MainScene s;
    s.show();
    QVERIFY(s.view->sidebar()->isVisible());
    s.model().setShowSidebar(false);
    // The sidebar is hidden and not given up: the view still returns it while it is switched off.
    QVERIFY(!s.view->sidebar()->isVisible());
    s.model().setShowSidebar(true);
    QVERIFY(s.view->sidebar()->isVisible());
}

// Notes what each paint of the small month and of the Google button in the
// status bar shows: every frame has them at their full size.
class FrameWatch : public QObject {
public:
    // Faults are collected here and judged at the end, since a failed check inside an event filter
    // would only leave the filter. Each text gives the size seen and the size wanted.
    QStringList faults;
    // The counters show that paints were seen at all. Without them an empty list of faults would
    // also pass if neither widget had been painted.
    int monthPaints = 0;
    int googlePaints = 0;

protected:
    // Installed on the application, so it sees the events of its widgets without knowing them
    // beforehand. It returns false in each case, so the events go on to their widgets and watching
    // changes nothing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto* month = qobject_cast<MiniMonth*>(watched)) {
            ++monthPaints;
            // Only a widget smaller than its size hint is a fault; a larger one is fine.
            if (month->height() < month->sizeHint().height())
                faults.append(u"small month %1 px high of %2"_s.arg(month->height()).arg(month->sizeHint().height()));
        } else if (auto* button = qobject_cast<QToolButton*>(watched);
                   button && button->text().startsWith(u"Google："_s)) {
            // The button is known by the start of its text, which is the same before and after the
            // account arrives. Frames with the short label and with the long one are therefore
            // both checked.
            ++googlePaints;
            if (button->width() < button->sizeHint().width())
                faults.append(u"\"%1\" %2 px wide of %3"_s.arg(button->text())
                                  .arg(button->width())
                                  .arg(button->sizeHint().width()));
        }
        return false;
    }
};

void MainViewTest::noFrameIsHalfLaidOutWhenTheCalendarsArrive()
{
    // The window is up before the calendar list and the account arrive;
    // the list is longer than the sidebar, which then scrolls.
    ModelTestBed bed;
    // Thirty calendars on top of those the fake already has. The wait below expects 33, so three
    // come from the fake itself.
    for (int i = 0; i < 30; ++i)
        bed.google.calendar().addCalendar({{u"id"_s, u"extra-%1@group.calendar.google.com"_s.arg(i)},
                                           {u"summary"_s, u"カレンダー %1"_s.arg(i)},
                                           {u"selected"_s, true}});
    GitHubModel github(bed.clock);
    // Made directly and not through makeModel(), so the window can open while the calendars and
    // the account are still to come.
    bed.model = std::make_unique<CalendarModel>(bed.clock);
    QWidget window;
    auto* view = new MainView(*bed.model, github, &window);
    window.resize(1180, 760);
    view->resize(window.size());
    FrameWatch watch;
    // Installed before the window is shown, so that the very first frame is checked too.
    qApp->installEventFilter(&watch);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(waitUntil([&] { return bed.model->calendars().size() == 33 && bed.model->account(); }));
    bed.settle();
    // The data is in, but the paints it causes may still be queued. This gives them time to pass
    // through the filter.
    QTest::qWait(50);
    qApp->removeEventFilter(&watch);
    QVERIFY(watch.monthPaints > 0);
    QVERIFY(watch.googlePaints > 0);
    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.join(u"; "_s)));
}

void MainViewTest::changeNotice()
{
    MainScene s;
    s.show();
    QVERIFY(!s.view->changeNotice());
    s.model().announce(u"「朝会」を動かしました"_s);
    QVERIFY(s.view->changeNotice());
    // The notice is timed by the fake clock, so eight seconds pass at once. The wait is only for
    // the view to follow.
    s.bed.clock.advance(std::chrono::seconds(8));
    QVERIFY(waitUntil([&] { return !s.view->changeNotice(); }));
}

void MainViewTest::milestoneHook_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("found");
    QTest::newRow("substring") << u"リリース"_s << u"v2 リリース"_s;
    // "v" occurs in both titles, so the order of the list decides and "v1" wins.
    QTest::newRow("first of several") << u"v"_s << u"v1"_s;
    // "V1" differs from "v1" only in its case and must find nothing. An empty expected title
    // stands for no match.
    QTest::newRow("case-sensitive") << u"V1"_s << QString();
    QTest::newRow("none") << u"なし"_s << QString();
}

void MainViewTest::milestoneHook()
{
    QFETCH(QString, wanted);
    QFETCH(QString, found);
    QList<GitHubMilestone> milestones;
    for (const QString& title : {u"v1"_s, u"v2 リリース"_s}) {
        GitHubMilestone m;
        m.title = title;
        milestones << m;
    }
    const auto picked = MainView::milestoneFor(milestones, wanted);
    QCOMPARE(picked ? picked->title : QString(), found);
}

void MainViewTest::milestoneHookOnArrival_data()
{
    QTest::addColumn<std::optional<QString>>("variable");
    QTest::addColumn<bool>("selectedBefore");
    QTest::addColumn<bool>("viewAfterSync");
    // The expected selection as text: a milestone's title, "event" for a calendar event, or empty
    // for nothing selected.
    QTest::addColumn<QString>("selected");
    QTest::newRow("selects the first match") << std::optional(u"リリース"_s) << false << false << u"v2 リリース"_s;
    QTest::newRow("no variable") << std::optional<QString>() << false << false << QString();
    QTest::newRow("no match") << std::optional(u"V2"_s) << false << false << QString();
    // "v" would match "v1", but an existing selection is not replaced.
    QTest::newRow("something selected already") << std::optional(u"v"_s) << true << false << u"event"_s;
    // The same variable and the same milestones, but they are already there when the view is made.
    // The hook acts on their arrival, so nothing is selected.
    QTest::newRow("not for the milestones shown at the start") << std::optional(u"v"_s) << false << true << QString();
}

void MainViewTest::milestoneHookOnArrival()
{
    QFETCH(std::optional<QString>, variable);
    QFETCH(bool, selectedBefore);
    QFETCH(bool, viewAfterSync);
    QFETCH(QString, selected);
    GitHubModelHarness h;
    QVERIFY(h.start());
    h.fake->addRepo(u"acme/widgets"_s);
    h.fake->addMilestone(u"acme/widgets"_s, u"v1"_s);
    h.fake->addMilestone(u"acme/widgets"_s, u"v2 リリース"_s);
    h.fake->addIssue(u"acme/widgets"_s, u"Plan"_s).milestone = 1;
    // Set before the view is made. The row without a variable removes it explicitly, so a value
    // from the surrounding environment cannot leak in.
    if (variable)
        qputenv("TESSALY_SELECT_MILESTONE", variable->toUtf8());
    else
        qunsetenv("TESSALY_SELECT_MILESTONE");
    MainScene s;
    if (selectedBefore)
        s.model().setSelected(Selected(s.model().weekEvents().constFirst()));
    h.signIn();
    // Slows the fake's replies so that the milestones arrive after the window is up. In the row
    // that syncs first, the settle below waits them out before the view exists.
    h.fake->delayMs = 100;
    GitHubModel github(*h.clock);
    if (viewAfterSync)
        QVERIFY(GitHubModelHarness::settle(github));
    QWidget window;
    new MainView(s.model(), github, &window);
    window.show();
    QVERIFY(GitHubModelHarness::settle(github));
    QCOMPARE(github.milestones().size(), 2);
    QString title;
    // Turns the selection into the text of the expected column. A deadline that is not a milestone
    // gives an empty title.
    if (const auto& now = s.model().selected()) {
        if (const Deadline* due = now->deadline())
            title = due->milestone() ? due->milestone()->title : QString();
        else
            title = u"event"_s;
    }
    QCOMPARE(title, selected);
    // cleanup() does not remove this variable, so the test does; otherwise views made by later
    // tests would look for this milestone too.
    qunsetenv("TESSALY_SELECT_MILESTONE");
    h.stop();
}

void MainViewTest::githubTabHasItsScreen()
{
    DemoScene demo;
    QVERIFY(demo.open(u"github"_s));
    MainView* view = demo.view;
    QCOMPARE(placeholderName(view->centre()), u"IssueListView"_s);
    QCOMPARE(placeholderName(view->sidebar()), u"GitHubSidebar"_s);
    // The list and the sidebar share one navigator, which lives with the view.
    auto* nav = view->findChild<GitHubNavigator*>();
    QVERIFY(nav);
    auto* list = qobject_cast<IssueListView*>(view->centre());
    // One call on the navigator must reach both widgets: the list shows the new title and the
    // sidebar marks the row of the same scope.
    nav->setScope(GitHubScope::all());
    QCOMPARE(list->titleLabel()->text(), u"すべてのイシュー"_s);
    QVERIFY(qobject_cast<GitHubSidebar*>(view->sidebar())->isSelected(
        *qobject_cast<GitHubSidebar*>(view->sidebar())->rowOf(GitHubScope::all())));
}

void MainViewTest::tabShownAgainShowsWhatChangedWhileHidden()
{
    DemoScene demo;
    QVERIFY(demo.open(u"github"_s));
    MainScene& s = *demo.scene;
    MainView* view = demo.view;
    view->findChild<GitHubNavigator*>()->setScope(GitHubScope::all());
    auto* toolbar = view->findChild<Toolbar*>();
    QVERIFY(toolbar);
    // A guarded pointer, so the comparison further down proves that the same list was kept through
    // the change of tab and not built again.
    QPointer<IssueListView> list = qobject_cast<IssueListView*>(view->centre());
    QVERIFY(list);

    // To the calendar tab, as the toolbar's tab is clicked.
    QTest::mouseClick(toolbar->calendarTab(), Qt::LeftButton);
    QPointer<WeekGrid> grid = qobject_cast<WeekGrid*>(view->centre());
    QVERIFY(grid);
    QVERIFY(grid->isVisible());
    QVERIFY(!list->isVisible());
    // The list's scope changes while it is hidden: not laid out for nobody.
    view->findChild<GitHubNavigator*>()->setScope(GitHubScope::due());
    QCOMPARE(list->titleLabel()->text(), u"すべてのイシュー"_s);

    // Back on the GitHub tab: the same list, showing it in its first frame.
    QTest::mouseClick(toolbar->githubTab(), Qt::LeftButton);
    // No wait stands between the click and these checks, so the hidden list must have caught up by
    // the time it is shown, not one turn of the loop later.
    QCOMPARE(view->centre(), list.data());
    QVERIFY(list->isVisible());
    QCOMPARE(list->titleLabel()->text(), u"期日のあるイシュー"_s);

    // The week changed while the grid is hidden: shown with the new week.
    const QDateTime nextWeek = s.model().weekDays().constFirst().addDays(7);
    s.model().go(nextWeek);
    QTest::mouseClick(toolbar->calendarTab(), Qt::LeftButton);
    QCOMPARE(view->centre(), grid.data());
    QCOMPARE(grid->header()->titles().constFirst().day, s.model().weekDays().constFirst());
    QCOMPARE(grid->header()->titles().constFirst().day.date(), nextWeek.date());
}

// GitHub disconnected while its tab is shown: the list gives way to the
// prompt. Until the loop's turn deletes it (after a nested loop, say a
// dialog's, has ended) it follows none of its models' changes.
void MainViewTest::listGivenUpFollowsNothing()
{
    DemoScene demo;
    QVERIFY(demo.open(u"github"_s));
    MainView* view = demo.view;
    auto* navigator = view->findChild<GitHubNavigator*>();
    navigator->setScope(GitHubScope::all());
    QPointer<IssueListView> list = qobject_cast<IssueListView*>(view->centre());
    QVERIFY(list);
    QCOMPARE(list->titleLabel()->text(), u"すべてのイシュー"_s);

    demo.github->disconnect();
    QCOMPARE(demo.github->phase(), GitHubModel::Phase::SignedOut);
    // The centre is another widget at once, while the old list still exists. The scope change
    // below falls into just that gap.
    QVERIFY(view->centre() != list.data());
    QVERIFY(list); // its deletion waits for the loop
    navigator->setScope(GitHubScope::due());
    QCOMPARE(list->titleLabel()->text(), u"すべてのイシュー"_s);
    // Runs the deletions that are waiting, and only those, without a full turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(list.isNull());
}

void MainViewTest::rightPanelShownAgainShowsWhatChangedWhileAway_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("an issue's due day removed") << u"due"_s;
    QTest::newRow("GitHub disconnected") << u"disconnect"_s;
}

void MainViewTest::rightPanelShownAgainShowsWhatChangedWhileAway()
{
    QFETCH(QString, change);
    DemoScene demo;
    QVERIFY(demo.open());
    GitHubModel& github = *demo.github;
    MainView* view = demo.view;
    auto* toolbar = view->findChild<Toolbar*>();
    QVERIFY(toolbar);
    // Looks the block up afresh on each call, because the GitHub tab takes the panel away and the
    // calendar tab brings it back. It is null while there is no panel.
    const auto deadlines = [&]() -> DeadlinesSection* {
        auto* panel = qobject_cast<RightPanel*>(view->rightPanel());
        return panel ? qobject_cast<DeadlinesSection*>(panel->deadlines()) : nullptr;
    };
    // The items the overview lists (their chips are made as they come
    // near the screen).
    const auto listedIDs = [&] {
        QStringList ids;
        if (DeadlinesSection* section = deadlines(); section && section->duesList())
            for (const Deadline& item : section->duesList()->items())
                ids << item.id();
        return ids;
    };

    // The calendar tab's overview lists an issue with a due day.
    QVERIFY(deadlines() && deadlines()->duesList());
    std::optional<GitHubIssue> issue;
    // Takes the first chip that stands for an issue and skips due items that are none. The issue
    // is copied, so it stays usable after the chips are gone.
    for (const DueChip* chip : deadlines()->duesList()->chips())
        if (chip->deadline().issue() && !issue)
            issue = *chip->deadline().issue();
    QVERIFY(issue);
    QVERIFY(listedIDs().contains(issue->id));

    // On the GitHub tab with nothing selected there is no panel; meanwhile
    // the due items or the sign-in change.
    QTest::mouseClick(toolbar->githubTab(), Qt::LeftButton);
    QVERIFY(!view->rightPanel());
    if (change == u"due"_s) {
        // The request runs on unawaited, and the wait below watches the model's due items. The
        // test goes on only when the issue has left them, while no panel is there to follow.
        detach(github.setDue(*issue, std::nullopt));
        QVERIFY(waitUntil([&] {
            for (const Deadline& due : github.dues())
                if (due.id() == issue->id)
                    return false;
            return true;
        }));
    } else {
        github.disconnect();
        QCOMPARE(github.phase(), GitHubModel::Phase::SignedOut);
    }

    // Back on the calendar tab, the overview's first frame shows it.
    QTest::mouseClick(toolbar->calendarTab(), Qt::LeftButton);
    QVERIFY(view->rightPanel());
    QVERIFY(view->rightPanel()->isVisible());
    DeadlinesSection* section = deadlines();
    QVERIFY(section);
    QVERIFY(section->isVisible());
    if (change == u"due"_s) {
        QVERIFY(section->duesList());
        QVERIFY(section->duesList()->isVisible());
        // Other due items must still be listed. Otherwise an empty block would also pass the check
        // that the issue is gone.
        QVERIFY(!listedIDs().isEmpty());
        QVERIFY(!listedIDs().contains(issue->id));
        QVERIFY(!section->duesList()->chips().isEmpty());
    } else {
        // Signed out, the block has no list at all and offers to connect instead of adding a due
        // day.
        QVERIFY(!section->duesList());
        QVERIFY(section->connectButton());
        QVERIFY(section->connectButton()->isVisible());
        QVERIFY(!section->addDueButton());
    }
}

void MainViewTest::usableAtTheSmallestWindow()
{
    // The window's smallest content.
    DemoScene demo;
    QVERIFY(demo.open(std::nullopt, QSize(1080, 600)));
    GitHubModel& github = *demo.github;
    MainScene& s = *demo.scene;
    QWidget& window = demo.window;
    MainView* view = demo.view;
    // False for a null widget. The widget's rectangle is mapped to window coordinates and must lie
    // wholly inside, so one that sticks out by a single pixel fails.
    const auto inside = [&](QWidget* w) {
        return w && QRect(QPoint(0, 0), window.size()).contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
    };

    // The calendar tab with the overview, then with an event's detail: the
    // sidebar, the whole week and the panel on screen, and each day column
    // wide enough for a block's first characters (not just "…").
    for (const bool detail : {false, true}) {
        if (detail)
            s.model().setSelected(Selected(s.model().weekEvents().constFirst()));
        QVERIFY(view->rightPanel());
        // Fully open and laid out (the slide sets the width before the
        // layout places it).
        QVERIFY(waitUntil([&] {
            return view->rightPanel()->parentWidget()->width() == 321 && inside(view->rightPanel()->parentWidget());
        }));
        auto* grid = qobject_cast<WeekGrid*>(view->centre());
        QVERIFY(grid);
        QVERIFY2(grid->columnWidth() >= 56, qPrintable(QString::number(grid->columnWidth())));
        QVERIFY(inside(view->sidebar()));
        QVERIFY(inside(grid));
        QVERIFY(inside(view->rightPanel()->parentWidget()));
    }

    // The GitHub tab with an issue selected: the list's title whole, and the
    // selected row's buttons clear of its due chip and of room for its title.
    s.model().setSelected(std::nullopt);
    UserDefaults::standard().setValue(u"mainTab"_s, u"github"_s);
    auto* nav = view->findChild<GitHubNavigator*>();
    nav->setScope(GitHubScope::all());
    auto* list = qobject_cast<IssueListView*>(view->centre());
    QVERIFY(list);
    // Right and then Down, handed to the navigator directly, end with an issue selected, which
    // brings in the right panel. The keyboard focus plays no part here.
    nav->handle(GitHubNavigator::Key::Right, github, s.model());
    nav->handle(GitHubNavigator::Key::Down, github, s.model());
    QVERIFY(s.model().selected());
    QVERIFY(waitUntil([&] {
        return view->rightPanel() && view->rightPanel()->parentWidget()->width() == 321
            && inside(view->rightPanel()->parentWidget());
    }));
    QVERIFY(inside(list));
    QCOMPARE(list->titleLabel()->shownText(), u"すべてのイシュー"_s);
    IssueRows* rows = list->rows();
    QVERIFY(rows->linkButton());
    // Stays -1 when no row matches, which the check after the loop catches before the index is
    // used. Rows without an issue are passed over.
    qsizetype selected = -1;
    for (qsizetype i = 0; i < rows->entries().size(); ++i)
        if (rows->entries()[i].issue && GitHubNavigator::selectionID(s.model()) == rows->entries()[i].issue->id)
            selected = i;
    QVERIFY(selected >= 0);
    const QRect chip = rows->chipRect(selected);
    const int buttonsLeft = rows->linkButton()->geometry().left();
    // QRect::right() is left plus width minus one: a chip at 300 that is 80 wide ends at 379, so
    // the buttons may start at 499 at the earliest.
    QVERIFY2(buttonsLeft - chip.right() >= 120, qPrintable(QString::number(buttonsLeft - chip.right())));
}

void MainViewTest::issueClosedFromItsRowIsNotOfferedAgain()
{
    DemoScene demo;
    QVERIFY(demo.open(u"github"_s));
    GitHubModelHarness& h = demo.h;
    MainView* view = demo.view;
    view->findChild<GitHubNavigator*>()->setScope(GitHubScope::all());
    auto* list = qobject_cast<IssueListView*>(view->centre());
    QVERIFY(list);
    IssueRows* rows = list->rows();
    const QString title = u"Fix the login page"_s;
    // Searches again on each call, since a row's index holds only until the entries change. It
    // returns -1 once the issue has left the list, which the test uses as the sign that it was
    // closed.
    const auto rowOf = [&]() -> qsizetype {
        for (qsizetype i = 0; i < rows->entries().size(); ++i)
            if (rows->entries()[i].issue && rows->entries()[i].issue->title == title)
                return i;
        return -1;
    };
    QVERIFY(waitUntil([&] { return rowOf() >= 0; }));
    // Copied now, because the row it comes from is gone by the time the fake is asked about the
    // issue.
    const QString id = rows->entries()[rowOf()].issue->id;
    const qsizetype commentsBefore = h.fake->issue(id)->comments.size();

    // The row selected: the detail shows the issue with its close button.
    const QRect row = rows->entryRect(rowOf());
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(row.left() + 300, row.center().y()));
    DetailPanel* panel = nullptr;
    QVERIFY(waitUntil([&] {
        panel = view->findChild<DetailPanel*>();
        return panel && panel->issueDetail() && panel->isVisible();
    }));
    // A guarded pointer: the later checks are about this same detail, which must survive the
    // closing and not be replaced by a new one.
    QPointer<IssueDetail> detail = panel->issueDetail();
    QCOMPARE(detail->issue().id, id);
    QVERIFY(detail->closeButton()->isVisible());
    QVERIFY(detail->dueLine()->isEnabled());

    // "イシューを閉じる…" of the row, a memo, "メモを残して閉じる".
    QVERIFY(rows->closeButton());
    QTest::mouseClick(rows->closeButton(), Qt::LeftButton);
    CloseIssueSheet* sheet = list->closeSheet();
    QVERIFY(sheet);
    sheet->memoEditor()->setPlainText(u"直した"_s);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Both must have happened: the sheet is gone and the issue is no longer among the rows.
    QVERIFY(waitUntil([&] { return !list->closeSheet() && rowOf() < 0; }));

    // The detail still shown follows the store: closed, nothing to close or
    // change any more.
    QVERIFY(detail);
    QCOMPARE(panel->issueDetail(), detail.data());
    QCOMPARE(detail->numberLine()->symbol(), u"checkmark.circle.fill"_s);
    QVERIFY(detail->numberLine()->value().endsWith(u"（閉じています）"_s));
    QVERIFY(detail->closeButton()->isHidden());
    // Called directly because its button is hidden now. The method itself must refuse for a closed
    // issue, as must startEditing() below.
    detail->openCloseSheet();
    QVERIFY(!detail->closeSheet());
    QVERIFY(!detail->dueLine()->isEnabled());
    // The text has to be loaded first. Otherwise the missing hint and the refused edit could be
    // due to that and not to the issue being closed.
    QVERIFY(waitUntil([&] { return detail->detail().has_value(); }));
    QVERIFY(!detail->hintShown());
    detail->startEditing();
    QVERIFY(!detail->editing());

    // GitHub got the memo once, and the issue is closed there.
    QCOMPARE(h.fake->issue(id)->comments.size(), commentsBefore + 1);
    QCOMPARE(h.fake->issue(id)->comments.last().body, u"直した"_s);
    QVERIFY(h.fake->issue(id)->closed);
}

// The test class is declared in a source file, so the moc output has to be included below it.
// Without that include its slots would have no meta-object code and the program would not link.
TESSALY_TEST_MAIN(MainViewTest)
#include "MainViewTest.moc"
