/*
 * Draws a small fixed set of symbols as vector shapes, scaled to the rectangle they are given. The
 * name picks the branch in paint(), and sizes inside a symbol are fractions of its box, so one
 * recipe serves every size. A name has to be spelled alike in known(), in paint() and, if it is
 * not square, in aspect().
 */
#include "design/WindowSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

// Must list the same names as the branches of paint(), which draws nothing for a name it does not
// have.
bool WindowSymbols::known(const QString& name)
{
    return name == "magnifyingglass"_L1 || name == "xmark.circle.fill"_L1 || name == "checkmark.circle.fill"_L1
        || name == "sidebar.left"_L1 || name == "arrow.clockwise"_L1
        || name == "arrow.up.left.and.arrow.down.right"_L1;
}

qreal WindowSymbols::aspect(const QString& name)
{
    if (name == "sidebar.left"_L1)
        return 1.25;
    return 1.0;
}

void WindowSymbols::paint(QPainter& painter, const QString& name, const QRectF& r, qreal stroke,
                          const QColor& colour)
{
    const QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A pen draws half its width on each side of the line. Insetting by that half keeps outlines
    // inside `r`: a stroke of 2 in a box 16 wide runs from 1 to 15.
    const qreal in = stroke / 2;
    const QRectF box = r.adjusted(in, in, -in, -in);

    if (name == "magnifyingglass"_L1) {
        // A lens at the top left with its handle to the bottom right.
        const qreal d = box.width() * 0.72;
        const QRectF lens(box.left(), box.top(), d, d);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(lens);
        // The point of the lens's rim at 45 degrees down to the right, measured from the box's
        // corner: radius plus radius times cos 45°. For d = 10 that is about 8.54, so the handle
        // starts on the rim and not inside the lens.
        const qreal edge = d / 2 * (1 + std::sqrt(0.5));
        painter.drawLine(QPointF(box.left() + edge, box.top() + edge), box.bottomRight());
    } else if (name == "xmark.circle.fill"_L1 || name == "checkmark.circle.fill"_L1) {
        // A solid disc with the mark cut out of it.
        QPainterPath disc;
        disc.addEllipse(r);
        QPainterPath mark;
        const QPointF c = r.center();
        const qreal u = r.width() / 2;
        if (name == "xmark.circle.fill"_L1) {
            const qreal a = u * 0.34;
            mark.moveTo(c.x() - a, c.y() - a);
            mark.lineTo(c.x() + a, c.y() + a);
            mark.moveTo(c.x() + a, c.y() - a);
            mark.lineTo(c.x() - a, c.y() + a);
        } else {
            mark.moveTo(c.x() - u * 0.42, c.y() + u * 0.02);
            mark.lineTo(c.x() - u * 0.1, c.y() + u * 0.34);
            mark.lineTo(c.x() + u * 0.44, c.y() - u * 0.3);
        }
        QPainterPathStroker stroker;
        // The width follows the radius but stops at 1.2, so the mark stays visible when small: a
        // radius of 8 gives 1.76, a radius of 4 would give 0.88 and gets 1.2.
        stroker.setWidth(std::max(1.2, u * 0.22));
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The stroker turns the open lines into an area that can be subtracted. The mark is thus a
        // real hole, showing whatever lies behind the symbol.
        painter.drawPath(disc.subtracted(stroker.createStroke(mark)));
    } else if (name == "sidebar.left"_L1) {
        // A window outline with a narrow pane along its left side.
        const qreal radius = box.height() * 0.18;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
        const qreal x = box.left() + box.width() * 0.36;
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    } else if (name == "arrow.clockwise"_L1) {
        // Most of a circle, open at the top right, with the head at its end.
        const QRectF ring = box.adjusted(box.width() * 0.06, box.height() * 0.1, -box.width() * 0.06, 0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.arcMoveTo(ring, 60);
        // Qt counts these angles counter-clockwise from three o'clock: from 60 the arc sweeps 290
        // to 350, leaving a gap of 70 degrees.
        arc.arcTo(ring, 60, 290);
        painter.drawPath(arc);
        QPainterPath start;
        // The head sits where the arc begins, but `arc` now stands at its far end. A second path
        // moved to the same angle gives that point.
        start.arcMoveTo(ring, 60);
        const QPointF end = start.currentPosition();
        const qreal head = box.width() * 0.3;
        painter.drawPolyline(QPolygonF{QPointF(end.x() - head, end.y() - head * 0.15), end,
                                       QPointF(end.x() - head * 0.1, end.y() + head)});
    } else if (name == "arrow.up.left.and.arrow.down.right"_L1) {
        // Two arrows pointing away from the centre, to opposite corners.
        const qreal head = box.width() * 0.36;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF tl = box.topLeft();
        const QPointF br = box.bottomRight();
        const QPointF c = box.center();
        // Each shaft stops this far short of the centre in x and y, which keeps the two arrows
        // apart.
        const qreal gap = box.width() * 0.1;
        painter.drawLine(tl, QPointF(c.x() - gap, c.y() - gap));
        painter.drawPolyline(QPolygonF{QPointF(tl.x() + head, tl.y()), tl, QPointF(tl.x(), tl.y() + head)});
        painter.drawLine(br, QPointF(c.x() + gap, c.y() + gap));
        painter.drawPolyline(QPolygonF{QPointF(br.x() - head, br.y()), br, QPointF(br.x(), br.y() - head)});
    }
}

} // namespace tessaly
