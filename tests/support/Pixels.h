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

// Whether `w` draws the focus ring along the top edge of `box` (its own
// coordinates): at the middle of the edge the accent over the outer two
// pixels and a pixel of the background under them, which no fill, text or
// selection ring draws.
inline bool ringedAt(QWidget& w, const QRect& box)
{
    const QImage image = renderOnBackground(w);
    const int x = box.center().x();
    const int y = box.top();
    if (!image.rect().contains(x, y + 2))
        return false;
    return near(image.pixelColor(x, y + 1), OrbanaToolsDesign::accent(), 12)
        && near(image.pixelColor(x, y + 2), OrbanaToolsDesign::background(), 12);
}

} // namespace tessaly::test
