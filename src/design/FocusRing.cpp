/*
 * Tells whether a widget's focus is to be seen and draws it as two nested strokes; paint() does
 * not ask shown(), so its caller must.
 */
#include "design/FocusRing.h"

#include "design/OrbanaToolsDesign.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tessaly {

bool FocusRing::shown(const QWidget* widget)
{
    // The mark is on the window, where FocusWatch sets it, not on the control.
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusRing::paint(QPainter& painter, const QRectF& box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The accent over the outer 2 pixels, the background over the next one.
    painter.setPen(QPen(OrbanaToolsDesign::accent(), 2));
    // A pen straddles its path: inset by 1, the 2-pixel stroke covers 0 to 2. The radius shrinks
    // alike (8 gives 7), keeping the corners concentric.
    const qreal outer = std::max<qreal>(0, radius - 1);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), outer, outer);
    painter.setPen(QPen(OrbanaToolsDesign::background(), 1));
    // Inset by 2.5, the 1-pixel stroke covers 2 to 3; a radius under 2.5 gives square corners.
    const qreal inner = std::max<qreal>(0, radius - 2.5);
    painter.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), inner, inner);
    painter.restore();
}

} // namespace tessaly
