#pragma once

#include "design/Dormancy.h"
#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github_ui/GitHubNavigator.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class BusyIndicator;
class CalendarModel;
class CloseIssueSheet;
class GitHubModel;
class IssueRows;
class LineLabel;
class MilestoneHeader;
class WrapLabel;

// The right column of the GitHub tab: a bar with the scope's title, its
// count and the search field ("題名・リポジトリ・番号で探す", filtering as
// one types), and under it the scope's rows as the navigator orders them:
// issues grouped by due day; in a project its milestones first; in a
// milestone scope the milestone's header and all its issues, open ones
// first, fetched when the scope is shown (a list fetched before shows at
// once). A row's close action opens the close-issue sheet over the window;
// the selected row shows a close of its issue under way, sent from any view.
// A selection made with the list focused is scrolled into view, in 0.1 s
// unless the desktop asks for no motion.
//
// A milestone's issues that arrive after the user has moved on to another
// scope are not shown; a close or due change of one of the shown issues
// shows at once.
class IssueListView : public QWidget {
    Q_OBJECT
public:
    // The three objects must outlive the view.
    IssueListView(CalendarModel& model, GitHubModel& github, GitHubNavigator& nav, QWidget* parent = nullptr);
    ~IssueListView() override;

    // Kept hidden by its window: the models' changes are only noted while
    // dormant, and waking (before it is shown again) follows them at once.
    void setDormant(bool dormant);

    QString title() const;
    QString countText() const;
    // "見つかりません" while searching, else "ここに出すイシューはありません".
    QString emptyText() const;

    // The milestone scope's view state.
    const std::optional<QList<GitHubIssue>>& milestoneIssues() const { return m_milestoneIssues; }
    const std::optional<QString>& loadFailure() const { return m_loadFailure; }
    // The issue whose close sheet is open.
    const std::optional<GitHubIssue>& closing() const { return m_closing; }
    CloseIssueSheet* closeSheet() const;
    // Opens the close sheet for an issue, as a row's close action does.
    void askToClose(const GitHubIssue& issue);

    LineLabel* titleLabel() const { return m_title; }
    QLabel* countLabel() const { return m_count; }
    QLineEdit* searchField() const { return m_search; }
    IssueRows* rows() const { return m_rows; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The milestone header while a known milestone is shown, else null.
    MilestoneHeader* milestoneHeader() const;
    // The progress indicator while it shows, else null.
    BusyIndicator* progress() const;
    // The red load failure while it shows, else null.
    WrapLabel* failureLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // refresh() in a later pass, once however often it is asked for.
    void refreshSoon();
    void followLoad();
    void followSelection();
    void reveal(const QString& id);
    std::optional<GitHubMilestone> shownMilestone() const;

    CalendarModel& m_model;
    GitHubModel& m_github;
    GitHubNavigator& m_nav;

    std::optional<GitHubIssue> m_closing;
    QPointer<CloseIssueSheet> m_sheet;
    const QObject* m_sheetObject = nullptr; // the open sheet, as identity only
    std::optional<QList<GitHubIssue>> m_milestoneIssues;
    Dormancy m_dormancy;
    bool m_refreshAsked = false;
    std::optional<QString> m_loadFailure;
    // The milestone the load belongs to, and a count of loads started:
    // a load publishes only while it is still the latest.
    std::optional<QString> m_loadKey;
    quint64 m_loadRun = 0;

    LineLabel* m_title;
    QLabel* m_count;
    QLineEdit* m_search;
    QScrollArea* m_scroll;
    QWidget* m_page;
    QVBoxLayout* m_pageColumn;
    QPointer<MilestoneHeader> m_header;
    QPointer<QWidget> m_headerLine;
    IssueRows* m_rows;
    QWidget* m_progressBox;
    BusyIndicator* m_progress;
    WrapLabel* m_failure;
    QPointer<QPropertyAnimation> m_scrolling;
};

} // namespace tessaly
