#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace tessaly {

// The keyboard focus ring of every control the design draws itself
// (buttons of every look, icon buttons, chips, switches, pickers, rows): a
// 2-pixel line in the accent colour along the control's edge, and inside it
// a 1-pixel line in the background colour, so that the ring stands out on
// any fill, the accent fill of a primary button and a switch that is on
// included, in either appearance.
//
// A control shows it while it has the keyboard focus and that focus came
// from the keyboard: Tab, Backtab, a shortcut, or an arrow key moving among
// controls. A click shows none, also on a control that had the focus from
// the keyboard before. The state is the window's Qt::WA_KeyboardFocusChange,
// which the stock controls (combo boxes, spin boxes) read too; FocusWatch
// keeps it.
class FocusRing {
public:
    FocusRing() = delete;

    // Whether `widget` shows its ring now.
    static bool shown(const QWidget* widget);

    // Paints the ring inside `box` (the control's outline, in its own
    // coordinates), its corners rounded by `radius`. It takes the outer 3
    // pixels of the box.
    static void paint(QPainter& painter, const QRectF& box, qreal radius);
};

} // namespace tessaly
