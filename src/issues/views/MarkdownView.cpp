#include "issues/views/MarkdownView.h"

#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "issues/views/MarkdownListMarker.h"
#include "issues/views/MarkdownQuote.h"
#include "issues/views/MarkdownSideScroll.h"
#include "issues/views/MarkdownTable.h"
#include "issues/views/MarkdownTextBlock.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace tessaly {

using MarkdownDocument::Block;
using Kind = MarkdownBlock::Kind;

namespace {

// Space between the lines of body text.
constexpr qreal markdownLineSpacing = 3;

// Space between blocks.
constexpr int blockSpacing = 8;

qsizetype length(const MarkdownText& runs)
{
    qsizetype size = 0;
    for (const MarkdownRun& run : runs)
        size += run.text.size();
    return size;
}

// The characters a block lays out, roughly, a quote's content included.
qsizetype length(const Block& block)
{
    switch (block.kind) {
    case Kind::Paragraph:
    case Kind::Heading:
        return length(block.text);
    case Kind::Code:
        return block.code.size();
    case Kind::List: {
        qsizetype size = 0;
        for (const MarkdownDocument::Item& item : block.items)
            size += length(item.text);
        return size;
    }
    case Kind::Table: {
        qsizetype size = 0;
        for (const auto& row : block.rows)
            for (const MarkdownText& cell : row)
                size += length(cell);
        return size;
    }
    case Kind::Quote: {
        qsizetype size = 0;
        for (const Block& inner : block.quote)
            size += length(inner);
        return size;
    }
    case Kind::Rule:
        break;
    }
    return 0;
}

// `runs` in pieces of about `size` characters: each ends at the first line
// break after `size` characters (the break itself is dropped: the next
// piece is the next line), or within a line at twice `size`, never between
// the halves of a surrogate pair.
QList<MarkdownText> pieces(const MarkdownText& runs, qsizetype size)
{
    QList<MarkdownText> out(1);
    qsizetype filled = 0; // characters in the last piece
    for (const MarkdownRun& run : runs) {
        const QString& text = run.text;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype take = text.size() - from;
            bool atBreak = false;
            bool cut = false;
            if (filled + take >= size) {
                const qsizetype lf = text.indexOf(u'\n', from + qMax<qsizetype>(0, size - filled));
                qsizetype hard = from + 2 * size - filled;
                if (lf >= 0 && lf < hard) {
                    take = lf - from;
                    atBreak = cut = true;
                } else if (hard < text.size()) {
                    if (hard - 1 > from && text.at(hard - 1).isHighSurrogate())
                        --hard;
                    take = hard - from;
                    cut = true;
                }
            }
            if (take > 0) {
                out.last().append(MarkdownRun{text.mid(from, take), run.styles, run.link});
                filled += take;
            }
            from += take + (atBreak ? 1 : 0);
            if (cut) {
                out.append(MarkdownText());
                filled = 0;
            }
        }
    }
    if (out.size() > 1 && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A frame around text that wraps. Its size hint is its layout's, from the
// texts' own estimates: a widget's default hint is the height for the
// hinted width, which would lay out every text inside once more at a width
// it never gets.
class Frame : public QWidget {
public:
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QWidget::sizeHint(); }
};

// A column that remembers its height at the last few widths until it is
// invalidated. A box layout keeps one: the layouts around a long text ask
// at the width they give and at the width they would like, in turn, and
// each change of width would add up every block again.
class Column : public QVBoxLayout {
public:
    explicit Column(QWidget* widget)
        : QVBoxLayout(widget)
    {
    }

    int heightForWidth(int width) const override
    {
        return remembered(m_heights, width, [this](int w) { return QVBoxLayout::heightForWidth(w); });
    }
    int minimumHeightForWidth(int width) const override
    {
        return remembered(m_minimums, width, [this](int w) {
            // The box layout reads the minimum off its own height for `w`,
            // which it asks of heightForWidth(): lay out at `w` first.
            (void)QVBoxLayout::heightForWidth(w);
            return QVBoxLayout::minimumHeightForWidth(w);
        });
    }
    void invalidate() override
    {
        m_heights = {};
        m_minimums = {};
        QVBoxLayout::invalidate();
    }

private:
    struct Heights {
        std::array<std::pair<int, int>, 4> known{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
        size_t next = 0;
    };

    template <typename Ask>
    static int remembered(Heights& heights, int width, Ask ask)
    {
        for (const auto& [known, height] : heights.known)
            if (known == width)
                return height;
        const int height = ask(width);
        heights.known[heights.next++ % heights.known.size()] = {width, height};
        return height;
    }

    mutable Heights m_heights;
    mutable Heights m_minimums;
};

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new Column(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

MarkdownView::MarkdownView(const QString& text, const std::optional<QString>& repo, QWidget* parent)
    : QWidget(parent)
    , m_ink(&OrbanaToolsDesign::primary)
{
    build(MarkdownDocument::build(text, repo));
}

MarkdownView::MarkdownView(const QList<Block>& blocks, Ink ink, QWidget* parent)
    : QWidget(parent)
    , m_ink(std::move(ink))
{
    build(blocks);
}

void MarkdownView::build(const QList<Block>& blocks)
{
    m_blocks = blocks;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const Block& block = m_blocks[i];
        const qsizetype chars = length(block);
        if (block.kind != Kind::Paragraph || chars <= 2 * pieceChars) {
            m_entries.append({i, {}, false, chars});
            continue;
        }
        bool follows = false;
        for (MarkdownText& piece : pieces(block.text, pieceChars)) {
            const qsizetype size = length(piece);
            m_entries.append({i, std::move(piece), std::exchange(follows, true), size});
        }
    }
    // The spacing is set item by item: pieces of one paragraph sit a line
    // apart, blocks further.
    column(this, 0)->addStretch(1);
    showMore(firstBatch, firstBatchChars);
}

void MarkdownView::showMore(qsizetype count, qsizetype chars)
{
    if (m_shown >= m_entries.size() || m_disposed)
        return;
    // Each batch comes in a frame of its own: laying out a new batch leaves
    // the ones before alone, where a view of thousands of blocks side by
    // side would lay out, move and paint all of them again for each.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* batch = new Frame;
    QVBoxLayout* blocks = column(batch, 0);
    const qsizetype end = qMin(m_entries.size(), m_shown + count);
    qsizetype laid = 0;
    for (; m_shown < end && (laid < chars || laid == 0); ++m_shown) {
        const Entry& entry = m_entries[m_shown];
        if (m_shown > 0)
            blocks->addSpacing(entry.follows ? int(markdownLineSpacing) : blockSpacing);
        blocks->addWidget(view(entry));
        laid += qMax<qsizetype>(entry.chars, 1);
    }
    layout->insertWidget(layout->count() - 1, batch);
    m_batches.append(batch);
    // A widget not shown yet tells no one that its size changed; the
    // layouts around a view shown in part (quotes inside quotes, the page
    // it is on) would go on with the height they knew.
    for (QWidget* w = this; w; w = w->parentWidget()) {
        w->updateGeometry();
        if (QLayout* around = w->layout())
            around->invalidate();
    }
    if (m_shown < m_entries.size())
        QMetaObject::invokeMethod(this, [this] { showMore(laterBatch, laterBatchChars); }, Qt::QueuedConnection);
}

QWidget* MarkdownView::view(const Entry& entry)
{
    const Block& block = m_blocks[entry.block];
    switch (block.kind) {
    case Kind::Paragraph:
        return text(entry.piece.isEmpty() ? block.text : entry.piece, 13, QFont::Normal, m_ink, markdownLineSpacing);
    case Kind::Heading:
        return heading(block);
    case Kind::List:
        return list(block);
    case Kind::Quote: {
        // Text with no colour of its own takes the quote's muted colour.
        auto* content = new MarkdownView(block.quote, &OrbanaToolsDesign::muted, nullptr);
        connect(content, &MarkdownView::linkClicked, this, &MarkdownView::linkClicked);
        content->setTextSelectable(m_selectable);
        m_quotes.append(content);
        return new MarkdownQuote(content);
    }
    case Kind::Code:
        return code(block);
    case Kind::Table:
        return table(block);
    case Kind::Rule:
        return rule();
    }
    return new QWidget;
}

MarkdownTextBlock* MarkdownView::text(const MarkdownText& runs, qreal pixels, QFont::Weight weight, Ink ink,
                                    qreal spacing)
{
    MarkdownTextDocument::Look look;
    look.font = OrbanaToolsDesign::font(pixels, weight);
    look.lineSpacing = spacing;
    auto* block = new MarkdownTextBlock(runs, look, std::move(ink));
    block->setSelectable(m_selectable);
    connect(block, &MarkdownTextBlock::linkClicked, this, &MarkdownView::linkClicked);
    m_texts.append(block);
    return block;
}

QWidget* MarkdownView::heading(const Block& block)
{
    const bool major = block.level <= 2;
    const qreal size = block.level == 1 ? 18 : block.level == 2 ? 16 : 14;
    auto* frame = new Frame;
    QVBoxLayout* layout = column(frame, 0);
    layout->setContentsMargins(0, major ? 6 : 2, 0, 0);
    MarkdownTextBlock* title = text(block.text, size, major ? QFont::Bold : QFont::DemiBold, m_ink, 0);
    layout->addWidget(title);
    if (major) {
        // A hairline 4 below the text, the last of the 4 below the heading.
        layout->addSpacing(3);
        layout->addWidget(new OrbanaPanelDivider(false));
    }
    return frame;
}

QWidget* MarkdownView::list(const Block& block)
{
    auto* frame = new Frame;
    QVBoxLayout* rows = column(frame, 4);
    for (const MarkdownDocument::Item& item : block.items) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(item.depth * 16, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new MarkdownListMarker(MarkdownDocument::marker(item)), 0, Qt::AlignTop);
        // List text keeps its own colour, inside a quote too: muted when
        // the task is done.
        const bool done = item.checked.value_or(false);
        row->addWidget(text(item.text, 13, QFont::Normal, done ? &OrbanaToolsDesign::muted : &OrbanaToolsDesign::primary,
                            markdownLineSpacing),
                       1);
        rows->addLayout(row);
    }
    return frame;
}

QWidget* MarkdownView::code(const Block& block)
{
    MarkdownTextDocument::Look look;
    look.font = MarkdownTextDocument::monospace(11.5);
    look.wraps = false;
    auto* body = new MarkdownTextBlock(block.code, look, m_ink, QMargins(8, 8, 8, 8));
    // Code is there to be copied.
    body->setSelectable(true);
    return new MarkdownSideScroll(body, MarkdownSideScroll::Backdrop::Surface);
}

QWidget* MarkdownView::table(const Block& block)
{
    auto* grid = new MarkdownTable(block.rows, m_ink);
    connect(grid, &MarkdownTable::linkClicked, this, &MarkdownView::linkClicked);
    return new MarkdownSideScroll(grid, MarkdownSideScroll::Backdrop::None);
}

QWidget* MarkdownView::rule()
{
    auto* frame = new Frame;
    QVBoxLayout* layout = column(frame, 0);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(new OrbanaPanelDivider(false));
    return frame;
}

void MarkdownView::dispose(QWidget* widget)
{
    auto* view = qobject_cast<MarkdownView*>(widget);
    if (!view || view->m_batches.size() <= 1) {
        delete widget;
        return;
    }
    view->m_disposed = true;
    view->disconnect();
    view->m_texts.clear();
    view->m_quotes.clear();
    view->hide();
    view->setParent(nullptr);
    auto* pass = new QTimer(view);
    pass->setInterval(0);
    connect(pass, &QTimer::timeout, view, [view, pass] {
        if (view->m_batches.isEmpty()) {
            pass->stop();
            view->deleteLater();
            return;
        }
        delete view->m_batches.takeLast();
    });
    pass->start();
}

void MarkdownView::setTextSelectable(bool selectable)
{
    m_selectable = selectable;
    for (MarkdownTextBlock* block : std::as_const(m_texts))
        block->setSelectable(selectable);
    for (MarkdownView* quote : std::as_const(m_quotes))
        quote->setTextSelectable(selectable);
}

bool MarkdownView::complete() const
{
    return m_shown == m_entries.size()
        && std::all_of(m_quotes.begin(), m_quotes.end(), [](const MarkdownView* quote) { return quote->complete(); });
}

QSize MarkdownView::sizeHint() const
{
    // As Frame's, for the same reason.
    return layout()->sizeHint();
}

QUrl MarkdownView::linkAt(const QPoint& point) const
{
    for (QWidget* w = childAt(point); w && w != this; w = w->parentWidget()) {
        if (auto* block = qobject_cast<MarkdownTextBlock*>(w))
            return block->linkAt(block->mapFrom(this, point));
        if (auto* grid = qobject_cast<MarkdownTable*>(w))
            return grid->linkAt(grid->mapFrom(this, point));
    }
    return {};
}

} // namespace tessaly
