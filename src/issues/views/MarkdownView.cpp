#include "issues/views/MarkdownView.h"

#include "app/design/OrbanaPanelDivider.h"
#include "app/design/OrbanaToolsDesign.h"
#include "issues/views/MarkdownListMarker.h"
#include "issues/views/MarkdownQuote.h"
#include "issues/views/MarkdownSideScroll.h"
#include "issues/views/MarkdownTable.h"
#include "issues/views/MarkdownTextBlock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tessaly {

using MarkdownDocument::Block;
using Kind = MarkdownBlock::Kind;

namespace {

// Space between the lines of body text.
constexpr qreal lineSpacing = 3;

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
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
    column(this, 8)->addStretch(1);
    showMore(firstBatch);
}

void MarkdownView::showMore(qsizetype count)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const qsizetype end = qMin(m_blocks.size(), m_shown + count);
    for (; m_shown < end; ++m_shown)
        layout->insertWidget(layout->count() - 1, view(m_blocks[m_shown]));
    if (!complete())
        QMetaObject::invokeMethod(this, [this] { showMore(laterBatch); }, Qt::QueuedConnection);
}

QWidget* MarkdownView::view(const Block& block)
{
    switch (block.kind) {
    case Kind::Paragraph:
        return text(block.text, 13, QFont::Normal, m_ink, lineSpacing);
    case Kind::Heading:
        return heading(block);
    case Kind::List:
        return list(block);
    case Kind::Quote: {
        // Text with no colour of its own takes the quote's muted colour.
        auto* content = new MarkdownView(block.quote, &OrbanaToolsDesign::muted, nullptr);
        connect(content, &MarkdownView::linkClicked, this, &MarkdownView::linkClicked);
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
    connect(block, &MarkdownTextBlock::linkClicked, this, &MarkdownView::linkClicked);
    return block;
}

QWidget* MarkdownView::heading(const Block& block)
{
    const bool major = block.level <= 2;
    const qreal size = block.level == 1 ? 18 : block.level == 2 ? 16 : 14;
    auto* frame = new QWidget;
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
    auto* frame = new QWidget;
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
                            lineSpacing),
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
    auto* frame = new QWidget;
    QVBoxLayout* layout = column(frame, 0);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(new OrbanaPanelDivider(false));
    return frame;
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
