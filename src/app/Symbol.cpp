/*
 * Draws a small set of named icons from lines and filled paths, at whatever pixel size and colour
 * the caller passes. size() fixes the extent of a symbol, and paint() centres a rectangle of that
 * extent in the given box, then places its points relative to it. A new symbol needs its name in
 * known() and a branch in paint(), and an entry in aspect() unless it is square.
 */
#include "app/Symbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Width relative to height for each symbol.
qreal aspect(const QString& name)
{
    if (name == "exclamationmark.triangle.fill"_L1)
        return 1.12;
    if (name == "mappin.and.ellipse"_L1)
        return 0.9;
    if (name == "chevron.left"_L1 || name == "chevron.right"_L1)
        return 0.6;
    if (name == "arrow.right"_L1)
        return 1.1;
    return 1.0;
}

} // namespace

bool Symbol::known(const QString& name)
{
    return name == "xmark"_L1 || name == "exclamationmark.triangle.fill"_L1 || name == "arrow.up.right"_L1
        || name == "mappin.and.ellipse"_L1 || name == "chevron.left"_L1 || name == "chevron.right"_L1
        || name == "arrow.right"_L1;
}

QSizeF Symbol::size(const QString& name, qreal pixels)
{
    // Symbols sit on the text like a capital letter: about 0.8 of the size.
    const qreal h = std::round(pixels * 0.8 * 2) / 2;
    // The height is rounded to half pixels: 13 gives 10.4, which becomes 10.5, and a chevron is
    // then 6.3 wide.
    return {h * aspect(name), h};
}

void Symbol::paint(QPainter& painter, const QString& name, const QRectF& box, qreal pixels,
                   const QColor& colour, bool heavy)
{
    // An unknown name leaves the painter untouched, although size() still returns a square for it.
    if (!known(name))
        return;
    const QSizeF s = size(name, pixels);
    const QRectF r(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
    // Scales with the size but stays at least 1 wide: at 10 pixels the normal stroke would be 0.85
    // and becomes 1, the heavy one is 1.1.
    const qreal stroke = std::max(1.0, pixels * (heavy ? 0.11 : 0.085));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    if (name == "xmark"_L1) {
        // Round caps reach half a stroke past a line's end, so the ends are pulled in by that much
        // to stay inside the rectangle.
        const qreal in = stroke / 2;
        painter.setPen(pen);
        painter.drawLine(QPointF(r.left() + in, r.top() + in), QPointF(r.right() - in, r.bottom() - in));
        painter.drawLine(QPointF(r.right() - in, r.top() + in), QPointF(r.left() + in, r.bottom() - in));
    } else if (name == "arrow.up.right"_L1) {
        const qreal in = stroke / 2;
        painter.setPen(pen);
        const QPointF tip(r.right() - in, r.top() + in);
        painter.drawLine(QPointF(r.left() + in, r.bottom() - in), tip);
        painter.drawLine(QPointF(r.left() + r.width() * 0.3, tip.y()), tip);
        painter.drawLine(tip, QPointF(tip.x(), r.top() + r.height() * 0.7));
    } else if (name == "chevron.left"_L1 || name == "chevron.right"_L1) {
        const qreal in = stroke / 2;
        const bool left = name == "chevron.left"_L1;
        // Both chevrons share one polyline: the two open ends lie at x = outer and the middle
        // vertex at x = point, and swapping the sides mirrors the shape.
        const qreal outer = left ? r.right() - in : r.left() + in;
        const qreal point = left ? r.left() + in : r.right() - in;
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF{QPointF(outer, r.top() + in), QPointF(point, r.center().y()),
                                       QPointF(outer, r.bottom() - in)});
    } else if (name == "arrow.right"_L1) {
        const qreal in = stroke / 2;
        const QPointF tip(r.right() - in, r.center().y());
        // The arms go back and sideways by the same amount, which makes them 45-degree lines.
        const qreal head = r.height() * 0.42;
        painter.setPen(pen);
        painter.drawLine(QPointF(r.left() + in, tip.y()), tip);
        painter.drawPolyline(QPolygonF{QPointF(tip.x() - head, tip.y() - head), tip,
                                       QPointF(tip.x() - head, tip.y() + head)});
    } else if (name == "exclamationmark.triangle.fill"_L1) {
        // A filled triangle with the mark cut out of it.
        QPainterPath triangle;
        triangle.moveTo(r.center().x(), r.top());
        triangle.lineTo(r.right(), r.bottom());
        triangle.lineTo(r.left(), r.bottom());
        triangle.closeSubpath();
        QPainterPath mark;
        const qreal w = r.width() * 0.11;
        const qreal cx = r.center().x();
        mark.addRoundedRect(QRectF(cx - w / 2, r.top() + r.height() * 0.34, w, r.height() * 0.34), w / 2, w / 2);
        mark.addEllipse(QPointF(cx, r.top() + r.height() * 0.82), w * 0.6, w * 0.6);
        // The stroker returns only the band along the edges. Uniting it with the triangle gives a
        // solid shape with rounded corners, half a stroke larger than the rectangle on its sides.
        QPainterPath rounded = QPainterPathStroker(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
                                   .createStroke(triangle)
                                   .united(triangle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // Subtracting the mark leaves a real hole, so the background shows through it in any
        // colour scheme.
        painter.drawPath(rounded.subtracted(mark));
    } else if (name == "mappin.and.ellipse"_L1) {
        // A pin (solid head, thin needle) standing in a flat ellipse.
        const qreal headR = r.width() * 0.24;
        const QPointF head(r.center().x(), r.top() + headR);
        const qreal tip = r.top() + r.height() * 0.8;
        QPen thin = pen;
        thin.setWidthF(std::max(1.0, stroke * 0.8));
        painter.setPen(thin);
        painter.setBrush(Qt::NoBrush);
        // The ellipse spans 68 to 98 percent of the height, so the needle, ending at 80 percent,
        // stands inside it.
        painter.drawEllipse(QRectF(r.left() + thin.widthF() / 2, r.top() + r.height() * 0.68,
                                   r.width() - thin.widthF(), r.height() * 0.3));
        painter.drawLine(QPointF(head.x(), head.y()), QPointF(head.x(), tip));
        // The needle starts at the head's centre; the head is filled last and covers that part.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(head, headR, headR);
    }
    painter.restore();
}

} // namespace tessaly
