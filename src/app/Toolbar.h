#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/Clock.h"

#include <QCoro/QCoroTask>

class QAbstractButton;
class QPushButton;

namespace tessaly {

class BusyIndicator;
class CalendarModel;
class LineLabel;
class CalendarSearchField;
class Clock;
class GitHubModel;
class IconButton;
class SearchResultsPanel;
class TabButton;

// The bar at the top of the main window, 48 pixels high with a hairline
// along its bottom: the tabs "カレンダー" (Ctrl+1) and "GitHub" (Ctrl+2); on
// the calendar tab the week navigation (Ctrl+←, "今日" Ctrl+T, Ctrl+→) and
// the week's title; then the search field (calendar tab), a loading
// indicator while either model loads, the sidebar toggle, reload (Ctrl+R),
// "＋ 予定" (Ctrl+N, calendar tab) and "ミニモード" (Ctrl+Shift+M).
//
// The tab is the "mainTab" setting (MainTab); the bar follows it whoever
// writes it. A shortcut acts only while its control is shown and enabled.
//
// At the window's smallest width the week's whole title shows; narrower
// still nothing overlaps: the title is cut with an ellipsis and the search
// field gives up width, while the tabs and buttons keep theirs.
//
// While the search field holds text and the model has results, the results
// panel hangs below the field over whatever lies beneath the bar: it is a
// child of the bar's window, kept lined up with the field. It follows the
// field in Tab order, and nothing it covers takes the focus from the keys;
// when the work goes on under it (a new event's title focused) the panel
// gives way, its text kept, until the field has the focus again or its
// text changes.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    // "Now" (the "今日" button, the results panel) is the model's clock.
    Toolbar(CalendarModel& model, GitHubModel& github, QWidget* parent = nullptr);
    ~Toolbar() override;

    // The week's title as shown ("2026年1月5日〜11日").
    QString title() const;
    // The search field's text (the main window's search text).
    QString searchText() const;
    void setSearchText(const QString& text);

    // Reload: the calendar week with a fresh calendar list and then GitHub
    // on the calendar tab, GitHub alone on the GitHub tab. Failures end in
    // the models' problems.
    QCoro::Task<> reload();

    // The controls, for the main window and tests.
    TabButton* calendarTab() const { return m_calendarTab; }
    TabButton* githubTab() const { return m_githubTab; }
    IconButton* previousWeek() const { return m_previous; }
    QPushButton* todayButton() const { return m_today; }
    IconButton* nextWeek() const { return m_next; }
    LineLabel* titleLabel() const { return m_title; }
    CalendarSearchField* searchField() const { return m_search; }
    BusyIndicator* loadingIndicator() const { return m_loading; }
    IconButton* sidebarButton() const { return m_sidebar; }
    IconButton* reloadButton() const { return m_reload; }
    QPushButton* newEventButton() const { return m_newEvent; }
    QPushButton* miniButton() const { return m_mini; }
    // The results panel while it is shown, else null.
    SearchResultsPanel* resultsPanel() const;

    static constexpr int barHeight = 48;
    // The panel's top lies this far below the field's top.
    static constexpr int panelOffset = 36;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTab();
    void updateWeek();
    void updateToday();
    void updateLoading();
    void updatePanel();
    void placePanel();
    void followFocus(QWidget* old, QWidget* now);

    CalendarModel& m_model;
    GitHubModel& m_github;
    const Clock& m_clock;

    TabButton* m_calendarTab;
    TabButton* m_githubTab;
    QWidget* m_weekNavigation;
    IconButton* m_previous;
    QPushButton* m_today;
    IconButton* m_next;
    LineLabel* m_title;
    CalendarSearchField* m_search;
    BusyIndicator* m_loading;
    IconButton* m_sidebar;
    IconButton* m_reload;
    QPushButton* m_newEvent;
    QPushButton* m_mini;

    QPointer<SearchResultsPanel> m_panel;
    bool m_panelGaveWay = false;
    QPointer<QWidget> m_watchedWindow;
    // "今日" follows the clock across the end of the week.
    QTimer m_minute;
};

} // namespace tessaly
