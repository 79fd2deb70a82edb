#pragma once

#include "github/GitHubIssue.h"
#include "github/IssueDetailData.h"
#include "issues/markdown/MarkdownDocument.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;
class QVBoxLayout;

namespace tessaly {

class BusyIndicator;
class CloseIssueSheet;
class CommentView;
class DetailLine;
class DueLine;
class GitHubLinkButton;
class GitHubModel;
class IssueBodyArea;
class MarkdownView;
class ScrivelButton;
class WrapLabel;

// One GitHub issue in the detail panel: its title, repository and number,
// due day (set, changed or removed through the due line), labels and
// milestone; buttons to close it with a memo, to hand it to Scrivel and to
// open it on GitHub; its body as Markdown, and its first comments.
//
// The body is edited in place: a click on it (not on a link: links open in
// the browser) turns it into a plain text editor holding the body as last
// loaded, and leaving the editor sends the text, unless it differs from
// what was shown only in line ends, trailing blanks or the hidden due
// marker. GitHub's body is compared with the text the editing started from
// first: when it changed meanwhile nothing is overwritten, the typed text
// goes to the clipboard and GitHub's text is shown. Any other failure
// leaves the typed text in the open editor; when the view is gone by then,
// the text goes to the clipboard and the failure to the GitHub problem
// banner. The editor still open when the view goes is sent.
//
// Everything is read from and written through the GitHub store; the store's
// latest copy of the issue (current(), by id) gives the title, number line,
// labels, milestone and the due day shown while no due change of this view
// is running. An issue closed meanwhile (from its row in the list, say)
// shows as closed and offers no close; one that left the store's open
// issues offers no edits: no close, no due change, no body editor.
// `done` is called once a close started here succeeded. While a close of
// the issue is under way (sent from any view), a small busy indicator
// stands beside the close button, which opens the sheet on that close.
class IssueDetail : public QWidget {
    Q_OBJECT
public:
    // `github` must outlive the view.
    IssueDetail(GitHubModel& github, GitHubIssue issue, std::function<void()> done, QWidget* parent = nullptr);
    ~IssueDetail() override;

    // The issue as the view was given it.
    const GitHubIssue& issue() const { return m_issue; }
    // The store's copy of the issue, or the one given when the store has none.
    GitHubIssue current() const;
    // Closed: as given, or as the store has it now.
    bool closed() const;
    // Whether the close, the due change and the body editor are offered:
    // not for a closed issue, nor for one the store listed as open while
    // this view was up and no longer lists.
    bool editable() const;

    const std::optional<IssueDetailData>& detail() const { return m_detail; }
    const std::optional<QString>& loadFailure() const { return m_loadFailure; }
    const std::optional<QString>& due() const { return m_due; }
    bool savingDue() const { return m_dueSaves > 0; }
    // The body as last loaded or sent, normalised.
    const QString& original() const { return m_original; }
    QString draft() const;
    bool editing() const { return m_editing; }
    bool savingBody() const { return m_bodySaves > 0; }
    const std::optional<QString>& failure() const { return m_failure; }

    // A body as the editor shows and compares it: line feeds only, no due
    // marker, no trailing blanks or line breaks.
    static QString normalised(const QString& body);

    // Opens the editor on the body as last loaded (once loaded, and not
    // while a body save runs); the editor takes the keyboard, showing it
    // when the keys opened it.
    void startEditing(bool byKeys = false);
    // Closes the editor and sends its text when it changed.
    void commitBody();
    // Sets the due day (none removes it).
    void setDue(std::optional<QDateTime> day);
    // Shows the close sheet for the issue.
    void openCloseSheet();

    // Parts, for tests.
    QLabel* titleLabel() const { return m_title; }
    DetailLine* numberLine() const { return m_number; }
    DueLine* dueLine() const { return m_dueLine; }
    DetailLine* labelsLine() const { return m_labels; }
    DetailLine* milestoneLine() const { return m_milestone; }
    QPushButton* closeButton() const { return m_close; }
    ScrivelButton* scrivelButton() const { return m_scrivel; }
    GitHubLinkButton* linkButton() const { return m_link; }
    WrapLabel* failureLabel() const { return m_failureLabel; }
    IssueBodyArea* bodyArea() const { return m_bodyArea; }
    QPlainTextEdit* editor() const { return m_editor; }
    // The rendered body while reading a body that is not empty.
    MarkdownView* bodyView() const;
    WrapLabel* loadFailureLabel() const { return m_loadFailureLabel; }
    bool hintShown() const;
    bool bodyProgressShown() const;
    // The busy indicator of a close under way is shown.
    bool closeProgressShown() const;
    WrapLabel* commentsHeading() const { return m_commentsHeading; }
    QList<CommentView*> comments() const;
    WrapLabel* moreComments() const { return m_more; }
    CloseIssueSheet* closeSheet() const;

    static QString emptyBodyText();
    static QString editorNote();

    // A body this long (in characters, normalised) is read into Markdown
    // blocks on a worker thread before it is shown, and the editor's text is
    // made ready on one once it is: done at once, either would hold the
    // window up for frames.
    static constexpr qsizetype readAsideChars = 16 * 1024;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followStore();
    // The store lists the issue among the open ones now.
    bool listed() const;
    void refresh();
    void showBody();
    void showComments();
    void showFailure();
    void openLink(const QUrl& url);
    void load();
    // Puts `text` in the editor: the text made ready aside when it is this
    // one, else at once (nothing when the editor holds it untouched).
    void fillEditor(const QString& text);
    // Makes the editor's text for a long body ready on a worker thread.
    void prepareEditorText();
    // The editor closed: a long text it holds (laid out for its width,
    // twice the text's memory again) goes, and the next opening's text is
    // made ready aside.
    void releaseEditorText();

    static QCoro::Task<> loadInto(QPointer<IssueDetail> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                  int ownSaves);
    static QCoro::Task<> saveBody(QPointer<IssueDetail> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                  QString typed, QString base);
    static QCoro::Task<> saveDue(QPointer<IssueDetail> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                 std::optional<QDateTime> day);
    static QCoro::Task<> makeEditorText(QPointer<IssueDetail> self, QString text, QFont font);

    QPointer<GitHubModel> m_github;
    GitHubIssue m_issue;
    // The store has listed the issue as open since the view came.
    bool m_wasListed = false;
    std::function<void()> m_done;

    std::optional<IssueDetailData> m_detail;
    std::optional<QString> m_loadFailure;
    std::optional<QString> m_due;
    int m_dueSaves = 0;
    QString m_original;
    bool m_editing = false;
    int m_bodySaves = 0;
    std::optional<QString> m_failure;
    // Loads are numbered: only the last one started is shown, and its body
    // only when no body save started after it.
    int m_loads = 0;
    int m_bodyWrites = 0;
    bool m_leaving = false;
    // The text the reading view shows now.
    std::optional<QString> m_shownBody;
    // A long body read aside, with its blocks, until the reading view shows it.
    std::optional<std::pair<QString, QList<MarkdownDocument::Block>>> m_readBody;
    // The editor's text made ready aside, and the body it holds.
    QPointer<QTextDocument> m_editorText;
    QString m_editorTextFor;
    // What the editor was last filled with, and whether its text changed since.
    QString m_editorFilled;
    bool m_editorTouched = false;

    QLabel* m_title;
    DetailLine* m_number;
    DueLine* m_dueLine;
    DetailLine* m_labels;
    DetailLine* m_milestone;
    QPushButton* m_close;
    BusyIndicator* m_closeProgress;
    ScrivelButton* m_scrivel;
    GitHubLinkButton* m_link;
    WrapLabel* m_failureLabel;
    BusyIndicator* m_bodyProgress;
    WrapLabel* m_hint;
    BusyIndicator* m_loading;
    WrapLabel* m_loadFailureLabel;
    QWidget* m_editBox;
    QPlainTextEdit* m_editor;
    IssueBodyArea* m_bodyArea;
    QWidget* m_commentsBox;
    QVBoxLayout* m_commentsColumn;
    WrapLabel* m_commentsHeading;
    WrapLabel* m_more;
    QPointer<CloseIssueSheet> m_sheet;
};

} // namespace tessaly
