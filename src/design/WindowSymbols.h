#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessaly {

// The symbols of the window's own controls, drawn for Symbol:
// "magnifyingglass", "xmark.circle.fill", "checkmark.circle.fill",
// "sidebar.left", "arrow.clockwise", "arrow.up.left.and.arrow.down.right".
class WindowSymbols {
public:
    WindowSymbols() = delete;

    static bool known(const QString& name);
    // Width relative to height.
    static qreal aspect(const QString& name);
    // Draws into `r` (the symbol's own box) with lines `stroke` wide.
    static void paint(QPainter& painter, const QString& name, const QRectF& r, qreal stroke, const QColor& colour);
};

} // namespace tessaly
