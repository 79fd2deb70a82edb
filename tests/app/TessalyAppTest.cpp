// The application's windows: it runs until its last window closes, the
// settings window counting as one.

#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackList.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "support/Await.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QTimer>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class TessalyAppTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsUntilTheLastWindowCloses_data();
    void runsUntilTheLastWindowCloses();
    void feedbackMenuOpensTheWindows();
    void menusWithoutAnApplicationAreDisabled();
    void startConfiguresTheFeedbackClient();
};

namespace {

QAction* menuItem(QMenuBar* bar, const QString& title)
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

ConsentGate* consentGiven()
{
    QProcessEnvironment environment;
    environment.insert(u"TESSALY_SKIP_ONBOARDING"_s, u"1"_s);
    static ConsentGate gate(UserDefaults::standard(), environment);
    return &gate;
}

} // namespace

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
    connect(&second, &QTimer::timeout, this, [&] {
        log << u"still running"_s;
        mainFirst ? closeSettings() : closeMain();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        log << u"no quit"_s;
        QCoreApplication::exit(1);
    });
    first.start(0);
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
    QAction* send = menuItem(bar, u"要望・不具合を送る…"_s);
    QAction* sent = menuItem(bar, u"送った要望…"_s);
    QVERIFY(send && sent);
    QVERIFY(send->isEnabled());
    QVERIFY(sent->isEnabled());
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
    list->close();
    sent->trigger();
    QCOMPARE(app.feedbackWindows()->list().window(), list);
    QVERIFY(list->isVisible());
    QVERIFY(test::waitUntil([&] { return world.service.requests(u"/v1/feedback/status"_s).size() == 2; }));
    form->close();
    list->close();
}

void TessalyAppTest::menusWithoutAnApplicationAreDisabled()
{
    QMenuBar bar;
    TessalyApp::buildMenus(&bar);
    for (const QString& title : {u"要望・不具合を送る…"_s, u"送った要望…"_s, u"設定…"_s}) {
        QAction* item = menuItem(&bar, title);
        QVERIFY2(item, qPrintable(title));
        QVERIFY2(!item->isEnabled(), qPrintable(title));
    }
}

void TessalyAppTest::startConfiguresTheFeedbackClient()
{
    test::FeedbackWorld world;
    MorvikFeedback client(*world.defaults, world.clock);
    QCOMPARE(client.appID(), QString());
    TessalyApp app;
    app.start(consentGiven(), &client);
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    QTRY_COMPARE(client.appID(), u"tessaly"_s);
}

TESSALY_TEST_MAIN(TessalyAppTest)
#include "TessalyAppTest.moc"
