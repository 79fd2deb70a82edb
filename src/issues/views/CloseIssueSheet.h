#pragma once

#include "github/GitHubIssue.h"
#include "issues/views/GitHubSheet.h"

class QPlainTextEdit;
class QPushButton;

namespace tessaly {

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
//
// An issue is closed once: a sheet opened while the issue's close is under
// way (sent, then the sheet dismissed) shows that close running, with its
// memo, and ends as it ends; it sends nothing of its own meanwhile. While a
// close is under way its memo cannot be changed (the editor is read-only and
// a line under it says why), so what the sheet shows is what is sent. When a
// close fails after its sheet was dismissed and no other sheet of the issue
// is open, the memo goes to the clipboard and the failure to the GitHub
// problem banner.
class CloseIssueSheet : public GitHubSheet {
    Q_OBJECT
public:
    CloseIssueSheet(GitHubModel& github, GitHubIssue issue, QWidget* parent = nullptr);

    const GitHubIssue& issue() const { return m_issue; }
    QString memo() const;
    // Whether the memo may be sent: something besides blanks and line breaks.
    static bool canSend(const QString& memo);
    // Whether a sheet for the issue with this id is open.
    static bool openFor(const QString& issueID);

    // Sends the memo and closes the issue.
    void closeIssue();

    QPlainTextEdit* memoEditor() const { return m_memo; }
    QPushButton* closeButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    WrapLabel* issueLabel() const { return m_issueLabel; }
    // Shown while the close runs: why the memo cannot change.
    WrapLabel* noteLabel() const { return m_note; }

    QAbstractButton* closingButton() const override;

Q_SIGNALS:
    // The issue was closed: reported once the sheet has gone away. Also
    // when the sheet was dismissed while the close was still running.
    void issueClosed();

protected:
    void refreshButtons() override;
    void written() override;

private:
    void restyleMemo();
    // Sends `text`, or follows the close under way.
    void startClose(const QString& text);

    GitHubIssue m_issue;

    WrapLabel* m_issueLabel;
    QPlainTextEdit* m_memo;
    WrapLabel* m_note;
    QPushButton* m_send;
    QPushButton* m_cancel;
};

} // namespace tessaly
