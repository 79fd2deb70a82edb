#pragma once

#include "github/IssueComment.h"

#include <QWidget>

class QLabel;

namespace tessaly {

class GitHubLinkButton;
class MarkdownView;
class WrapLabel;

// One comment of an issue in its detail view: the author ("（消えたアカウント）"
// for a deleted account) and the time it was written, a button that opens
// it on GitHub, and its text as Markdown (with `repo`, "#12" links to that
// repository's issues), in a box outlined by a divider-coloured line.
// Links in the text are reported by the Markdown view.
class CommentView : public QWidget {
    Q_OBJECT
public:
    CommentView(const IssueComment& comment, const QString& repo, QWidget* parent = nullptr);

    const IssueComment& comment() const { return m_comment; }
    QString authorText() const;
    QString timeText() const;
    MarkdownView* text() const { return m_text; }
    GitHubLinkButton* linkButton() const { return m_link; }

    // The author shown for a comment whose account is gone.
    static QString deletedAccount();
    // "2026年12月9日 午前9:00", "2026年12月9日 午後5:27": the local time of
    // `when`.
    static QString timeText(const QDateTime& when);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IssueComment m_comment;
    WrapLabel* m_author;
    WrapLabel* m_time;
    GitHubLinkButton* m_link;
    MarkdownView* m_text;
};

} // namespace tessaly
