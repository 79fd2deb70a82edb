// The issue detail's work with GitHub: loading the body and comments, the
// body editor and its save, the due day, the close sheet.

#include "panels/IssueDetail.h"

#include "core/Cancel.h"
#include "core/Detach.h"
#include "core/OffThread.h"
#include "core/Problem.h"
#include "design/FocusWatch.h"
#include "github/DueMarker.h"
#include "github/GitHubError.h"
#include "github/GitHubModel.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/MarkdownView.h"
#include "platform/Pasteboard.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <QCoro/QCoroFuture>

#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

bool isChangedElsewhere(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GitHubError& e) {
        return e.kind() == GitHubError::Kind::ChangedElsewhere;
    } catch (...) {
    }
    return false;
}

// A document of `text` for the editor, with its plain-text layout, made on
// a worker thread (a text document is reentrant; laying out the line counts
// of thousands of lines is no small job either) and handed to the GUI
// thread.
QCoro::Task<QTextDocument*> plainDocumentAside(QString text, QFont font)
{
    QThread* gui = QCoreApplication::instance()->thread();
    auto make = [gui, text = std::move(text), font = std::move(font)]() -> QTextDocument* {
        QTextDocument* document = nullptr;
        try {
            document = new QTextDocument;
            document->setDefaultFont(font);
            document->setDocumentLayout(new QPlainTextDocumentLayout(document));
            document->setPlainText(text);
            document->moveToThread(gui);
        } catch (...) {
            delete document;
            document = nullptr;
        }
        return document;
    };
    // On the one thread that lays out text: Qt loads the fonts for each
    // thread that does.
    return offThread(std::move(make), Lane::Text);
}

bool isCancelled(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

// Loading ---------------------------------------------------------------------------

void IssueDetail::load()
{
    detach(loadInto(this, m_github, m_issue, 0));
}

QCoro::Task<> IssueDetail::loadInto(QPointer<IssueDetail> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                    int ownSaves)
{
    if (!self || !github)
        co_return;
    const int number = ++self->m_loads;
    const int writes = self->m_bodyWrites;
    self->m_loadFailure.reset();
    std::optional<IssueDetailData> data;
    std::optional<QString> failure;
    try {
        data = co_await github->detail(issue);
    } catch (const Cancelled&) {
        co_return;
    } catch (...) {
        failure = problemFrom(std::current_exception()).message;
    }
    // Gone, or a later load started meanwhile: that one shows its answer.
    if (!self || self->m_leaving || self->m_loads != number)
        co_return;
    // A long body is read on a worker thread first: the pass that shows it
    // then makes its first blocks only.
    std::optional<std::pair<QString, QList<MarkdownDocument::Block>>> read;
    if (data) {
        QString body = normalised(data->body);
        if (body.size() >= readAsideChars) {
            try {
                QList<MarkdownDocument::Block> blocks = co_await MarkdownDocument::buildAside(body, issue.repo);
                read.emplace(std::move(body), std::move(blocks));
            } catch (...) {
                // Read when it is shown.
            }
            if (!self || self->m_leaving || self->m_loads != number)
                co_return;
        }
    }
    if (failure) {
        self->m_loadFailure = failure;
    } else {
        // The body as it was when asked, unless the editor is open or a
        // body save started since or still runs (its text is newer than
        // this answer); `ownSaves` is the failed save that asked for it.
        if (!self->m_editing && self->m_bodyWrites == writes && self->m_bodySaves <= ownSaves)
            self->m_original = read ? read->first : normalised(data->body);
        self->m_detail = std::move(data);
        if (read)
            self->m_readBody = std::move(read);
        self->showComments();
    }
    self->refresh();
    // A body shown before (the same text) has all its blocks already: its
    // editor text can be made now; a new one's once its blocks are made.
    if (const MarkdownView* view = self->bodyView(); view && view->complete())
        self->prepareEditorText();
}

// The body ----------------------------------------------------------------------------

void IssueDetail::startEditing(bool byKeys)
{
    if (!m_detail || m_editing || savingBody() || !editable())
        return;
    m_editing = true;
    fillEditor(m_original);
    refresh();
    if (byKeys)
        FocusWatch::focusByKey(m_editor);
    else
        m_editor->setFocus(Qt::MouseFocusReason);
}

void IssueDetail::fillEditor(const QString& text)
{
    QTextDocument* const shown = m_editor->document();
    if (m_editorText && m_editorTextFor == text) {
        QTextDocument* made = m_editorText;
        m_editorText = nullptr;
        // The editor deletes the document it made itself; one made here
        // before (this view's, like `made`) goes here.
        const bool ours = shown->parent() == this;
        m_editor->setDocument(made);
        if (ours)
            delete shown;
    } else if (m_editorFilled != text || m_editorTouched) {
        m_editor->setPlainText(text);
    } else {
        // It holds the text as it was put there: as if put there again.
        shown->clearUndoRedoStacks();
    }
    m_editor->document()->setModified(false);
    m_editor->moveCursor(QTextCursor::Start);
    m_editorFilled = text;
    m_editorTouched = false;
}

void IssueDetail::prepareEditorText()
{
    if (m_leaving || m_original.size() < readAsideChars || (m_editorText && m_editorTextFor == m_original)
        || (m_editorFilled == m_original && !m_editorTouched))
        return;
    detach(makeEditorText(this, m_original, m_editor->font()));
}

QCoro::Task<> IssueDetail::makeEditorText(QPointer<IssueDetail> self, QString text, QFont font)
{
    QTextDocument* made = co_await plainDocumentAside(text, std::move(font));
    if (!made)
        co_return;
    // Kept only while it is still the body to edit.
    if (!self || self->m_leaving || self->m_original != text || self->m_editing) {
        delete made;
        co_return;
    }
    made->setParent(self);
    delete self->m_editorText;
    self->m_editorText = made;
    self->m_editorTextFor = std::move(text);
}

void IssueDetail::commitBody()
{
    if (!m_editing)
        return;
    // Closed first: hiding the editor moves the focus, which comes back here.
    m_editing = false;
    // Untouched, it holds what it was filled with (read back, a long text
    // would cost a frame, and no-break spaces would come back as spaces).
    const bool untouched = !m_editorTouched;
    const QString typed = untouched ? m_editorFilled : m_editor->toPlainText();
    const QString text = untouched && m_editorFilled == m_original ? m_original : normalised(typed);
    if (text == m_original) {
        refresh();
        releaseEditorText();
        return;
    }
    const QString base = m_original;
    m_original = text;
    ++m_bodySaves;
    ++m_bodyWrites;
    m_failure.reset();
    refresh();
    releaseEditorText();
    detach(saveBody(this, m_github, current(), typed, base));
}

void IssueDetail::releaseEditorText()
{
    if (m_editing || m_editorFilled.size() < readAsideChars)
        return;
    QTextDocument* const shown = m_editor->document();
    // The editor deletes a document it made itself; one made here goes here.
    const bool ours = shown->parent() == this;
    m_editor->setDocument(nullptr);
    if (ours)
        delete shown;
    m_editorFilled.clear();
    m_editorTouched = false;
    prepareEditorText();
}

QCoro::Task<> IssueDetail::saveBody(QPointer<IssueDetail> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                    QString typed, QString base)
{
    std::exception_ptr error;
    try {
        if (!github)
            throw Cancelled();
        co_await github->setBody(issue, typed, base);
    } catch (...) {
        error = std::current_exception();
    }
    const bool gone = !self || self->m_leaving;
    if (!error) {
        if (!gone) {
            --self->m_bodySaves;
            self->refresh();
        } else if (self) {
            --self->m_bodySaves;
        }
        co_return;
    }

    const bool conflict = isChangedElsewhere(error);
    const bool cancelled = isCancelled(error);
    const std::optional<Problem> problem = cancelled ? std::nullopt : std::optional(problemFrom(error));
    if (gone) {
        // Nobody sees the view any more: the text goes to the clipboard and
        // the failure to the banner.
        if (self)
            --self->m_bodySaves;
        Pasteboard::setText(typed);
        if (github && problem) {
            if (conflict) {
                github->setProblem(problem);
            } else {
                QString detail = problem->message;
                if (problem->detail)
                    detail += u'\n' + *problem->detail;
                github->setProblem(Problem{u"イシュー "_s + issue.repo + u'#' + QString::number(issue.number)
                                               + u" の本文を GitHub に送れませんでした。直した文はコピーしてあります。"_s,
                                           detail, std::nullopt});
            }
        }
        co_return;
    }

    if (problem)
        self->m_failure = problem->message;
    if (conflict) {
        // GitHub's text wins on screen; the typed one is on the clipboard.
        Pasteboard::setText(typed);
        self->m_original = base;
    } else {
        // The typed text stays in the editor for another try, against the
        // same base.
        self->m_original = base;
        if (!self->m_editing) {
            self->m_editing = true;
            self->fillEditor(typed);
        }
    }
    self->refresh();
    if (self->m_editing)
        self->m_editor->setFocus(Qt::OtherFocusReason);
    co_await loadInto(self, github, self->m_issue, 1);
    if (self) {
        --self->m_bodySaves;
        self->refresh();
    }
}

bool IssueDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        // The window going to the background, or a context menu opening, is
        // no leaving of the editor.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            commitBody();
    }
    return QWidget::eventFilter(watched, event);
}

// The due day --------------------------------------------------------------------------

void IssueDetail::setDue(std::optional<QDateTime> day)
{
    if (!editable())
        return;
    ++m_dueSaves;
    m_failure.reset();
    refresh();
    detach(saveDue(this, m_github, current(), std::move(day)));
}

QCoro::Task<> IssueDetail::saveDue(QPointer<IssueDetail> self, QPointer<GitHubModel> github, GitHubIssue issue,
                                   std::optional<QDateTime> day)
{
    std::optional<QString> failure;
    try {
        if (!github)
            throw Cancelled();
        co_await github->setDue(issue, day);
    } catch (const Cancelled&) {
        failure = QString();
    } catch (...) {
        failure = problemFrom(std::current_exception()).message;
    }
    if (!self)
        co_return;
    --self->m_dueSaves;
    if (!failure) {
        const std::optional<QString> text = day ? std::optional(DueMarker::formatter().format(*day)) : std::nullopt;
        self->m_due = text;
        // An issue the store does not list keeps the day in the view's copy.
        self->m_issue.due = text;
    } else {
        if (!failure->isEmpty())
            self->m_failure = failure;
        if (self->m_dueSaves == 0)
            self->m_due = self->current().due;
    }
    self->refresh();
}

// Closing -------------------------------------------------------------------------------

void IssueDetail::openCloseSheet()
{
    // Only an issue the store lists as open is offered for closing: a copy
    // closed meanwhile from elsewhere would get a second memo.
    if (!editable())
        return;
    // A sheet still there from before (dismissed while its close ran) goes.
    if (m_sheet) {
        if (m_sheet->isVisible())
            return;
        m_sheet->deleteLater();
    }
    auto* sheet = new CloseIssueSheet(*m_github, current());
    sheet->setParent(window(), Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    // Only a close that went through leaves the issue; dismissing the sheet
    // leaves the view as it was.
    connect(sheet, &CloseIssueSheet::issueClosed, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_done)
                    m_done();
            },
            Qt::QueuedConnection);
    });
    sheet->show();
}

} // namespace tessaly
