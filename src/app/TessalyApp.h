#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QApplication;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace tessaly {

class CalendarModel;
class ConsentGate;
class GitHubModel;
class MorvikFeedback;
class MorvikFeedbackWindows;
class MorvikUpdateWindow;
class MorvikUpdater;
class QuitGuard;
class RootView;
class SingleInstance;
class ZoomModel;

// The application: the long-lived models for the whole run and the one
// main window "TESSALY" (object name "main", 1180 × 760 at first, less
// where the screen's work area is smaller) whose content is the root view.
// The application quits when its last window closes.
class TessalyApp : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 1180;
    static constexpr int DefaultHeight = 760;

    // Names the application for the desktop (application name, .desktop
    // file, window icon), lets it quit after its last window, and gives it
    // the interface's font and the palette of the current appearance; its
    // windows show the keyboard focus (FocusRing) and fit their screens
    // (ScreenFit).
    static void configure(QApplication& app);

    TessalyApp();
    ~TessalyApp() override;

    // Builds the main window (the models first, in the order calendar,
    // GitHub, Zoom; then the consent gate) and shows it. The gate, the
    // feedback client and the updater are the shared ones unless others are
    // given (tests).
    void start(ConsentGate* consent = nullptr, MorvikFeedback* feedback = nullptr, MorvikUpdater* updater = nullptr);

    QMainWindow* mainWindow() const { return m_window.get(); }
    RootView* root() const { return m_root; }
    CalendarModel* calendar() const { return m_calendar.get(); }
    GitHubModel* github() const { return m_github.get(); }
    // Null until start().
    MorvikFeedback* feedback() const { return m_feedback; }
    MorvikFeedbackWindows* feedbackWindows() const { return m_feedbackWindows.get(); }
    // Null until start().
    MorvikUpdater* updater() const { return m_updater; }
    MorvikUpdateWindow* updateWindow() const { return m_updateWindow.get(); }
    ZoomModel* zoom() const { return m_zoom.get(); }

    // The menu commands: "アップデートを確認…" checks for a newer release
    // and opens the update window, "設定…" (Ctrl+,) opens the settings
    // window and the Help menu's "要望・不具合を送る…" and "送った要望…" the
    // feedback windows, while there is an application to show them (`app`
    // may be null: they are disabled then). The updater and the feedback
    // client start with the user's consent: until then their commands are
    // disabled.
    static void buildMenus(QMenuBar* bar, TessalyApp* app = nullptr);

    // The settings window over the calendar model, made on first use and
    // kept; none while the application has no settings window.
    QWidget* makeSettingsWindow();
    void showSettings();

    // "TESSALY を終了": every window closes once what the user did has
    // reached Google (QuitGuard), as at the main window's close, the
    // session's end and a termination signal.
    void quit();

    // Brings the main window to the front: shown again when it was closed
    // while another window kept the application running, restored when
    // minimised, raised and activated.
    void activate();
    // A later launch, handed over through `instance`, activates this one.
    void answerLaunches(SingleInstance& instance);

private:
    // Declared before the window: the views go first, the models after.
    std::unique_ptr<CalendarModel> m_calendar;
    std::unique_ptr<GitHubModel> m_github;
    MorvikFeedback* m_feedback = nullptr;
    std::unique_ptr<MorvikFeedbackWindows> m_feedbackWindows;
    MorvikUpdater* m_updater = nullptr;
    std::unique_ptr<MorvikUpdateWindow> m_updateWindow;
    std::unique_ptr<ZoomModel> m_zoom;
    std::unique_ptr<QMainWindow> m_window;
    RootView* m_root = nullptr;
    QuitGuard* m_quitGuard = nullptr;
    ConsentGate* m_consent = nullptr;
    QPointer<QWidget> m_settings;
};

} // namespace tessaly
