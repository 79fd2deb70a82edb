#include "design/SelectionRing.h"

#include "design/OrbanaToolsDesign.h"

#include <QPainter>

namespace tessaly {

void SelectionRing::paint(QPainter& painter, const QRectF& item)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(OrbanaToolsDesign::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel line centred 1.5 pixels out covers 0.5 to 2.5 pixels out.
    painter.drawRoundedRect(item.adjusted(-1.5, -1.5, 1.5, 1.5), 6, 6);
    painter.restore();
}

} // namespace tessaly
