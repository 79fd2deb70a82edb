#pragma once

#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessaly {

class DueLine;
class GitHubLinkButton;
class GitHubModel;
class MarkdownView;
class WrapLabel;

// The block above the issues of one milestone in the GitHub tab's list:
// "owner/name のマイルストーン" with a link to the milestone on GitHub, its
// due day as a due line that sets, changes or removes it, how many of its
// issues are closed (a bar and "3 / 8 件を閉じた（38%）", once they are
// fetched and there are any), the failure of the last due change in red,
// and its description as Markdown.
//
// A due change goes to GitHubModel::updateMilestone; the new day shows once
// the list passes the updated milestone in (setMilestone). The due line
// shows its progress while any change is on its way, so a second pick made
// before the first has ended keeps it until both have.
class MilestoneHeader : public QWidget {
    Q_OBJECT
public:
    // `github` must outlive the header.
    MilestoneHeader(GitHubModel& github, GitHubMilestone milestone, std::optional<QList<GitHubIssue>> issues,
                    QWidget* parent = nullptr);

    const GitHubMilestone& milestone() const { return m_milestone; }
    void setMilestone(GitHubMilestone milestone);
    const std::optional<QList<GitHubIssue>>& issues() const { return m_issues; }
    void setIssues(std::optional<QList<GitHubIssue>> issues);

    bool saving() const { return m_inFlight > 0; }
    int inFlight() const { return m_inFlight; }
    const std::optional<QString>& failure() const { return m_failure; }

    // Sends a due change as the due line's pick does: a day, or none to
    // remove the due day.
    void pick(std::optional<QDateTime> day);

    // closed ÷ total in percent, rounded to the nearest whole number, halves
    // away from zero; total must be positive.
    static int percent(qsizetype closed, qsizetype total);
    // "1 / 8 件を閉じた（13%）", or empty while there is nothing to count.
    QString progressText() const;

    QLabel* repoLabel() const { return m_repo; }
    GitHubLinkButton* linkButton() const { return m_link; }
    DueLine* dueLine() const { return m_due; }
    QWidget* progressRow() const { return m_progressRow; }
    WrapLabel* failureLabel() const { return m_failureLabel; }
    // The description while there is one, else null.
    MarkdownView* description() const;

private:
    class Bar;

    void refresh();
    void rebuildDescription();

    GitHubModel& m_github;
    GitHubMilestone m_milestone;
    std::optional<QList<GitHubIssue>> m_issues;
    int m_inFlight = 0;
    std::optional<QString> m_failure;

    QLabel* m_repo;
    GitHubLinkButton* m_link;
    DueLine* m_due;
    QWidget* m_progressRow;
    Bar* m_bar;
    QLabel* m_progressText;
    WrapLabel* m_failureLabel;
    QPointer<MarkdownView> m_description;
    std::optional<QString> m_shownDescription;
};

} // namespace tessaly
