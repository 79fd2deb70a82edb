#include "app/TessalyApp.h"

#include "app/QuitGuard.h"
#include "app/RootView.h"
#include "app/SettingsView.h"
#include "core/FreedMemory.h"
#include "core/IdleHeapTrim.h"
#include "core/Perf.h"
#include "design/CloseKeys.h"
#include "design/FocusWatch.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PressGuard.h"
#include "design/ScreenFit.h"
#include "design/WidgetAccessible.h"
#include "family/ConsentGate.h"
#include "family/MorvikFeedback.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikUpdateWindow.h"
#include "github/GitHubModel.h"
#include "meetings/ZoomModel.h"
#include "model/CalendarModel.h"
#include "notify/NotificationCenter.h"
#include "notify/ReminderAgentLink.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignal.h"
#include "update/MorvikUpdater.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Calls `then` once, in the turn of the event loop after the window's first
// expose (whose handling paints and hands over the first frame), or after
// `latest` if the window is not exposed by then (started minimised, say).
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWindow* window, std::chrono::milliseconds latest, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(latest, this, &AfterFirstFrame::fire);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            QTimer::singleShot(0, this, &AfterFirstFrame::fire);
        return false;
    }

private:
    void fire()
    {
        if (m_then)
            std::exchange(m_then, nullptr)();
        deleteLater();
    }

    std::function<void()> m_then;
};

} // namespace

void TessalyApp::configure(QApplication& app)
{
    returnLargeBuffers();
    IdleHeapTrim::install();
    QApplication::setApplicationName(u"Tessaly"_s);
    QApplication::setApplicationDisplayName(u"TESSALY"_s);
    QApplication::setOrganizationDomain(u"tessaly.app"_s);
    // Matches the installed tessaly.desktop, so the desktop pairs the
    // window with its launcher and icon.
    QApplication::setDesktopFileName(u"tessaly"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"tessaly"_s));
    app.setQuitOnLastWindowClosed(true);
    // The timing log (when TESSALY_PERF asks for it) lives in the data folder.
    Perf::setFolder(&AppPaths::supportFolder);
    OrbanaToolsDesign::useInterfaceFont();
    OrbanaToolsDesign::useInterfacePalette();
    FocusWatch::install();
    PressGuard::install();
    ScreenFit::watchWindows();
}

TessalyApp::TessalyApp() = default;

TessalyApp::~TessalyApp()
{
    // The windows and their views go before the models they observe.
    delete m_settings.data();
    m_window.reset();
    m_feedbackWindows.reset();
    m_updateWindow.reset();
}

void TessalyApp::start(ConsentGate* consent, MorvikFeedback* feedback, MorvikUpdater* updater)
{
    if (m_window)
        return;
    m_calendar = std::make_unique<CalendarModel>();
    m_github = std::make_unique<GitHubModel>();
    // A large GitHub cache is decoded after the window's first frame, not
    // beside its building and painting.
    m_github->holdCacheRead();
    m_zoom = std::make_unique<ZoomModel>();
    ConsentGate& gate = consent ? *consent : ConsentGate::shared();
    m_consent = &gate;
    m_feedback = feedback ? feedback : &MorvikFeedback::shared();
    m_feedbackWindows = std::make_unique<MorvikFeedbackWindows>(*m_feedback);
    m_updater = updater ? updater : &MorvikUpdater::shared();
    m_updateWindow = std::make_unique<MorvikUpdateWindow>(*m_updater);

    m_window = std::make_unique<QMainWindow>();
    m_window->setObjectName(u"main"_s);
    m_window->setWindowTitle(u"TESSALY"_s);
    buildMenus(m_window->menuBar(), this);
    m_root = new RootView(*m_calendar, *m_github, m_zoom.get(), gate);
    m_root->setFeedback(m_feedback);
    m_root->setUpdater(m_updater);
    m_window->setCentralWidget(m_root);
    m_window->resize(DefaultWidth, DefaultHeight);
    // Nothing the user did is left behind at the end: the window's close,
    // the menu's quit, the session's end and a termination signal send it
    // first.
    m_quitGuard = new QuitGuard(*m_calendar, m_window.get());
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, m_quitGuard, [guard = m_quitGuard](QSessionManager& manager) {
            if (!guard->sessionEnding([&manager] { return manager.allowsInteraction(); }))
                manager.cancel();
            manager.release();
        });
    }
    // Ending with another window last (the settings): what still waits.
    connect(qApp, &QCoreApplication::aboutToQuit, m_quitGuard, [guard = m_quitGuard] { guard->sessionEnding(false); });
    auto* termination = new TerminationSignal(this);
    connect(termination, &TerminationSignal::received, this, [this] {
        if (m_quitGuard)
            m_quitGuard->terminate();
        else
            QCoreApplication::quit();
    });
    m_window->show();
    // The tool family's windows stand above the main window.
    m_feedbackWindows->setOwner(m_window.get());
    m_updateWindow->setOwner(m_window.get());

    // After the window's first frame: what the first frame does not show.
    new AfterFirstFrame(m_window->windowHandle(), std::chrono::milliseconds(500), [this] {
        m_github->releaseCacheRead();
        // The reminder agent shows the reminders, also once Tessaly has
        // quit; while it runs, the application shows none itself. Its link
        // asks the session bus and may start the agent: no work for the
        // first frame to wait for. It is there before the notifier's first
        // schedule, a second after the window is shown.
        // It has the notifier write the set again whenever the agent needs
        // it (the notification center passes that on).
        auto* reminders = new ReminderAgentLink(QDBusConnection::sessionBus(), NotificationCenter::shared(), this);
        reminders->start();
    });
}

QWidget* TessalyApp::makeSettingsWindow()
{
    auto* settings = new SettingsView(*m_calendar, m_feedback, m_updater);
    settings->setConsent(m_consent);
    settings->setWindowTitle(u"設定"_s);
    // Read by a screen reader as the window it is, not as a panel.
    WidgetAccessible::setRole(settings, QAccessible::Window);
    CloseKeys::install(settings);
    // A window like the main one: the application runs while either is open.
    return settings;
}

void TessalyApp::showSettings()
{
    // Made on first use: nothing of it is built or read at start-up.
    if (!m_settings)
        m_settings = makeSettingsWindow();
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void TessalyApp::quit()
{
    if (m_quitGuard)
        m_quitGuard->quit();
    else
        QApplication::closeAllWindows();
}

void TessalyApp::activate()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TessalyApp::answerLaunches(SingleInstance& instance)
{
    connect(&instance, &SingleInstance::activated, this, &TessalyApp::activate);
}

void TessalyApp::buildMenus(QMenuBar* bar, TessalyApp* tessaly)
{
    QMenu* app = bar->addMenu(u"TESSALY"_s);
    QAction* settings = app->addAction(u"設定…"_s);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Menus built for a window of their own (screenshots) have no settings to open.
    if (tessaly)
        QObject::connect(settings, &QAction::triggered, tessaly, &TessalyApp::showSettings);
    else
        settings->setEnabled(false);
    QAction* update = app->addAction(u"アップデートを確認…"_s);
    if (tessaly && tessaly->m_updater)
        QObject::connect(update, &QAction::triggered, tessaly->m_updater, [updater = tessaly->m_updater] {
            updater->check(true);
        });
    else
        update->setEnabled(false);
    app->addSeparator();
    QAction* quit = app->addAction(u"TESSALY を終了"_s);
    if (tessaly)
        QObject::connect(quit, &QAction::triggered, tessaly, &TessalyApp::quit);
    else
        QObject::connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    // Ctrl+Q on every desktop (the standard key is empty where a platform
    // names none).
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* help = bar->addMenu(u"ヘルプ"_s);
    QAction* sendFeedback = help->addAction(u"要望・不具合を送る…"_s);
    QAction* sentFeedback = help->addAction(u"送った要望…"_s);
    if (tessaly && tessaly->m_feedback) {
        MorvikFeedback* feedback = tessaly->m_feedback;
        QObject::connect(sendFeedback, &QAction::triggered, feedback, &MorvikFeedback::showForm);
        QObject::connect(sentFeedback, &QAction::triggered, feedback, &MorvikFeedback::showList);
    } else {
        sendFeedback->setEnabled(false);
        sentFeedback->setEnabled(false);
    }

    // The updater and the feedback client start with the consent (the root
    // view's start-up hooks): before it, a check or a send could only fail.
    if (tessaly && tessaly->m_consent) {
        ConsentGate* gate = tessaly->m_consent;
        QList<QAction*> services;
        for (QAction* item : {update, sendFeedback, sentFeedback})
            if (item->isEnabled())
                services << item;
        const auto follow = [services](bool accepted) {
            for (QAction* item : services)
                item->setEnabled(accepted);
        };
        follow(gate->accepted());
        QObject::connect(gate, &ConsentGate::acceptedChanged, bar, follow);
    }
}

} // namespace tessaly
