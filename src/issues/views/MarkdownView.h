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

    // How many blocks the text has (a quote counts as one).
    int blockCount() const { return int(m_blocks.size()); }

    // Whether every block is on screen. A long text shows its first blocks
    // at once and adds the others a batch at a time while the event loop
    // runs, so that a long body neither holds up the window nor delays its
    // first paint; the view grows as they come.
    bool complete() const { return m_shown == m_blocks.size(); }
    static constexpr int firstBatch = 48;
    static constexpr int laterBatch = 160;

Q_SIGNALS:
    void linkClicked(const QUrl& url);

private:
    using Ink = std::function<QColor()>;

    // The content of a quote: its blocks, text in `ink` unless a block has
    // a colour of its own.
    MarkdownView(const QList<MarkdownDocument::Block>& blocks, Ink ink, QWidget* parent);

    void build(const QList<MarkdownDocument::Block>& blocks);
    void showMore(qsizetype count);
    QWidget* view(const MarkdownDocument::Block& block);
    QWidget* heading(const MarkdownDocument::Block& block);
    QWidget* list(const MarkdownDocument::Block& block);
    QWidget* code(const MarkdownDocument::Block& block);
    QWidget* table(const MarkdownDocument::Block& block);
    QWidget* rule();
    MarkdownTextBlock* text(const MarkdownText& runs, qreal pixels, QFont::Weight weight, Ink ink, qreal spacing);

    Ink m_ink;
    QList<MarkdownDocument::Block> m_blocks;
    qsizetype m_shown = 0;
};

} // namespace tessaly
