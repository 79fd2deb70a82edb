// The application's windows: it runs until its last window closes, the
// settings window counting as one.

#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "family/ConsentGate.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QMainWindow>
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
};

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

TESSALY_TEST_MAIN(TessalyAppTest)
#include "TessalyAppTest.moc"
