#pragma once

#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github/GitHubModel.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tessaly {

class BusyIndicator;
class DetailLine;
class DueLine;
class GitHubLinkButton;
class MarkdownView;
class MilestoneIssueRow;
class TitleField;
class WrapLabel;

// One milestone in the detail panel: its title, renamed in place (sent on
// Return or when the field is left, trimmed; an empty title is never
// sent), its repository, its due day (set, changed or removed through the
// due line), how many of its issues are open and closed, a button that
// opens it on GitHub, its description as Markdown, and all its issues, open
// ones first; a click on an issue asks for that issue's detail (`open`).
//
// The issues are loaded from GitHub when the view is made, showing the list
// remembered from an earlier load at once. Once the first load of the run
// ends, the issue whose number the environment variable TESSALY_OPEN_ISSUE
// holds (ASCII digits only) is opened, once per run.
//
// Everything shown and sent uses the store's latest copy of the milestone
// (current()). Edits may overlap: saving() holds while any is on its way.
// A failed rename puts the milestone's title back in the field (unless the
// field holds other text by then); a failed due change leaves the field
// alone. A rename still in the field when the view goes is sent.
class MilestoneDetail : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const GitHubIssue&)>;

    // `github` must outlive the view.
    MilestoneDetail(GitHubModel& github, GitHubMilestone milestone, Open open, QWidget* parent = nullptr);
    ~MilestoneDetail() override;

    const GitHubMilestone& milestone() const { return m_milestone; }
    GitHubMilestone current() const;
    QString title() const;
    const std::optional<QList<GitHubIssue>>& issues() const { return m_issues; }
    const std::optional<QString>& loadFailure() const { return m_loadFailure; }
    const std::optional<QString>& failure() const { return m_failure; }
    bool saving() const { return m_saves > 0; }

    // Sends the title in the field when it differs from the milestone's.
    void commitTitle();
    // Sets the due day (none removes it).
    void setDue(std::optional<QDateTime> day);

    // "開いている 3件・閉じた 2件", or the milestone's own count before the
    // issues are loaded.
    QString countsText() const;
    QString issuesHeading() const;

    // The issue number that TESSALY_OPEN_ISSUE asks to open: an optional "+"
    // or "-" and ASCII digits (no blanks), within the signed 64-bit range.
    static std::optional<qint64> openIssueNumber(const QString& value);
    // Whether an issue was opened for TESSALY_OPEN_ISSUE in this run.
    static bool openedForCheck();
    static void rearmForTesting();

    // Parts, for tests.
    TitleField* titleField() const { return m_title; }
    DetailLine* repoLine() const { return m_repo; }
    DueLine* dueLine() const { return m_dueLine; }
    DetailLine* countsLine() const { return m_counts; }
    GitHubLinkButton* linkButton() const { return m_link; }
    BusyIndicator* progress() const { return m_progress; }
    WrapLabel* failureLabel() const { return m_failureLabel; }
    MarkdownView* descriptionView() const { return m_descriptionView; }
    WrapLabel* issuesHeadingLabel() const { return m_issuesHeading; }
    QList<MilestoneIssueRow*> rows() const;
    WrapLabel* emptyLabel() const { return m_empty; }
    WrapLabel* loadFailureLabel() const { return m_loadFailureLabel; }
    BusyIndicator* loadingIndicator() const { return m_loading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showIssues();
    void showDescription();
    void openFromEnvironment();
    void run(std::optional<QString> title, GitHubModel::DueChange due);

    static QCoro::Task<> loadIssues(QPointer<MilestoneDetail> self, QPointer<GitHubModel> github,
                                    GitHubMilestone milestone);
    static QCoro::Task<> sendEdit(QPointer<MilestoneDetail> self, QPointer<GitHubModel> github,
                                  GitHubMilestone milestone, std::optional<QString> title, GitHubModel::DueChange due);

    QPointer<GitHubModel> m_github;
    GitHubMilestone m_milestone;
    Open m_open;
    std::optional<QList<GitHubIssue>> m_issues;
    std::optional<QString> m_loadFailure;
    std::optional<QString> m_failure;
    int m_saves = 0;
    bool m_leaving = false;
    std::optional<QString> m_shownDescription;

    TitleField* m_title;
    DetailLine* m_repo;
    DueLine* m_dueLine;
    DetailLine* m_counts;
    GitHubLinkButton* m_link;
    BusyIndicator* m_progress;
    WrapLabel* m_failureLabel;
    QWidget* m_description;
    MarkdownView* m_descriptionView = nullptr;
    WrapLabel* m_issuesHeading;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
    WrapLabel* m_empty;
    WrapLabel* m_loadFailureLabel;
    BusyIndicator* m_loading;
};

} // namespace tessaly
