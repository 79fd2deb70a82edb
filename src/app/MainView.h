#pragma once

#include "app/KeyMonitor.h"
#include "app/SlidingPanel.h"
#include "design/ProblemBanner.h"
#include "core/Problem.h"
#include "github/GitHubMilestone.h"
#include "week/EventActions.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;

namespace tessaly {

class CalendarModel;
class ChangeNoticeRow;
class ConfirmationDialogs;
class GitHubModel;
class ZoomModel;
class ZoomSignInRow;

// The content of the main window while Google is connected and the window
// is not in mini mode. From top to bottom: the toolbar, one problem banner
// per service (calendar, GitHub, Zoom, in that order, each while its model
// holds a problem), the row of a Zoom sign-in waiting for the browser, the
// main row (sidebar, centre pane, right panel) and the status bar with the
// connection menus and the week's counts. The calendar's change notice
// stands over the top of the centre pane while the calendar is shown, so
// that nothing moves as it comes and goes. The tab comes from the settings key "mainTab": exactly "calendar"
// is the calendar tab (also while the key is absent), anything else the
// GitHub tab. It installs the key monitor when shown and carries the
// confirmation dialogs.
//
// The widgets of the toolbar, change notice, sidebars, week grid, GitHub
// screen and right panel come from their own classes; each is made by one
// make...() function below. A tab's sidebar and centre are made when the
// tab is first shown and kept, hidden and dormant (not following their
// models) while the other tab is shown, so that a switch only wakes and
// shows them; the GitHub tab's centre is made anew only when GitHub becomes
// ready or stops being ready, never for a mere change of selection or data.
// The right panel is made when first shown and kept the same way: hidden
// and dormant while it is away. On the calendar tab the right panel stays;
// on the GitHub tab it slides in with a selection or a draft and out again
// when both are gone.
class MainView : public QWidget {
    Q_OBJECT
public:
    explicit MainView(CalendarModel& calendar, GitHubModel& github, QWidget* parent = nullptr);
    // With the Zoom model (may be null: no Zoom banner, row or menu).
    MainView(CalendarModel& calendar, GitHubModel& github, ZoomModel* zoom, QWidget* parent = nullptr);
    ~MainView() override;

    // The right panel is on screen throughout the calendar tab (with nothing
    // selected or drafted it shows the day's overview and the due items),
    // and on the GitHub tab while something is selected or drafted.
    bool rightPanelShown() const;

    // Where the keyboard goes when the work goes on in the centre: the
    // week's events (or its day titles), the issue list's rows, else the
    // centre's first control; null while none can take it.
    QWidget* workPlace();

    // "今週の予定 3件・締め切り 5件".
    static QString summary(qsizetype events, qsizetype dues);
    // "Google：" and the account, or "接続中" while it is not known.
    static QString googleLabel(const std::optional<QString>& account);
    // The milestone the TESSALY_SELECT_MILESTONE hook picks: the first whose
    // title contains `wanted`.
    static std::optional<GitHubMilestone> milestoneFor(const QList<GitHubMilestone>& milestones,
                                                      const QString& wanted);
    // Where a join that could not open its meeting is said: the calendar's
    // problem banner (EventActions::failed).
    static EventActions::Failed joinFailure(CalendarModel& calendar);

    // The parts on screen now (null when absent), for tests.
    ProblemBanner* calendarBanner() const { return m_calendarBanner; }
    ProblemBanner* githubBanner() const { return m_githubBanner; }
    ProblemBanner* zoomBanner() const { return m_zoomBanner; }
    // The Zoom sign-in row while on screen, else null.
    ZoomSignInRow* zoomSignInRow() const;
    // The change notice while on screen (over the top of the calendar).
    QWidget* changeNotice() const;
    QWidget* sidebar() const { return m_sidebar; }
    QWidget* centre() const { return m_centre; }
    // The right panel's content while it is open or opening (a panel that
    // leaves or is away is null here).
    QWidget* rightPanel() const;
    // The connection menus' buttons; each holds its QMenu as a child.
    QToolButton* googleMenu() const { return m_googleMenu; }
    QToolButton* githubMenu() const { return m_githubMenu; }
    QToolButton* zoomMenu() const { return m_zoomMenu; }
    QLabel* summaryLabel() const { return m_summary; }
    ConfirmationDialogs* dialogs() const { return m_dialogs; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The hosted widgets. Each returns the widget for its place; the
    // main view owns what it gets.
    QWidget* makeToolbar();                          // 48 high, with its bottom hairline
    QWidget* makeCalendarSidebar();                  // Sidebar
    QWidget* makeGitHubSidebar();                    // the GitHub tab's sidebar
    QWidget* makeWeekGrid();                         // WeekGrid
    QWidget* makeIssueList();                        // the GitHub tab's list, while GitHub is ready
    QWidget* makeGitHubPrompt();                     // the GitHub tab while GitHub is not ready
    QWidget* makeRightPanel();                       // RightPanel
    // The GitHub tab's navigation state, a child of this view (so the key
    // monitor's weak reference ends with it), and the key monitor's way
    // into it; while there is none the GitHub keys pass. A key it uses puts
    // the keyboard focus, in its ring, in the list whose selection moved.
    QObject* makeNavigator();
    bool navigate(KeyMonitor::NavKey key);
    // What the event views of this window do beyond the model: the meeting
    // hand-off, and a failed join said in the banner.
    EventActions eventActions() const;

private:
    void rebuildBanners();
    void showTab();
    void followRightPanel(bool animate);
    void rebuildStatusBar();
    void updateSummary();
    void milestonesChanged();
    QWidget* bordered(QWidget* row);

    CalendarModel& m_calendar;
    GitHubModel& m_github;
    QPointer<ZoomModel> m_zoom;
    QString m_shownTab;
    bool m_centreReady = false;
    QObject* m_navigator = nullptr;

    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_bannerColumn = nullptr;
    QHBoxLayout* m_mainRow = nullptr;
    QPointer<ProblemBanner> m_calendarBanner;
    QPointer<ProblemBanner> m_githubBanner;
    QPointer<ProblemBanner> m_zoomBanner;
    ZoomSignInRow* m_signIn = nullptr;
    ChangeNoticeRow* m_notice = nullptr;
    QPointer<QWidget> m_sidebarBox;
    QHBoxLayout* m_sidebarRow = nullptr;
    QHBoxLayout* m_centreRow = nullptr;
    // Each tab's sidebar and centre, once made.
    QPointer<QWidget> m_calendarSidebar;
    QPointer<QWidget> m_githubSidebar;
    QPointer<QWidget> m_weekGrid;
    QPointer<QWidget> m_githubCentre;
    // The shown tab's.
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_centre;
    QPointer<SlidingPanel> m_rightPanel;
    QToolButton* m_googleMenu = nullptr;
    QToolButton* m_githubMenu = nullptr;
    QToolButton* m_zoomMenu = nullptr;
    QLabel* m_summary = nullptr;
    ConfirmationDialogs* m_dialogs = nullptr;
    qsizetype m_milestoneCount = 0;
};

} // namespace tessaly
