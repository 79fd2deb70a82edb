// MarkdownView: the text as a screen reader reads it (AccessibleItems).
#include "issues/views/MarkdownView.h"

#include "issues/markdown/MarkdownInline.h"

#include <QAccessibleActionInterface>
#include <QLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

using SpokenBlock = MarkdownDocument::Block;
using SpokenKind = MarkdownBlock::Kind;

// Depth only matters as zero or not, so a quote within a quote is described like a single one. A
// heading of level 2 gives "見出し2" at depth 0 and "引用・見出し2" in a quote. An empty `what`, as
// paragraphs and list items pass, leaves the description empty outside quotes and just "引用"
// inside.
QString quotedDescription(int depth, const QString& what)
{
    if (depth == 0)
        return what;
    return what.isEmpty() ? u"引用"_s : u"引用・"_s + what;
}

} // namespace

// Flattens the blocks on the first call and keeps the result. Item keys are plain positions in
// this list, so its order is what ties accessibleItemCount(), accessibleItem() and the press
// action together.
const QList<MarkdownView::Spoken>& MarkdownView::spoken() const
{
    if (m_spoken)
        return *m_spoken;
    QList<Spoken> out;
    // Each text is followed by its links.
    const auto addText = [&out](qsizetype top, QAccessible::Role role, const QString& prefix, const MarkdownText& runs,
                                const QString& description, qsizetype item = -1) {
        Spoken s;
        s.block = top;
        s.item = item;
        s.role = role;
        s.name = prefix + MarkdownInline::plainText(runs);
        s.description = description;
        out.append(s);
        for (const MarkdownRun& run : runs) {
            // The text of a linked run is already part of the name above, so it is read twice:
            // once in its sentence and once as the link.
            if (run.link.isEmpty())
                continue;
            Spoken link;
            link.block = top;
            link.role = QAccessible::Link;
            link.name = run.text;
            link.description = run.link.toDisplayString();
            link.link = run.link;
            out.append(link);
        }
    };
    // A std::function rather than a plain lambda, because it calls itself for the blocks of a
    // quote.
    std::function<void(qsizetype, const QList<SpokenBlock>&, int)> add;
    add = [&](qsizetype top, const QList<SpokenBlock>& blocks, int depth) {
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const SpokenBlock& block = blocks[i];
            // Within a quote the index `i` counts the quote's own blocks, which blockRect() cannot
            // look up in this view. They keep the index of the outermost quote: the first
            // paragraph of a quote that is block 3 gets 3, not 0.
            const qsizetype at = depth == 0 ? i : top;
            switch (block.kind) {
            case SpokenKind::Paragraph:
                addText(at, QAccessible::Paragraph, QString(), block.text, quotedDescription(depth, QString()));
                break;
            case SpokenKind::Heading:
                addText(at, QAccessible::Heading, QString(), block.text,
                        quotedDescription(depth, u"見出し"_s + QString::number(block.level)));
                break;
            case SpokenKind::List:
                for (qsizetype n = 0; n < block.items.size(); ++n) {
                    const MarkdownDocument::Item& item = block.items[n];
                    const MarkdownDocument::Marker marker = MarkdownDocument::marker(item);
                    // A number is read; a bullet is only drawn (the role says
                    // it is a list item).
                    const QString prefix =
                        marker.kind == MarkdownDocument::MarkerKind::Number ? marker.text + u' ' : QString();
                    // The item itself, not one of its links (which follow it),
                    // carries the box.
                    const qsizetype itemAt = out.size();
                    // The place in the list is kept only at depth 0. In a quote it would be
                    // applied to the layout of the whole quote's widget, so -1 asks for the
                    // quote's rectangle instead.
                    addText(at, QAccessible::ListItem, prefix, item.text, quotedDescription(depth, QString()),
                            depth == 0 ? n : -1);
                    if (item.checked)
                        out[itemAt].checked = *item.checked;
                }
                break;
            case SpokenKind::Code: {
                Spoken s;
                s.block = at;
                s.role = QAccessible::StaticText;
                s.name = block.code;
                s.description = quotedDescription(depth, u"コード"_s);
                out.append(s);
                break;
            }
            case SpokenKind::Table:
                for (qsizetype r = 0; r < block.rows.size(); ++r) {
                    MarkdownText row;
                    for (qsizetype c = 0; c < block.rows[r].size(); ++c) {
                        // The cells are joined as runs, not as one string, so that links in them
                        // still get objects of their own. Cells "A" and "B" read as "A、B".
                        if (c > 0)
                            row.append(MarkdownRun{u"、"_s, {}, {}});
                        row += block.rows[r][c];
                    }
                    addText(at, QAccessible::StaticText, QString(), row,
                            quotedDescription(depth, r == 0 ? u"表の見出し"_s : u"表の行"_s));
                }
                break;
            case SpokenKind::Quote:
                add(at, block.quote, depth + 1);
                break;
            case SpokenKind::Rule: {
                Spoken s;
                s.block = at;
                s.role = QAccessible::Separator;
                out.append(s);
                break;
            }
            }
        }
    };
    add(0, m_blocks, 0);
    m_spoken = std::move(out);
    return *m_spoken;
}

int MarkdownView::accessibleItemCount() const
{
    return int(spoken().size());
}

int MarkdownView::accessibleItemIndex(const QString& key) const
{
    bool ok = false;
    const int index = key.toInt(&ok);
    // Keys come back as text: with 7 objects "6" gives 6, while "7", "-1" and "x" give -1.
    return ok && index >= 0 && index < accessibleItemCount() ? index : -1;
}

// Where a block of this view stands (with `item`, that item of a list): in
// a batch made of widgets, its own widgets (each piece of a long paragraph
// one); in a batch that stands in by its height, the whole batch.
QRect MarkdownView::blockRect(qsizetype block, qsizetype item) const
{
    for (const Batch& batch : m_batches) {
        // `to` is one past the batch's last entry, hence the - 1: a batch from 32 to 48 is
        // compared by the blocks of entries 32 and 47.
        if (block < m_entries.value(batch.from).block || block > m_entries.value(batch.to - 1).block)
            continue;
        QLayout* entries = batch.live ? batch.frame->layout() : nullptr;
        if (!entries)
            return batch.frame->geometry();
        // The frame's widgets are its entries in order, spacing between.
        QRect out;
        qsizetype entry = batch.from;
        for (int i = 0; i < entries->count() && entry < batch.to; ++i) {
            QWidget* shown = entries->itemAt(i)->widget();
            // Spacing has no widget and must not advance `entry`, whereas every widget advances it
            // once, matching or not. Otherwise the widgets and entries would drift apart.
            if (!shown)
                continue;
            if (m_entries[entry++].block != block)
                continue;
            QRect rect = shown->geometry();
            // The item's geometry is relative to the list's widget, so it is moved by that
            // widget's place in the frame. The frame's own place in the view is added at the end.
            if (item >= 0 && shown->layout() && item < shown->layout()->count())
                rect = shown->layout()->itemAt(int(item))->geometry().translated(rect.topLeft());
            out |= rect;
        }
        return out.translated(batch.frame->pos());
    }
    // No batch holds the block yet, so its object is still listed and read, but with an empty
    // rectangle.
    return {};
}

AccessibleItem MarkdownView::accessibleItem(int index) const
{
    // `index` must lie within accessibleItemCount(); it is not checked here.
    const Spoken& s = spoken()[index];
    AccessibleItem item;
    item.role = s.role;
    item.name = s.name;
    item.description = s.description;
    item.rect = blockRect(s.block, s.item);
    // Tests whether there is a box at all, not whether it is ticked: an open task is checkable and
    // unchecked, a plain item neither.
    if (s.checked) {
        item.state.checkable = true;
        item.state.checked = *s.checked;
        item.state.readOnly = true;
    }
    if (s.role == QAccessible::Link) {
        item.state.focusable = true;
        item.state.linked = true;
        item.actions = {QAccessibleActionInterface::pressAction()};
    }
    return item;
}

void MarkdownView::doAccessibleItemAction(int index, const QString& action)
{
    const Spoken& s = spoken()[index];
    // Only link objects carry a URL, so a press on anything else does nothing.
    if (action == QAccessibleActionInterface::pressAction() && !s.link.isEmpty())
        Q_EMIT linkClicked(s.link);
}

} // namespace tessaly
