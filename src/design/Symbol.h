#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tessaly {

// The few line symbols the interface draws, by name: "xmark",
// "exclamationmark.triangle.fill", "arrow.up.right", "mappin.and.ellipse",
// "chevron.left", "chevron.right", "arrow.right", "calendar", "flag", "bell",
// "video.fill", "clock", "circle.dashed", "square.grid.2x2", "folder",
// "person.fill", "person.2.fill", and the window controls' symbols of
// WindowSymbols.
// Drawn as vector shapes, so they stay sharp at any scale.
class Symbol {
public:
    Symbol() = delete;

    // Draws the symbol centred in `box` at the size that goes with a font
    // of `pixels` and the given weight (stroke width grows with it).
    // An unknown name draws nothing.
    static void paint(QPainter& painter, const QString& name, const QRectF& box, qreal pixels,
                      const QColor& colour, bool heavy = false);

    // The box a symbol takes beside text of `pixels`.
    static QSizeF size(const QString& name, qreal pixels);

    static bool known(const QString& name);
};

} // namespace tessaly
