// Windows on screens smaller than they are: the main window's first size,
// the full frame it comes back to from the mini window, the settings (the
// page scrolls inside), the due editor and the tool family's windows all
// stay on the screen's work area. The screens are the offscreen platform's
// own, of the sizes the report names: 1080 × 600 (the first), 1600 × 1000
// beside it, and a 640 × 480 one.

#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikOnboarding.h"
#include "family/views/MorvikUpdateWindow.h"
#include "github/GitHubModel.h"
#include "issues/views/DueEditor.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

QScreen* screenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

QRect area(const QString& screen)
{
    return screenNamed(screen)->availableGeometry();
}

// The window, frame included, lies on the area.
bool onArea(const QWidget* window, const QRect& area)
{
    return area.contains(window->frameGeometry());
}

// The user takes the window to another screen.
void takeTo(QWidget* window, const QString& screen, QPoint offset = {40, 30})
{
    QScreen* target = screenNamed(screen);
    window->setScreen(target);
    window->move(target->geometry().topLeft() + offset);
}

QString describe(const QWidget* window, const QRect& area)
{
    return QDebug::toString(window->frameGeometry()) + u" on "_s + QDebug::toString(area);
}

struct World {
    FeedbackWorld feedback;
    UpdateWorld update;
    std::unique_ptr<ConsentGate> gate;
    TessalyApp app;

    explicit World(bool consented = true)
    {
        QProcessEnvironment environment;
        if (consented)
            environment.insert(u"TESSALY_SKIP_ONBOARDING"_s, u"1"_s);
        gate = std::make_unique<ConsentGate>(UserDefaults::standard(), environment);
        app.start(gate.get(), &feedback.client(), &update.updater());
    }
    ~World()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != app.mainWindow())
                w->hide();
    }
};

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void firstWindowFitsTheScreen();
    void fullFrameFitsTheScreenItComesBackOn();
    void settingsScrollInsideAShortScreen();
    void settingsKeptFromALargerScreenFitAgain();
    void dueEditorFitsAShortScreen();
    void toolWindowsStayOnATinyScreen_data();
    void toolWindowsStayOnATinyScreen();
};

void SmallScreenTest::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->name(), u"1080x600"_s);
    QCOMPARE(area(u"1080x600"_s).size(), QSize(1080, 600));
    TessalyApp::configure(*qApp);
}

void SmallScreenTest::firstWindowFitsTheScreen()
{
    // The first start: the onboarding, whose "次へ" sits at the bottom.
    World w(false);
    QMainWindow* window = w.app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY2(onArea(window, area(u"1080x600"_s)), qPrintable(describe(window, area(u"1080x600"_s))));
    auto* onboarding = window->findChild<MorvikOnboarding*>();
    QVERIFY(onboarding);
    QPushButton* forward = onboarding->forwardButton();
    const QRect button(forward->mapToGlobal(QPoint(0, 0)), forward->size());
    QVERIFY(area(u"1080x600"_s).contains(button));
}

void SmallScreenTest::fullFrameFitsTheScreenItComesBackOn()
{
    World w;
    QMainWindow* window = w.app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(waitUntil([&] { return w.app.calendar()->window() != nullptr; }));
    // The user has the window at its first size on the large screen, goes
    // to the mini window, and takes that to the small screen.
    takeTo(window, u"1600x1000"_s);
    window->resize(TessalyApp::DefaultWidth, TessalyApp::DefaultHeight);
    QVERIFY(waitUntil([&] { return window->size() == QSize(TessalyApp::DefaultWidth, TessalyApp::DefaultHeight); }));
    w.app.calendar()->toggleMini();
    QVERIFY(waitUntil([&] { return window->width() < 400; }));
    takeTo(window, u"1080x600"_s, {600, 0});
    QVERIFY(waitUntil([&] { return window->screen() == screenNamed(u"1080x600"_s); }));

    // Back to the full window: the frame it had is larger than this screen.
    w.app.calendar()->toggleMini();
    QVERIFY(waitUntil([&] { return window->width() > 400; }));
    QVERIFY2(onArea(window, area(u"1080x600"_s)), qPrintable(describe(window, area(u"1080x600"_s))));
    QCOMPARE(window->width(), 1080);
}

void SmallScreenTest::settingsScrollInsideAShortScreen()
{
    World w;
    w.app.showSettings();
    SettingsView* settings = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsView*>(widget))
            settings = s;
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QCOMPARE(settings->width(), 560);
    QVERIFY2(settings->height() < 600 && settings->height() >= 320,
             qPrintable(describe(settings, area(u"1080x600"_s))));

    // The last control of the page is reached from the keyboard, and the
    // page scrolls to show it.
    settings->activateWindow();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == settings; }));
    for (int i = 0; i < 30 && QApplication::focusWidget() != settings->revokeButton(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), settings->revokeButton());
    const QRect button(settings->revokeButton()->mapTo(settings, QPoint(0, 0)), settings->revokeButton()->size());
    QVERIFY2(settings->rect().contains(button), qPrintable(QDebug::toString(button)));
}

void SmallScreenTest::settingsKeptFromALargerScreenFitAgain()
{
    World w;
    w.app.showSettings();
    SettingsView* settings = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsView*>(widget))
            settings = s;
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    // On the large screen the user gives it its whole height, closes it,
    // and opens it again on the small screen.
    takeTo(settings, u"1600x1000"_s);
    settings->resize(SettingsView::pageWidth, SettingsView::pageHeight);
    QVERIFY(waitUntil([&] { return settings->height() == SettingsView::pageHeight; }));
    settings->close();
    takeTo(settings, u"1080x600"_s, {300, 200});
    w.app.showSettings();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QVERIFY2(onArea(settings, area(u"1080x600"_s)), qPrintable(describe(settings, area(u"1080x600"_s))));
}

void SmallScreenTest::dueEditorFitsAShortScreen()
{
    World w;
    QVERIFY(QTest::qWaitForWindowExposed(w.app.mainWindow()));
    w.app.github()->setEditing(DueEditing{});
    DueEditor* editor = nullptr;
    QVERIFY(waitUntil([&] { return (editor = w.app.mainWindow()->findChild<DueEditor*>()) != nullptr; }));
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(editor->width(), 600);
    QVERIFY2(editor->height() < 600, qPrintable(describe(editor, area(u"1080x600"_s))));
}

void SmallScreenTest::toolWindowsStayOnATinyScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("feedback form") << u"form"_s;
    QTest::newRow("sent list") << u"list"_s;
    QTest::newRow("update") << u"update"_s;
}

void SmallScreenTest::toolWindowsStayOnATinyScreen()
{
    QFETCH(QString, window);
    World w;
    const std::function<void()> show = [&] {
        if (window == u"form"_s)
            w.feedback.client().showForm();
        else if (window == u"list"_s)
            w.feedback.client().showList();
        else
            w.app.updateWindow()->show();
    };
    const auto opened = [&]() -> QWidget* {
        if (window == u"form"_s)
            return w.app.feedbackWindows()->form().window();
        if (window == u"list"_s)
            return w.app.feedbackWindows()->list().window();
        return w.app.updateWindow()->window();
    };
    show();
    QWidget* shown = opened();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QVERIFY(onArea(shown, area(u"1080x600"_s)));
    // Taken to the tiny screen, with its bottom past the screen's, closed
    // and opened again.
    takeTo(shown, u"640x480"_s, {300, 400});
    shown->close();
    show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QRect tiny = area(u"640x480"_s);
    const QRect frame = shown->frameGeometry();
    // Its title bar is on the screen, and the rest as far as it fits.
    QVERIFY2(tiny.contains(frame.topLeft()), qPrintable(describe(shown, tiny)));
    if (frame.height() <= tiny.height())
        QVERIFY2(tiny.contains(frame), qPrintable(describe(shown, tiny)));
}

int main(int argc, char** argv)
{
    TestHome home;
    // The offscreen platform with the screens named above, frames drawn by
    // nobody (as on a desktop without a window manager). It takes the
    // screen whose name sorts first for the primary one.
    const QJsonObject screen{{u"logicalDpi"_s, 96}, {u"logicalBaseDpi"_s, 96}, {u"dpr"_s, 1.0}};
    QJsonArray screens;
    for (const auto& [name, geometry] : {std::pair{u"1080x600"_s, QRect(0, 0, 1080, 600)},
                                         std::pair{u"1600x1000"_s, QRect(1080, 0, 1600, 1000)},
                                         std::pair{u"640x480"_s, QRect(2680, 0, 640, 480)}}) {
        QJsonObject s = screen;
        s.insert(u"name"_s, name);
        s.insert(u"x"_s, geometry.x());
        s.insert(u"y"_s, geometry.y());
        s.insert(u"width"_s, geometry.width());
        s.insert(u"height"_s, geometry.height());
        screens.append(s);
    }
    const QString config = home.path() + u"/screens.json"_s;
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(QJsonObject{{u"screens"_s, screens}, {u"windowFrameMargins"_s, false}}).toJson());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));

    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SmallScreenTest.moc"
