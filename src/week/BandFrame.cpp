/*
 * Sizes and draws a week band: paint() fills the background first so that the label, the day
 * dividers placed by cellRect() and the bottom line stay visible on it.
 */
#include "week/BandFrame.h"

#include "design/OrbanaToolsDesign.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tessaly {

namespace {

constexpr qreal labelPixels = 11;
constexpr qreal labelWidth = 48; // then 8 pixels to the first cell
constexpr qreal labelTop = 8;

} // namespace

qreal BandFrame::cellHeight(qreal chipsHeight, int chips)
{
    // Zero chips must not add a negative gap. Two chips totalling 40 pixels give 10 + 40 + 4 = 54;
    // an empty cell's 10 is raised to 32.
    const qreal content = chipsHeight + std::max(chips - 1, 0) * chipSpacing;
    return std::max(2 * cellPadding + content, minimumCellHeight);
}

void BandFrame::paint(QPainter& painter, const QRectF& band, const QString& label, int cells, qreal columnWidth)
{
    painter.fillRect(band, OrbanaToolsDesign::background());

    static const QFont font = OrbanaToolsDesign::font(labelPixels);
    painter.setFont(font);
    painter.setPen(OrbanaToolsDesign::muted());
    const qreal width = QFontMetricsF(font).horizontalAdvance(label);
    // The point is the text's baseline, and subtracting the width right-aligns the label.
    painter.drawText(QPointF(band.left() + labelWidth - width, band.top() + labelTop + labelPixels * 0.95), label);

    const QColor divider = OrbanaToolsDesign::divider();
    for (int i = 0; i < cells; ++i) {
        const QRectF cell = cellRect(i, columnWidth, band.height()).translated(band.topLeft());
        painter.fillRect(QRectF(cell.left(), cell.top(), 1, cell.height()), divider);
    }
    painter.fillRect(QRectF(band.left(), band.bottom() - 1, band.width(), 1), divider);
}

} // namespace tessaly
