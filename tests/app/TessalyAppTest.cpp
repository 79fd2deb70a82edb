// The application's windows: it runs until its last window closes, the
// settings window counting as one.

#include "app/RootView.h"
#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "family/views/CalendarOnboarding.h"
#include "family/views/MorvikFeedbackSettings.h"
#include "family/views/MorvikOnboarding.h"
#include "platform/SingleInstance.h"
#include "support/PrivateBus.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackList.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikUpdateSettings.h"
#include "family/views/MorvikUpdateView.h"
#include "family/views/MorvikUpdateWindow.h"
#include "support/Await.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

// Drives a real TessalyApp and its windows through the menus, buttons and timers a user would
// meet. A typical test builds what the app depends on first (a consent gate, a feedback or update
// world, a bus), then the app, calls start with them, and waits until the main window is exposed
// before it touches a menu. The app is declared after those objects and so destroyed before them.
// The worlds count the requests they receive, which shows when the app contacts a service. The
// tests share one process, and with it the standard user defaults, the environment and the list of
// top-level widgets.
class TessalyAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsUntilTheLastWindowCloses_data();
    void runsUntilTheLastWindowCloses();
    void feedbackMenuOpensTheWindows();
    void menusWithoutAnApplicationAreDisabled();
    void startConfiguresTheFeedbackClient();
    void updateMenuChecksAndOpensTheWindow();
    void startArmsTheUpdater();
    void settingsHoldTheUpdateSection();
    void laterLaunchBringsTheWindowToTheFront_data();
    void laterLaunchBringsTheWindowToTheFront();
    void serviceCommandsWaitForConsent();
};

namespace {

// Looks one level deep: through the menus on the bar, not through their submenus. The title must
// match exactly, including the single character "…", and the first match wins. Null means that no
// menu has such an item.
QAction* menuBarItem(QMenuBar* bar, const QString& title)
{
    for (QAction* menu : bar->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions())
            if (item->text() == title)
                return item;
    }
    return nullptr;
}

// The static local is built on the first call and shared by later callers, so it outlives each
// test's app. Its environment holds this one variable and nothing of the process's own. Tests that
// start with this gate find the service commands enabled, while serviceCommandsWaitForConsent
// passes an empty environment and finds them off.
ConsentGate* consentGiven()
{
    QProcessEnvironment environment;
    environment.insert(u"TESSALY_SKIP_ONBOARDING"_s, u"1"_s);
    static ConsentGate gate(UserDefaults::standard(), environment);
    return &gate;
}

// Qt lists hidden top-level widgets too, so a result shows that the view exists, not that it is on
// screen; the callers wait for exposure themselves.
SettingsView* settingsWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsView*>(w))
            return s;
    return nullptr;
}

} // namespace

// Each row's last column is the exact log the test must produce. With the main window closing
// first and settings open, the first timer gives "main closed", the second "still running" and
// "settings closed", and the end of the event loop "quit". With the main window alone the second
// timer is not started, so "still running" is absent.
void TessalyAppTest::runsUntilTheLastWindowCloses_data()
{
    QTest::addColumn<bool>("settings");  // the settings window is open
    QTest::addColumn<bool>("mainFirst"); // the main window closes first
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("main window alone") << false << true << QStringList{u"main closed"_s, u"quit"_s};
    QTest::newRow("main window, then settings")
        << true << true << QStringList{u"main closed"_s, u"still running"_s, u"settings closed"_s, u"quit"_s};
    QTest::newRow("settings, then main window")
        << true << false << QStringList{u"settings closed"_s, u"still running"_s, u"main closed"_s, u"quit"_s};
}

// Checks the order of events through a log: the timers close the windows from inside the event
// loop, and the return of exec adds the last entry.
void TessalyAppTest::runsUntilTheLastWindowCloses()
{
    QFETCH(bool, settings);
    QFETCH(bool, mainFirst);
    QFETCH(QStringList, expected);
    TessalyApp::configure(*qApp);
    ConsentGate gate(UserDefaults::standard(), QProcessEnvironment());
    TessalyApp app;
    app.start(&gate);
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    // Stays null in the row without settings. That row has mainFirst true and never starts the
    // second timer, so closeSettings, which dereferences it, is not reached.
    QWidget* settingsWindow = nullptr;
    if (settings) {
        app.showSettings();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsView*>(w))
                settingsWindow = w;
        QVERIFY(settingsWindow);
        QVERIFY(QTest::qWaitForWindowExposed(settingsWindow));
    }

    // The windows close one after the other, as the user closes them, while
    // the application runs its event loop.
    QStringList log;
    // The entry follows close() but still comes before "quit", because exec can return only after
    // the timer's handler has.
    const auto closeMain = [&] {
        app.mainWindow()->close();
        log << u"main closed"_s;
    };
    const auto closeSettings = [&] {
        settingsWindow->close();
        log << u"settings closed"_s;
    };
    QTimer first;
    first.setSingleShot(true);
    connect(&first, &QTimer::timeout, this, [&] { mainFirst ? closeMain() : closeSettings(); });
    QTimer second;
    second.setSingleShot(true);
    // If the first close had ended the loop, this timer would never fire and "still running" would
    // be missing from the log.
    connect(&second, &QTimer::timeout, this, [&] {
        log << u"still running"_s;
        mainFirst ? closeSettings() : closeMain();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Turns a hang into a failure: after five seconds the loop ends with code 1, so the log gets
    // "no quit" in place of "quit" and the comparison fails.
    connect(&watchdog, &QTimer::timeout, this, [&] {
        log << u"no quit"_s;
        QCoreApplication::exit(1);
    });
    // A zero timer fires only once the event loop runs, so the first close happens inside exec,
    // not before it.
    first.start(0);
    // The 200 ms between the closes leave the loop time to quit, if it is going to, before "still
    // running" is logged.
    if (settings)
        second.start(200);
    watchdog.start(5000);
    if (QCoreApplication::exec() == 0)
        log << u"quit"_s;
    QCOMPARE(log, expected);
}

void TessalyAppTest::feedbackMenuOpensTheWindows()
{
    test::FeedbackWorld world;
    QVERIFY(world.listening);
    world.fixDevice();
    world.storeItems(1);
    TessalyApp app;
    app.start(consentGiven(), &world.client());
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QMenuBar* bar = app.mainWindow()->menuBar();
    QAction* send = menuBarItem(bar, u"要望・不具合を送る…"_s);
    QAction* sent = menuBarItem(bar, u"送った要望…"_s);
    QVERIFY(send && sent);
    QVERIFY(send->isEnabled());
    QVERIFY(sent->isEnabled());
    // The form window is made on demand: there is none until the menu item is triggered, and it is
    // there as soon as trigger() returns.
    QVERIFY(!app.feedbackWindows()->form().window());

    send->trigger();
    QWidget* form = app.feedbackWindows()->form().window();
    QVERIFY(qobject_cast<MorvikFeedbackForm*>(form));
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), u"要望・不具合を送る"_s);

    // Twice: the one list window, fresh statuses each time.
    sent->trigger();
    QWidget* list = app.feedbackWindows()->list().window();
    QVERIFY(qobject_cast<MorvikFeedbackList*>(list));
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QVERIFY(test::waitUntil([&] { return world.service.requests(u"/v1/feedback/status"_s).size() == 1; }));
    // Closing must not delete the list window, since the same pointer is compared and used again
    // after the second trigger. The request count is cumulative, hence 2 after reopening.
    list->close();
    sent->trigger();
    QCOMPARE(app.feedbackWindows()->list().window(), list);
    QVERIFY(list->isVisible());
    QVERIFY(test::waitUntil([&] { return world.service.requests(u"/v1/feedback/status"_s).size() == 2; }));
    form->close();
    list->close();
}

// Builds the menus on a bare bar with no TessalyApp behind it. The items must still be present, so
// a missing title fails separately from an enabled one.
void TessalyAppTest::menusWithoutAnApplicationAreDisabled()
{
    QMenuBar bar;
    TessalyApp::buildMenus(&bar);
    for (const QString& title : {u"要望・不具合を送る…"_s, u"送った要望…"_s, u"設定…"_s, u"アップデートを確認…"_s}) {
        QAction* item = menuBarItem(&bar, title);
        QVERIFY2(item, qPrintable(title));
        QVERIFY2(!item->isEnabled(), qPrintable(title));
    }
}

void TessalyAppTest::startConfiguresTheFeedbackClient()
{
    test::FeedbackWorld world;
    // A client of the test's own, so that its application id is known to be empty before start. It
    // is declared after the world that supplies its defaults and clock, and so goes first.
    MorvikFeedback client(*world.defaults, world.clock);
    QCOMPARE(client.appID(), QString());
    TessalyApp app;
    app.start(consentGiven(), &client);
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    // Polls with the event loop running, so the id may be set some time after start has returned.
    QTRY_COMPARE(client.appID(), u"tessaly"_s);
}

void TessalyAppTest::updateMenuChecksAndOpensTheWindow()
{
    test::UpdateWorld world;
    QVERIFY(world.listening);
    // The feed holds its answer back. Waiting for the window's exposure runs the event loop, so an
    // immediate answer could end the check before the Checking state is looked at.
    world.feed.script(u"/tessaly/latest.json"_s, {.hold = true});
    TessalyApp app;
    app.start(consentGiven(), nullptr, &world.updater());
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QAction* item = menuBarItem(app.mainWindow()->menuBar(), u"アップデートを確認…"_s);
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    QVERIFY(!app.updateWindow()->window());

    item->trigger();
    // At once: the window, checking.
    auto* view = qobject_cast<MorvikUpdateView*>(app.updateWindow()->window());
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(view->windowTitle(), u"アップデート"_s);
    QCOMPARE(world.updater().state().kind, UpdateState::Kind::Checking);
    // The request has to have reached the feed before the answers are released, or there would be
    // no held answer to let go.
    QVERIFY(test::waitUntil([&] { return world.feed.heldAnswers() == 1; }));
    world.feed.releaseAnswers();
    QVERIFY(test::waitUntil([&] { return world.updater().state().kind == UpdateState::Kind::UpToDate; }));

    // Again after closing: the same window, a fresh check.
    view->close();
    item->trigger();
    QCOMPARE(app.updateWindow()->window(), view);
    QVERIFY(view->isVisible());
    QVERIFY(test::waitUntil([&] { return world.feed.requests(u"/tessaly/latest.json"_s).size() == 2; }));
    view->close();
}

void TessalyAppTest::startArmsTheUpdater()
{
    test::UpdateWorld world;
    QVERIFY(world.listening);
    QCOMPARE(world.updater().appID(), QString());
    TessalyApp app;
    app.start(consentGiven(), nullptr, &world.updater());
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QTRY_COMPARE(world.updater().appID(), u"tessaly"_s);

    // The first check 20 seconds after, then one every six hours.
    world.clock.advance(std::chrono::seconds(19));
    // The world's clock moves only by hand, but a request takes real time to arrive. Without this
    // wait the count of zero would hold even if a check had started too early.
    QTest::qWait(50);
    QCOMPARE(world.feed.requests(u"/tessaly/latest.json"_s).size(), 0);
    // 19 + 1 = 20 seconds on the world's clock, when the first check is due.
    world.clock.advance(std::chrono::seconds(1));
    QVERIFY(test::waitUntil([&] { return world.feed.requests(u"/tessaly/latest.json"_s).size() == 1; }));
    // The first check has to be finished before the clock jumps six hours, so that the second
    // request belongs to a new check.
    QVERIFY(test::waitUntil([&] { return world.updater().state().kind == UpdateState::Kind::UpToDate; }));
    world.clock.advance(std::chrono::hours(6));
    QVERIFY(test::waitUntil([&] { return world.feed.requests(u"/tessaly/latest.json"_s).size() == 2; }));
    // Automatic checks that find nothing bring no window.
    QVERIFY(!app.updateWindow()->window());
}

void TessalyAppTest::settingsHoldTheUpdateSection()
{
    test::UpdateWorld world;
    QVERIFY(world.listening);
    TessalyApp app;
    app.start(consentGiven(), nullptr, &world.updater());
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    app.showSettings();
    SettingsView* settings = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsView*>(w))
            settings = s;
    QVERIFY(settings);
    QVERIFY(settings->updateSection());
    // The button in the settings opens the same update window as the menu item, and does so while
    // the click is handled.
    QTest::mouseClick(settings->updateSection()->checkButton(), Qt::LeftButton);
    QVERIFY(qobject_cast<MorvikUpdateView*>(app.updateWindow()->window()));
    QVERIFY(test::waitUntil([&] { return world.updater().state().kind == UpdateState::Kind::UpToDate; }));
    app.updateWindow()->window()->close();
    settings->close();
}

// "behind" has no branch of its own in the test: the main window stays visible, and the settings
// window, opened after it, is the active one.
void TessalyAppTest::laterLaunchBringsTheWindowToTheFront_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("minimised") << u"minimised"_s;
    QTest::newRow("behind the settings window") << u"behind"_s;
    QTest::newRow("closed, the settings window open") << u"closed"_s;
}

void TessalyAppTest::laterLaunchBringsTheWindowToTheFront()
{
    QFETCH(QString, how);
    // This process is the running copy, on a session bus of the test's
    // own; the later launch is the real program.
    test::PrivateBus bus;
    QVERIFY(bus.start());
    SingleInstance instance(bus.connect(u"first"_s));
    // This process must hold the claim before the program is launched, so that the launch is the
    // later one.
    QCOMPARE(instance.claim(QProcessEnvironment()), SingleInstance::Claim::First);
    TessalyApp app;
    app.answerLaunches(instance);
    app.start(consentGiven());
    QMainWindow* window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    app.showSettings();
    SettingsView* settings = settingsWindow();
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    if (how == "minimised"_L1)
        window->showMinimized();
    else if (how == "closed"_L1)
        window->close();
    // The settings window must be active first. Otherwise the main window might be active already,
    // and the check after the launch would prove nothing.
    QVERIFY(test::waitUntil([&] { return QApplication::activeWindow() == settings; }));
    QVERIFY(window->isMinimized() || !window->isVisible() || how == "behind"_L1);

    QProcess launch;
    // Points the launched program at the private bus, where it can find this process's claim.
    QProcessEnvironment environment = bus.environment();
    environment.insert(u"XDG_ACTIVATION_TOKEN"_s, u"launch-token-1"_s);
    launch.setProcessEnvironment(environment);
    launch.start(QCoreApplication::applicationDirPath() + u"/tessaly"_s, {});
    // Waits with this process's event loop running, because the running copy may have to answer
    // the launch before the launched program can exit.
    QVERIFY(test::waitUntil([&] { return launch.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launch.exitCode(), 0);

    QVERIFY(test::waitUntil([&] { return QApplication::activeWindow() == window; }));
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    // The launch's token goes on to the compositor with the activation.
    QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), "launch-token-1"_ba);
    // The variable belongs to the whole process and would otherwise stay set for the tests that
    // follow.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    settings->close();
}

void TessalyAppTest::serviceCommandsWaitForConsent()
{
    test::UpdateWorld updates;
    QVERIFY(updates.listening);
    test::FeedbackWorld feedback;
    QVERIFY(feedback.listening);
    ConsentGate gate(UserDefaults::standard(), QProcessEnvironment());
    // A precondition: the standard defaults must hold no consent from earlier, or the first-run
    // pages would not be what is tested.
    QVERIFY(!gate.accepted());
    TessalyApp app;
    app.start(&gate, &feedback.client(), &updates.updater());
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QMenuBar* bar = app.mainWindow()->menuBar();
    const QStringList services{u"アップデートを確認…"_s, u"要望・不具合を送る…"_s, u"送った要望…"_s};
    // A missing item counts as disabled. The loop after consent finds the same titles enabled,
    // which shows that they exist.
    const auto enabled = [&](const QString& title) {
        QAction* item = menuBarItem(bar, title);
        return item && item->isEnabled();
    };

    // The first-run pages: the services have not started, so their
    // commands are off; the settings stay at hand.
    for (const QString& title : services)
        QVERIFY2(!enabled(title), qPrintable(title));
    QVERIFY(enabled(u"設定…"_s));
    menuBarItem(bar, u"設定…"_s)->trigger();
    SettingsView* settings = settingsWindow();
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QVERIFY(settings->consentText().contains(u"まだ同意していません"_s));
    // isHidden() asks about the button's own state, whatever the visibility of its parents.
    QVERIFY(settings->revokeButton()->isHidden());
    QVERIFY(!settings->updateSection()->isEnabled());
    QVERIFY(!settings->feedbackSection()->isEnabled());
    // Nothing was asked of the feed or the feedback service.
    QCOMPARE(updates.feed.requests().size(), 0);
    QCOMPARE(feedback.service.requests().size(), 0);

    // Consent through the pages, as the user gives it.
    auto* onboarding = app.root()->findChild<MorvikOnboarding*>();
    QVERIFY(onboarding);
    // Three clicks lead through the pages to consent. The gate, the menus and the settings window,
    // open all along, are then checked without waiting, so they have to change while the last
    // click is handled.
    onboarding->forwardButton()->click();
    onboarding->forwardButton()->click();
    onboarding->forwardButton()->click();
    QVERIFY(gate.accepted());
    for (const QString& title : services)
        QVERIFY2(enabled(title), qPrintable(title));
    QVERIFY(!settings->consentText().contains(u"まだ同意していません"_s));
    QVERIFY(settings->consentText().contains(u"同意して"_s));
    QVERIFY(!settings->revokeButton()->isHidden());
    QVERIFY(settings->updateSection()->isEnabled());
    QVERIFY(settings->feedbackSection()->isEnabled());
    settings->close();
}

TESSALY_TEST_MAIN(TessalyAppTest)
#include "TessalyAppTest.moc"
