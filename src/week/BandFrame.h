#pragma once

#include "week/HourArea.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace tessaly {

// What the two bands between the week's header and its hour area share:
// a short label in the 56-pixel gutter, one cell per day exactly one
// column wide (5 pixels of padding, at least 32 pixels tall, chips 4 pixels
// apart), a hairline on each cell's leading edge and one along the band's
// bottom edge.
class BandFrame {
public:
    BandFrame() = delete;

    static constexpr qreal gutterWidth = HourArea::gutterWidth;
    static constexpr qreal cellPadding = 5;
    static constexpr qreal minimumCellHeight = 32;
    static constexpr qreal chipSpacing = 4;
    // Seven columns of the smallest width (40) after the gutter.
    static constexpr qreal minimumWidth = gutterWidth + HourArea::columnCount * HourArea::minimumColumnWidth;

    // The cell of the day at `index` in a band of `height`.
    static QRectF cellRect(int index, qreal columnWidth, qreal height)
    {
        return QRectF(gutterWidth + index * columnWidth, 0, columnWidth, height);
    }

    // The height of a cell holding chips of these heights.
    static qreal cellHeight(qreal chipsHeight, int chips);

    // Background, label, cell dividers and the bottom line of a band.
    static void paint(QPainter& painter, const QRectF& band, const QString& label, int cells, qreal columnWidth);
};

} // namespace tessaly
