#pragma once

#include "design/AccessibleItems.h"
#include "issues/markdown/MarkdownDocument.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QVBoxLayout;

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
//
// A screen reader reads the whole text, also the parts not made of widgets
// yet: one object per block in reading order (headings as headings,
// paragraphs, each list item with its number and task box, each code block,
// each table row, the blocks of quotes described as quoted), and after a
// block each of its links, whose press action reports linkClicked().
class MarkdownView : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    MarkdownView(const QString& text, const std::optional<QString>& repo, QWidget* parent = nullptr);
    // The view of a text read already (MarkdownDocument::build(), on a
    // worker thread for a long text): the same as the view of the text.
    explicit MarkdownView(const QList<MarkdownDocument::Block>& blocks, QWidget* parent = nullptr);

    // Whether the text of paragraphs, headings, lists and quotes can be
    // selected with the mouse and copied, block by block (off at first: a
    // press on the text goes on to the widgets behind). Code can always be
    // selected; table cells never.
    void setTextSelectable(bool selectable);
    bool isTextSelectable() const { return m_selectable; }

    QSize sizeHint() const override;

    // Deletes `widget`, or, when it is a Markdown view of many blocks, takes
    // it off the screen and frees it a batch of blocks at a time while the
    // event loop runs: thousands of widgets freed at once would hold the
    // window up as long as they took. It tells no one of links any more.
    static void dispose(QWidget* widget);

    // The link under `point` (view coordinates), if any.
    QUrl linkAt(const QPoint& point) const;

    // How many blocks the text has (a quote counts as one).
    int blockCount() const { return int(m_blocks.size()); }

    // Whether every block is in the view, in quotes too: made of widgets,
    // or measured at the view's width where it stands in. A long text shows
    // its first blocks at once and adds the others a batch at a time while
    // the event loop runs, so that a long body neither holds up the window
    // nor delays its first paint; the view grows as they come. A batch ends
    // after `firstBatch` or `laterBatch` blocks, or sooner once it holds
    // `firstBatchChars` or `laterBatchChars` characters of text (a quote
    // counts with all it holds, and shows its own blocks likewise), or once
    // making it took a few milliseconds of the pass (quotes made meanwhile
    // count in that time and then start with a block each); a long
    // paragraph comes in pieces of about `pieceChars` characters, cut at a
    // line break where it has one (a line longer than twice that is cut
    // within).
    //
    // In a scroll area, only the batches near the part in sight are made of
    // widgets: a batch further away than `keptPages` heights of the scroll
    // area's viewport gives way to a stand-in of its height at the view's
    // width, and is made again once it comes within `nearPages` of it (at
    // once when it is in sight). A batch that has the keyboard focus or the
    // mouse (a selection in it), or a quote that came in batches of its
    // own, stays. The stand-ins of a view that changed width are measured
    // again a batch at a time, and until then the view is not complete.
    bool complete() const;
    static constexpr int nearPages = 1;
    static constexpr int keptPages = 2;
    static constexpr int firstBatch = 32;
    static constexpr int laterBatch = 16;
    static constexpr qsizetype firstBatchChars = 8 * 1024;
    static constexpr qsizetype laterBatchChars = 4 * 1024;
    static constexpr qsizetype pieceChars = 2048;

    QAccessible::Role accessibleContainerRole() const override { return QAccessible::Section; }
    bool listsChildWidgets() const override { return false; }
    int accessibleItemCount() const override;
    QString accessibleItemKey(int index) const override { return QString::number(index); }
    int accessibleItemIndex(const QString& key) const override;
    AccessibleItem accessibleItem(int index) const override;
    void doAccessibleItemAction(int index, const QString& action) override;

Q_SIGNALS:
    void linkClicked(const QUrl& url);
    // The last batch of the text's blocks was made (a long text's some
    // passes after the view; a short one's in its constructor).
    void blocksMade();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Ink = std::function<QColor()>;

    // The content of a quote: its blocks, text in `ink` unless a block has
    // a colour of its own.
    MarkdownView(const QList<MarkdownDocument::Block>& blocks, Ink ink, QWidget* parent);

    // What the view shows one after the other: a block, or a piece of a
    // long paragraph.
    struct Entry {
        qsizetype block = 0;
        MarkdownText piece;   // of a paragraph cut in pieces
        bool follows = false; // a piece after the first: a line under the one before
        qsizetype chars = 0;  // the text it lays out
    };

    // A batch of entries one under the other: its frame of widgets, or a
    // stand-in of the frame's height at `width` while it is far from sight.
    struct Batch {
        qsizetype from = 0;
        qsizetype to = 0;
        QWidget* frame = nullptr;
        bool live = true;
        int width = -1;
        QList<MarkdownTextBlock*> texts; // the texts it shows, code aside
        QList<MarkdownView*> quotes;     // the contents of its quotes
    };

    // Makes the next batch: at most `count` entries and about `chars`
    // characters, and only as many as `budgetMs` of the pass allow (one at
    // least).
    void build(const QList<MarkdownDocument::Block>& blocks, qsizetype count, qsizetype chars, qint64 budgetMs);
    void showMore(qsizetype count, qsizetype chars, qint64 budgetMs);
    void addEntry(QVBoxLayout* blocks, qsizetype index);
    // The views with blocks still to make (a long body and its quotes) wait
    // in turn, and a pass of the event loop serves them until its time is
    // spent: however many views wait, a pass makes blocks for a few
    // milliseconds (and at least one block).
    static void waitForMore(MarkdownView* view);
    static void serveWaiting();
    static inline QList<QPointer<MarkdownView>> s_waiting;
    static inline bool s_serveQueued = false;
    static inline bool s_serveDeferred = false;
    // Whether Qt is yet to show the view, or its last batch, in a shown
    // window (it shows a widget added to a shown one in the next pass). The
    // pass that shows it lays out every layout around it, and blocks made
    // there would add up with that: they are made a pass later.
    bool showPending() const;
    // The widgets of a batch made again.
    QWidget* frame(Batch& batch);
    // The scroll area the view is in while it is on screen, followed; none
    // otherwise.
    void watchArea();
    void unwatchArea();
    // The part of the view in sight, in its coordinates, grown by `pages`
    // viewport heights up and down; empty when nothing is followed.
    QRect sight(int pages) const;
    // Makes the batches near sight and frees those far from it.
    void follow();
    void revive(qsizetype index);
    void orderTabs();
    void release(qsizetype index);
    bool releasable(const Batch& batch) const;
    // Whether the view is one batch that holds quotes of one batch only:
    // made again, it is the same at once.
    bool whole() const;
    void measureMore();
    void scheduleFollow();
    QWidget* view(const Entry& entry);
    QWidget* heading(const MarkdownDocument::Block& block);
    QWidget* list(const MarkdownDocument::Block& block);
    QWidget* code(const MarkdownDocument::Block& block);
    QWidget* table(const MarkdownDocument::Block& block);
    QWidget* rule();
    MarkdownTextBlock* text(const MarkdownText& runs, qreal pixels, QFont::Weight weight, Ink ink, qreal spacing);

    // What a screen reader reads: the blocks flattened, quotes opened, each
    // followed by its links; made when first asked for.
    struct Spoken {
        qsizetype block = 0; // the block of this view it belongs to
        qsizetype item = -1; // a list item's place in its list
        QAccessible::Role role = QAccessible::Paragraph;
        QString name;
        QString description;
        QUrl link;
        std::optional<bool> checked;
    };
    const QList<Spoken>& spoken() const;
    QRect blockRect(qsizetype block, qsizetype item = -1) const;

    Ink m_ink;
    QList<MarkdownDocument::Block> m_blocks;
    QList<Entry> m_entries;
    qsizetype m_shown = 0;
    QList<Batch> m_batches;              // the batches shown so far
    bool m_disposed = false;
    QList<MarkdownView*> m_quotes;       // the quotes and texts of the batch being made
    QList<MarkdownTextBlock*> m_texts;
    bool m_selectable = false;
    QPointer<QAbstractScrollArea> m_area;
    QPointer<QWidget> m_viewport;        // the area's, watched
    QPointer<QWidget> m_content;         // what the area scrolls
    QMetaObject::Connection m_scrolled;
    bool m_followQueued = false;
    bool m_measureQueued = false;
    mutable std::optional<QList<Spoken>> m_spoken;
};

} // namespace tessaly
