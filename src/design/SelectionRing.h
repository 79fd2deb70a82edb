#pragma once

#include <QRectF>

class QPainter;

namespace tessaly {

// The accent ring around a selected block or chip: a rounded rectangle
// (radius 6) stroked 2 pixels wide, reaching 2.5 pixels beyond the item.
class SelectionRing {
public:
    SelectionRing() = delete;

    static void paint(QPainter& painter, const QRectF& item);

    // The area the ring covers, for repainting.
    static QRectF bounds(const QRectF& item) { return item.adjusted(-2.5, -2.5, 2.5, 2.5); }
};

} // namespace tessaly
