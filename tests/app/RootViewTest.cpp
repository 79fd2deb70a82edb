/*
 * Puts a RootView into a real main window, on a model fed by fake services, and checks which page
 * it shows and what that page does. Consent comes first, then the state of the sign-in, then mini
 * mode. Tests build a RootScene, adjust its bed or model, call show() and read the current content
 * by type; two put the parts together by hand, because their GitHub server and token must exist
 * before the GitHubModel does. UserDefaults and the Keychain store are shared by the whole
 * process, so init() clears the recorded consent and the saved tab before each run.
 */
#include "app/ConnectView.h"
#include "app/MainView.h"
#include "app/MiniView.h"
#include "app/RootView.h"
#include "app/WidgetWindowFrame.h"
#include "design/ProblemBanner.h"
#include "design/WrapLabel.h"
#include "github_ui/DeadlinesSection.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeGitHub.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/views/CalendarOnboarding.h"
#include "family/views/MorvikOnboarding.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "issues/views/DuesList.h"
#include "issues/views/DueEditor.h"
#include "model/ModelTestBed.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Page = RootView::Page;
using Start = ModelTestBed::Start;

// QFETCH carries its values in a QVariant, so the enum has to be known to the meta-type system
// before it can be a data column.
Q_DECLARE_METATYPE(RootView::Page)

namespace {

// A keyring that cannot store anything, as without a running Secret Service.
class BrokenStore final : public SecretStore {
public:
    std::optional<QByteArray> copy(const QString&, const QString&) override { return std::nullopt; }
    int update(const QString&, const QString&, const QByteArray&) override { return Failure; }
    int add(const QString&, const QString&, const QByteArray&) override { return Failure; }
    int remove(const QString&, const QString&) override { return Failure; }
};

// The application's window around a root view, on a model in the given state.
struct RootScene {
    // Members are destroyed from the bottom up. The window goes first and takes the root, its
    // central widget, with it, while the gate, the GitHub model and the bed that the root was
    // given are still alive. Moving the window above them would turn that order round.
    ModelTestBed bed;
    GitHubModel github;
    ConsentGate gate;
    QMainWindow window;
    RootView* root = nullptr;
    // The updater the root starts, when one is given.
    MorvikUpdater* updater = nullptr;

    RootScene(Start start, bool consent)
        : bed(start)
        , gate(UserDefaults::standard(), consentEnvironment(consent))
    {
        bed.makeModel();
    }

    // Builds on an empty environment, so the variables of the process that runs the tests do not
    // reach the gate. It is static because two tests need the same environment for a gate of their
    // own.
    static QProcessEnvironment consentEnvironment(bool consent)
    {
        QProcessEnvironment environment;
        if (consent)
            environment.insert(ConsentGate::skipVariable(), QString());
        return environment;
    }

    // The root is made here and not in the constructor, which leaves a test time to toggle mini
    // mode, add events or set the updater first. An updater set on the scene after this call does
    // not reach the root.
    void show()
    {
        root = new RootView(*bed.model, github, gate);
        root->setUpdater(updater);
        window.setCentralWidget(root);
        window.resize(1180, 760);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Asks the root for its content each time, since a page change puts another widget there. The
    // result is null when the page holds a different type, so a QVERIFY on it also checks the
    // page. Needs show() to have run, as root is null before.
    template <typename T>
    T* content() const
    {
        return qobject_cast<T*>(root->content());
    }

    ConnectView* connect() const { return content<ConnectView>(); }
};

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. Without it the consent
    // stored by the onboarding test would open the gate for later rows that expect the onboarding.
    void init()
    {
        UserDefaults::standard().remove(MorvikConsent::key());
        UserDefaults::standard().remove(u"mainTab"_s);
    }

    void gate_data();
    void gate();
    void onboardingRecordsConsentBeforeTheCalendar();
    void windowReachesTheModel();
    void connectThroughTheBrowser();
    void escapeCancelsTheSignIn();
    void failedSignInShowsItsProblem();
    void keyringThatCannotStoreShowsItsProblem();
    void notConfiguredOffersNoButton();
    void signingOutBringsTheConnectScreenBack();
    void connectColumnStaysNarrow();
    void miniWindowListsWhatIsDueSoon();
    void dueListRegroupsAtTheDayChange_data();
    void dueListRegroupsAtTheDayChange();
    void dueEditorAnswersTheLatestRequest();
    void updaterStartsWithTheContent_data();
    void updaterStartsWithTheContent();
};

// The rows fix the precedence. Signed in and mini but without consent still gives the onboarding,
// at the full minimum size. With consent the minimum follows mini mode and not the page: signed
// out gives the connect screen both times, at 1080 by 600 or, in mini mode, at 280 by 320.
void RootViewTest::gate_data()
{
    QTest::addColumn<bool>("consent");
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>("mini");
    QTest::addColumn<Page>("page");
    QTest::addColumn<QSize>("minimum");

    QTest::newRow("no consent, ready and mini") << false << Start::SignedIn << true << Page::Onboarding << QSize(1080, 600);
    QTest::newRow("no consent, signed out") << false << Start::SignedOut << false << Page::Onboarding << QSize(1080, 600);
    QTest::newRow("not configured") << true << Start::NotConfigured << false << Page::Connect << QSize(1080, 600);
    QTest::newRow("signed out") << true << Start::SignedOut << false << Page::Connect << QSize(1080, 600);
    QTest::newRow("signed out, mini") << true << Start::SignedOut << true << Page::Connect << QSize(280, 320);
    QTest::newRow("ready") << true << Start::SignedIn << false << Page::Main << QSize(1080, 600);
    QTest::newRow("ready, mini") << true << Start::SignedIn << true << Page::Mini << QSize(280, 320);
}

void RootViewTest::gate()
{
    QFETCH(bool, consent);
    QFETCH(Start, start);
    QFETCH(bool, mini);
    QFETCH(Page, page);
    QFETCH(QSize, minimum);

    RootScene s(start, consent);
    if (mini)
        s.bed.model->toggleMini();
    s.show();
    QCOMPARE(s.root->page(), page);
    QCOMPARE(s.root->minimumSize(), minimum);
    switch (page) {
    case Page::Onboarding:
        QVERIFY(s.content<CalendarOnboarding>());
        break;
    case Page::Connect:
        QVERIFY(s.connect());
        break;
    case Page::Main:
        QVERIFY(s.content<MainView>());
        break;
    case Page::Mini:
        QVERIFY(s.content<MiniView>());
        break;
    }
    // Without a record the run leaves none behind.
    QVERIFY(!MorvikConsent::accepted());
}

void RootViewTest::onboardingRecordsConsentBeforeTheCalendar()
{
    RootScene s(Start::SignedOut, false);
    s.show();
    auto* onboarding = s.content<CalendarOnboarding>()->onboarding();
    bool recordedFirst = false;
    // Reads the stored record at the moment the signal arrives. If the gate announced the
    // acceptance before writing it, the flag would be false, and whoever reacts to the signal
    // could still find no consent on record.
    connect(&s.gate, &ConsentGate::acceptedChanged, this, [&] { recordedFirst = MorvikConsent::accepted(); });
    onboarding->forwardButton()->click();
    onboarding->forwardButton()->click();
    QCOMPARE(s.root->page(), Page::Onboarding);
    onboarding->forwardButton()->click();

    QVERIFY(recordedFirst);
    QVERIFY(s.gate.accepted());
    QCOMPARE(s.root->page(), Page::Connect);
    QVERIFY(s.connect());
}

void RootViewTest::windowReachesTheModel()
{
    RootScene s(Start::SignedIn, true);
    s.show();
    QVERIFY(waitUntil([&] { return s.bed.model->window() != nullptr; }));
    QCOMPARE(WidgetWindowFrame::widgetOf(s.bed.model->window()), &s.window);

    // Mini mode through the model resizes the very window, keeping its right edge.
    const QRect before = s.window.frameGeometry();
    s.bed.model->toggleMini();
    QCOMPARE(s.root->page(), Page::Mini);
    // The page changes within the toggle, but the window's size follows later. It starts 1180
    // wide, so a width under 400 shows that the resize has happened.
    QVERIFY(waitUntil([&] { return s.window.width() < 400; }));
    s.bed.model->toggleMini();
    QCOMPARE(s.root->page(), Page::Main);
    QVERIFY(waitUntil([&] { return s.window.frameGeometry().size() == before.size(); }));
}

void RootViewTest::connectThroughTheBrowser()
{
    RootScene s(Start::SignedOut, true);
    s.bed.addTimed(ModelTestBed::Primary, u"週の予定"_s, at(wednesday, 10), at(wednesday, 11));
    FakeBrowser browser;
    s.show();
    QVERIFY(s.connect()->connectButton());
    // Return goes to the view itself, not to the button, so this covers the screen's keyboard
    // shortcut. The phase must change at once.
    QTest::keyClick(s.connect(), Qt::Key_Return);
    QCOMPARE(s.bed.model->phase(), CalendarModel::Phase::SigningIn);
    QVERIFY(s.connect()->cancelButton());
    QVERIFY(!s.connect()->connectButton());

    QVERIFY(browser.waitForOpened());
    test::await(browser.approve());
    QVERIFY(waitUntil([&] { return s.root->page() == Page::Main; }));
    QVERIFY(waitUntil([&] { return !s.bed.model->weekEvents().isEmpty(); }));
    s.bed.settle();
    QCOMPARE(s.bed.model->weekEvents().constFirst().title, u"週の予定"_s);
    auto* main = s.content<MainView>();
    QVERIFY(main);
    QCOMPARE(main->summaryLabel()->text(), u"今週の予定 1件・締め切り 0件"_s);
}

void RootViewTest::escapeCancelsTheSignIn()
{
    RootScene s(Start::SignedOut, true);
    FakeBrowser browser;
    s.show();
    s.connect()->connectButton()->click();
    QVERIFY(browser.waitForOpened());
    // Escape has to meet a sign-in that is already waiting for the browser's answer. An open
    // browser alone does not show that, so the test waits for the receiver as well.
    QVERIFY(waitUntil([&] { return s.bed.model->auth()->receiver() != nullptr; }));
    QTest::keyClick(s.connect(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return s.bed.model->phase() == CalendarModel::Phase::SignedOut; }));
    QVERIFY(s.connect()->connectButton());
    QVERIFY(!s.connect()->problemBanner());
    QVERIFY(!s.bed.model->problem());
}

void RootViewTest::failedSignInShowsItsProblem()
{
    RootScene s(Start::SignedOut, true);
    // Set before the button is pressed, so the request runs into the denial. approve() below still
    // completes the browser's part; the outcome comes from this setting.
    s.bed.google.oauth().setConsent(FakeGoogleOAuth::Consent::Deny);
    FakeBrowser browser;
    s.show();
    s.connect()->connectButton()->click();
    QVERIFY(browser.waitForOpened());
    test::await(browser.approve());
    QVERIFY(waitUntil([&] { return s.bed.model->phase() == CalendarModel::Phase::SignedOut; }));
    QVERIFY(s.connect()->connectButton());
    ProblemBanner* banner = s.connect()->problemBanner();
    QVERIFY(banner);
    QCOMPARE(banner->problem(), *s.bed.model->problem());
    QVERIFY(!banner->closeButton());
    QVERIFY(!banner->fixButton());

    // Pressing again clears the banner before the new attempt.
    s.connect()->connectButton()->click();
    QVERIFY(!s.connect()->problemBanner());
}

void RootViewTest::keyringThatCannotStoreShowsItsProblem()
{
    RootScene s(Start::SignedOut, true);
    // Swapped in after the scene has been built. The browser's part of the sign-in goes through,
    // and the failure comes when its result is to be stored.
    Keychain::setStore(std::make_unique<BrokenStore>());
    FakeBrowser browser;
    s.show();
    s.connect()->connectButton()->click();
    QVERIFY(browser.waitForOpened());
    test::await(browser.approve());
    QVERIFY(waitUntil([&] { return s.connect()->problemBanner() != nullptr; }));
    QCOMPARE(s.bed.model->phase(), CalendarModel::Phase::SignedOut);
    QVERIFY(s.connect()->problemBanner()->problem().message.contains(u"キーリング"_s));
    // The store is shared by the process, and later tests write their GitHub token through
    // Keychain, which needs a store that keeps it.
    Keychain::setStore(std::make_unique<MemorySecretStore>());
}

void RootViewTest::notConfiguredOffersNoButton()
{
    RootScene s(Start::NotConfigured, true);
    s.show();
    ConnectView* view = s.connect();
    QVERIFY(!view->connectButton());
    QVERIFY(!view->cancelButton());
    QCOMPARE(view->notConfiguredLabel()->text(),
             u"Google の設定ファイル（google-oauth.local.json）が見つかりません。docs/google-setup.md の手順で作ってください。"_s);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(s.bed.model->phase(), CalendarModel::Phase::NotConfigured);
}

void RootViewTest::signingOutBringsTheConnectScreenBack()
{
    RootScene s(Start::SignedIn, true);
    s.show();
    auto* main = s.content<MainView>();
    QVERIFY(main);
    const QList<QAction*> actions = main->googleMenu()->findChild<QMenu*>()->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->text(), u"Google カレンダーの接続を切る"_s);
    actions.first()->trigger();
    // No wait: the root must have changed its page by the time trigger() returns.
    QCOMPARE(s.root->page(), Page::Connect);
    QVERIFY(s.window.isVisible());
    QVERIFY(s.connect()->connectButton());
}

void RootViewTest::connectColumnStaysNarrow()
{
    RootScene s(Start::NotConfigured, true);
    s.show();
    s.window.resize(1600, 900);
    // The window's new size reaches the view later. Over 1400 of the 1600 pixels shows that the
    // view itself has grown, so the label's limit below means something.
    QVERIFY(waitUntil([&] { return s.connect()->width() > 1400; }));
    QTest::qWait(20);
    WrapLabel* label = s.connect()->notConfiguredLabel();
    QVERIFY(label->width() <= 380);
    // Taller than one line of its font: the text has wrapped within those 380 pixels.
    QVERIFY(label->height() > QFontMetrics(label->font()).height());
}

// The fake server must listen and the token be stored before the GitHubModel is constructed, since
// its phase is expected to be Ready right after. A RootScene constructs its own GitHubModel too
// early for that.
void RootViewTest::miniWindowListsWhatIsDueSoon()
{
    ModelTestBed bed(Start::SignedIn);
    FakeGitHub fake;
    QVERIFY(fake.listen());
    fake.useForApp();
    fake.addRepo(u"acme/widgets"_s);
    fake.addIssue(u"acme/widgets"_s, u"今日まで"_s, u"<!-- tessaly-due: 2026-12-09 -->"_s);
    // Due 54 days after the bed's day, 2026-12-09, and so missing from the list: the one heading
    // expected below is 今日 with one item.
    fake.addIssue(u"acme/widgets"_s, u"ずっと先"_s, u"<!-- tessaly-due: 2027-02-01 -->"_s);
    Keychain::write(GitHubAuth::tokenAccount, fake.token);
    GitHubModel github(bed.clock);
    QCOMPARE(github.phase(), GitHubModel::Phase::Ready);
    QVERIFY(waitUntil([&] { return !github.loading() && !github.issues().isEmpty(); }));
    ConsentGate gate(UserDefaults::standard(), RootScene::consentEnvironment(true));
    bed.makeModel();
    bed.model->toggleMini();
    QMainWindow window;
    auto* root = new RootView(*bed.model, github, gate);
    window.setCentralWidget(root);
    window.show();
    QCOMPARE(root->page(), Page::Mini);
    auto* mini = qobject_cast<MiniView*>(root->content());
    QVERIFY(mini);
    auto* list = mini->deadlines()->findChild<DuesList*>();
    QVERIFY(list);
    QVERIFY(list->compact());
    QCOMPARE(list->selectedID(), std::nullopt);
    QCOMPARE(list->headings(), QStringList{u"今日（1）"_s});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(list->chips().size(), 1);
    QVERIFY(list->chips().first()->isVisible());
    QCOMPARE(list->chips().first()->deadline().issue()->title, u"今日まで"_s);
}

void RootViewTest::dueListRegroupsAtTheDayChange_data()
{
    QTest::addColumn<bool>("mini");
    QTest::newRow("mini window") << true;
    QTest::newRow("right-hand panel") << false;
}

void RootViewTest::dueListRegroupsAtTheDayChange()
{
    QFETCH(bool, mini);
    // Wednesday 2026-12-09, 23:59 in Tokyo.
    ModelTestBed bed(Start::SignedIn, QDateTime(wednesday, QTime(23, 59)));
    FakeGitHub fake;
    QVERIFY(fake.listen());
    fake.useForApp();
    fake.addRepo(u"acme/widgets"_s);
    fake.addIssue(u"acme/widgets"_s, u"今日まで"_s, u"<!-- tessaly-due: 2026-12-09 -->"_s);
    fake.addIssue(u"acme/widgets"_s, u"明日まで"_s, u"<!-- tessaly-due: 2026-12-10 -->"_s);
    Keychain::write(GitHubAuth::tokenAccount, fake.token);
    GitHubModel github(bed.clock);
    QVERIFY(waitUntil([&] { return !github.loading() && github.issues().size() == 2; }));
    ConsentGate gate(UserDefaults::standard(), RootScene::consentEnvironment(true));
    bed.makeModel();
    if (mini)
        bed.model->toggleMini();
    QMainWindow window;
    auto* root = new RootView(*bed.model, github, gate);
    window.setCentralWidget(root);
    window.show();
    QCOMPARE(root->page(), mini ? Page::Mini : Page::Main);
    // The right-hand panel is open while something is selected.
    if (!mini)
        bed.model->setSelected(Selected(Deadline(github.issues().first())));
    // Looks the list up anew on each call, so a list replaced when the day changes is still found.
    // The full window goes through its DeadlinesSection; when that is missing the result is null.
    const auto list = [&]() -> DuesList* {
        if (mini)
            return root->content()->findChild<DuesList*>();
        auto* section = root->content()->findChild<DeadlinesSection*>();
        return section ? section->duesList() : nullptr;
    };
    QVERIFY(list());
    QCOMPARE(list()->headings(), (QStringList{u"今日（1）"_s, u"この先7日（1）"_s}));

    // Midnight passes with nothing else happening: yesterday's item is
    // overdue and tomorrow's is today's.
    bed.clock.advance(std::chrono::minutes(2));
    // 23:59 plus two minutes is 00:01 on the 10th. The new grouping must come from the clock
    // alone, within two real seconds.
    QTRY_COMPARE_WITH_TIMEOUT(list()->headings(), (QStringList{u"期日を過ぎた（1）"_s, u"今日（1）"_s}), 2000);
    QCOMPARE(list()->items().last().issue()->title, u"明日まで"_s);
    bed.settle();
}

namespace {

// Leaves out hidden editors, because a sheet that has closed can stay a child of the window until
// its deletion is carried out.
QList<DueEditor*> openEditors(const QWidget& window)
{
    QList<DueEditor*> out;
    for (DueEditor* e : window.findChildren<DueEditor*>())
        if (e->isVisible())
            out << e;
    return out;
}

} // namespace

void RootViewTest::dueEditorAnswersTheLatestRequest()
{
    RootScene s(Start::SignedIn, true);
    s.show();
    GitHubIssue issue;
    issue.id = u"I_1"_s;
    issue.repo = u"acme/widgets"_s;
    issue.number = 1;
    issue.title = u"Fix login"_s;

    // A request without an issue opens the sheet in its searching state; the second one below,
    // which names an issue, does not.
    DueEditing first;
    s.github.setEditing(first);
    QList<DueEditor*> open = openEditors(s.window);
    QCOMPARE(open.size(), 1);
    QVERIFY(open[0]->searching());
    QCOMPARE(open[0]->windowModality(), Qt::WindowModal);

    // A second request replaces the sheet; the old one going does not
    // withdraw the new request.
    DueEditing second;
    second.issue = issue;
    s.github.setEditing(second);
    // Carries out deletions posted with deleteLater; processEvents() alone leaves those pending
    // here. The count of editors further down includes hidden ones and would otherwise still find
    // the replaced sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    open = openEditors(s.window);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0]->editing().id, second.id);
    QVERIFY(!open[0]->searching());
    QCOMPARE(s.github.editing(), std::optional(second));
    QCOMPARE(s.window.findChildren<DueEditor*>().size(), 1);

    // Closing the sheet withdraws its request.
    QPointer<DueEditor> shown = open[0];
    QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
    // The QPointer becomes null when the sheet is destroyed, so this waits for the deletion and
    // not just for the hiding.
    QVERIFY(QTest::qWaitFor([&] { return !shown; }));
    QVERIFY(!s.github.editing());

    // Withdrawing the request closes the sheet.
    s.github.setEditing(first);
    QCOMPARE(openEditors(s.window).size(), 1);
    s.github.setEditing(std::nullopt);
    QVERIFY(openEditors(s.window).isEmpty());
}

void RootViewTest::updaterStartsWithTheContent_data()
{
    QTest::addColumn<bool>("consent");
    QTest::newRow("consent recorded: at once") << true;
    QTest::newRow("first run: after the onboarding") << false;
}

// The updater must be on the scene before show(), which hands it to the root. Its appID stays
// empty until it is started, so it tells whether the root has done so: empty during the
// onboarding, tessaly once the content is there.
void RootViewTest::updaterStartsWithTheContent()
{
    QFETCH(bool, consent);
    UpdateWorld world;
    QVERIFY(world.listening);
    RootScene s(Start::SignedOut, consent);
    s.updater = &world.updater();
    s.show();
    if (!consent) {
        QCOMPARE(s.root->page(), Page::Onboarding);
        QCOMPARE(world.updater().appID(), QString());
        auto* onboarding = s.content<CalendarOnboarding>()->onboarding();
        for (int page = 0; page < 3; ++page)
            onboarding->forwardButton()->click();
        QCOMPARE(s.root->page(), Page::Connect);
    }
    QCOMPARE(world.updater().appID(), u"tessaly"_s);
    // Armed: the feed is asked 20 seconds later.
    world.clock.advance(std::chrono::seconds(20));
    // No real 20 seconds pass, as the clock is a fake one, but the request still has to travel to
    // the fake feed. Exactly one is expected.
    QVERIFY(waitUntil([&] { return world.feed.requests(u"/tessaly/latest.json"_s).size() == 1; }));
    // Shown again, the content starts nothing twice.
    s.window.hide();
    s.window.show();
    QCOMPARE(world.updater().appID(), u"tessaly"_s);
}

TESSALY_TEST_MAIN(RootViewTest)
#include "RootViewTest.moc"
