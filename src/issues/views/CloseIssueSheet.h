#pragma once

#include "github/GitHubIssue.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace tessaly {

class BusyIndicator;
class GitHubModel;
class WrapLabel;

// The sheet that closes an issue only together with a memo of how it was
// resolved (560 wide): the memo is left on the issue as a comment, then the
// issue is closed, both through GitHubModel::close. "メモを残して閉じる"
// works once the memo holds more than blanks and line breaks and sends it
// exactly as typed; Return in the memo is a line break. "やめる" and
// Escape close the sheet without any change.
//
// The sheet closes when the close succeeds; a failure shows GitHub's message
// in red and keeps the memo for another try. Closing the sheet while the
// close runs does not stop it. Only issueClosed() tells a closed issue from
// a sheet that was dismissed.
class CloseIssueSheet : public QWidget {
    Q_OBJECT
public:
    CloseIssueSheet(GitHubModel& github, GitHubIssue issue, QWidget* parent = nullptr);

    const GitHubIssue& issue() const { return m_issue; }
    QString memo() const;
    bool saving() const { return m_saving; }
    std::optional<QString> failure() const { return m_failure; }
    // Whether the memo may be sent: something besides blanks and line breaks.
    static bool canSend(const QString& memo);

    // Sends the memo and closes the issue.
    void closeIssue();

    QPlainTextEdit* memoEditor() const { return m_memo; }
    QPushButton* closeButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    WrapLabel* failureLabel() const { return m_failureLabel; }
    WrapLabel* issueLabel() const { return m_issueLabel; }
    BusyIndicator* progress() const { return m_progress; }

Q_SIGNALS:
    // The issue was closed: reported once the sheet has gone away. Also
    // when the sheet was dismissed while the close was still running.
    void issueClosed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyleMemo();
    static QCoro::Task<> closeWith(QPointer<CloseIssueSheet> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                   QString memo);

    GitHubModel& m_github;
    GitHubIssue m_issue;
    bool m_saving = false;
    std::optional<QString> m_failure;

    WrapLabel* m_issueLabel;
    QPlainTextEdit* m_memo;
    WrapLabel* m_failureLabel;
    QPushButton* m_send;
    QPushButton* m_cancel;
    BusyIndicator* m_progress;
};

} // namespace tessaly
