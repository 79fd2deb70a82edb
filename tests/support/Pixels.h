#pragma once

// Looking at what a widget draws: colours compared within a tolerance, and a
// widget rendered with its children over the window background.

#include "design/OrbanaToolsDesign.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace tessaly::test {

inline bool near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QImage renderOnBackground(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(OrbanaToolsDesign::background());
    QPainter p(&image);
    w.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether some pixel `w` draws is close to `colour` (text in that colour
// has such pixels at the heart of its strokes).
inline bool drawsColour(QWidget& w, const QColor& colour, int tolerance = 24)
{
    const QImage image = renderOnBackground(w);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

} // namespace tessaly::test
