#pragma once

#include "issues/markdown/MarkdownDocument.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessaly {

class MarkdownTextBlock;

// The Markdown text of an issue body or comment, read-only: its blocks one
// under the other (paragraphs, headings, lists, quotes, code, tables,
// rules), their inline Markdown styled and linked, bare web and e-mail
// addresses linked, and with `repo` ("owner/name") the references "#12"
// linked to that repository's issues on GitHub. Colours follow the
// appearance.
//
// Nothing in a body is trusted: HTML stays literal text, nothing is ever
// loaded (images, style sheets), and only http, https and mailto links are
// offered. The view opens nothing itself: a click on a link is reported by
// linkClicked() and the caller decides. A press that is not on a link is
// left to the widgets behind the view, so a click on the text can mean
// something else there (editing, selecting).
class MarkdownView : public QWidget {
    Q_OBJECT
public:
    MarkdownView(const QString& text, const std::optional<QString>& repo, QWidget* parent = nullptr);

    // The link under `point` (view coordinates), if any.
    QUrl linkAt(const QPoint& point) const;

    // How many blocks the view shows (a quote counts as one).
    int blockCount() const { return m_blockCount; }

Q_SIGNALS:
    void linkClicked(const QUrl& url);

private:
    using Ink = std::function<QColor()>;

    // The content of a quote: its blocks, text in `ink` unless a block has
    // a colour of its own.
    MarkdownView(const QList<MarkdownDocument::Block>& blocks, Ink ink, QWidget* parent);

    void build(const QList<MarkdownDocument::Block>& blocks);
    QWidget* view(const MarkdownDocument::Block& block);
    QWidget* heading(const MarkdownDocument::Block& block);
    QWidget* list(const MarkdownDocument::Block& block);
    QWidget* code(const MarkdownDocument::Block& block);
    QWidget* table(const MarkdownDocument::Block& block);
    QWidget* rule();
    MarkdownTextBlock* text(const MarkdownText& runs, qreal pixels, QFont::Weight weight, Ink ink);

    Ink m_ink;
    int m_blockCount = 0;
};

} // namespace tessaly
