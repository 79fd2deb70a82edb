/*
 * Lays items out from left to right and starts a new line when the next does not fit. Measuring
 * and placing share arrange(), so the height promised for a width matches the lines later set by
 * setGeometry(). m_items and m_keptWithNext run in parallel, one flag for each item, and must be
 * changed together.
 */
#include "design/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace tessaly {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_horizontal(horizontalSpacing)
    , m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    m_keptWithNext.append(false);
    invalidate();
}

void FlowLayout::addWidgetKeptWithNext(QWidget* widget)
{
    addWidget(widget);
    // addWidget() reaches addItem(), which has just appended this item's flag as false.
    m_keptWithNext.last() = true;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The item now belongs to the caller, who has to delete it.
    QLayoutItem* item = m_items.takeAt(index);
    m_keptWithNext.removeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0).marginsRemoved(contentsMargins()), false);
}

int FlowLayout::lineCount(int width) const
{
    int lines = 0;
    const QMargins m = contentsMargins();
    arrange(QRect(0, 0, width, 0).marginsRemoved(m), false, &lines);
    return lines;
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Three shown items have two gaps; the max keeps an empty layout from a negative width.
    width += std::max(shown - 1, 0) * m_horizontal;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the narrowest item allows; then one item a line.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

// Expects `rect` with the margins already removed, and returns the height with them added back.
// With `apply` false no item is moved, so it can serve as a pure measurement.
int FlowLayout::arrange(const QRect& rect, bool apply, int* lines) const
{
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    QList<Placed> line;
    int y = rect.y();
    int lineCount = 0;
    const auto flush = [&] {
        if (line.isEmpty())
            return;
        // The gap goes before every line but the first, so none trails the last.
        if (lineCount > 0)
            y += m_vertical;
        int height = 0;
        for (const Placed& p : std::as_const(line))
            height = std::max(height, p.size.height());
        if (apply) {
            int left = rect.x();
            for (const Placed& p : std::as_const(line)) {
                // Shorter items are centred in the line: one 20 high in a line of 30 sits 5 lower.
                p.item->setGeometry(QRect(QPoint(left, y + (height - p.size.height()) / 2), p.size));
                left += p.size.width() + m_horizontal;
            }
        }
        y += height;
        ++lineCount;
        line.clear();
    };

    // The shown items in runs that go onto one line together.
    QList<QList<Placed>> runs;
    // Hidden items are skipped without touching this flag, so an item kept with a hidden one joins
    // the next shown item instead.
    bool joinNext = false;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items.at(i);
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const QSize minimum = item->minimumSize();
        // A wide item shrinks to the line but not below its minimum: with a hint of 200 and a line
        // of 120 it gets 120, or 150 if that is its minimum.
        const int width = std::max(std::min(hint.width(), rect.width()), minimum.width());
        const Placed placed{item, QSize(width, std::max(hint.height(), minimum.height()))};
        if (joinNext && !runs.isEmpty())
            runs.last().append(placed);
        else
            runs.append(QList<Placed>{placed});
        joinNext = m_keptWithNext.at(i);
    }

    int x = rect.x();
    for (const QList<Placed>& run : std::as_const(runs)) {
        int width = 0;
        for (const Placed& p : run)
            width += p.size.width();
        width += int(run.size() - 1) * m_horizontal;
        // With a width of 100 and a spacing of 8, items of 40, 40 and 30 break before the third,
        // since 96 + 30 exceeds 100. A run too wide for any line still goes on one of its own,
        // because an empty line is never flushed.
        if (!line.isEmpty() && x + width > rect.x() + rect.width()) {
            flush();
            x = rect.x();
        }
        line.append(run);
        x += width + m_horizontal;
    }
    // The last line has no following run to flush it.
    flush();
    if (lines)
        *lines = lineCount;
    const QMargins m = contentsMargins();
    return y - rect.y() + m.top() + m.bottom();
}

} // namespace tessaly
