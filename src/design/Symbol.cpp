/*
 * Draws small vector symbols looked up by name. paint checks the name with known, takes a
 * rectangle from size, centres it in the caller's box and follows a chain of name tests to the
 * drawing code. Shapes are laid out as fractions of that rectangle and of one stroke width, so
 * they scale with the text size. A new symbol needs its name in known and a branch in paint, plus
 * an entry in aspect unless it is square.
 */
#include "design/Symbol.h"

#include "design/WindowSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Width relative to height for each symbol.
qreal aspect(const QString& name)
{
    // Asked first, as in paint, so a name WindowSymbols knows takes both its proportions and its
    // drawing from there.
    if (WindowSymbols::known(name))
        return WindowSymbols::aspect(name);
    if (name == "exclamationmark.triangle.fill"_L1)
        return 1.12;
    if (name == "mappin.and.ellipse"_L1)
        return 0.9;
    if (name == "chevron.left"_L1 || name == "chevron.right"_L1)
        return 0.6;
    if (name == "arrow.right"_L1 || name == "calendar"_L1)
        return 1.1;
    if (name == "flag"_L1)
        return 0.85;
    if (name == "video.fill"_L1)
        return 1.45;
    if (name == "folder"_L1)
        return 1.2;
    if (name == "person.2.fill"_L1)
        return 1.35;
    return 1.0;
}

} // namespace

// Gate for paint: a symbol with a drawing branch but no entry here is never drawn.
bool Symbol::known(const QString& name)
{
    return name == "xmark"_L1 || name == "exclamationmark.triangle.fill"_L1 || name == "arrow.up.right"_L1
        || name == "mappin.and.ellipse"_L1 || name == "chevron.left"_L1 || name == "chevron.right"_L1
        || name == "arrow.right"_L1 || name == "calendar"_L1 || name == "flag"_L1 || name == "bell"_L1
        || name == "video.fill"_L1 || name == "clock"_L1 || name == "circle.dashed"_L1
        || name == "square.grid.2x2"_L1 || name == "folder"_L1 || name == "person.fill"_L1
        || name == "person.2.fill"_L1 || WindowSymbols::known(name);
}

QSizeF Symbol::size(const QString& name, qreal pixels)
{
    // Symbols sit on the text like a capital letter: about 0.8 of the size.
    const qreal h = std::round(pixels * 0.8 * 2) / 2;
    // The height is rounded to the nearest half pixel, the width is not. For 13 pixels, 13 * 0.8 =
    // 10.4 becomes 10.5, and "video.fill" is then 10.5 * 1.45 = 15.225 wide.
    return {h * aspect(name), h};
}

void Symbol::paint(QPainter& painter, const QString& name, const QRectF& box, qreal pixels,
                   const QColor& colour, bool heavy)
{
    if (!known(name))
        return;
    const QSizeF s = size(name, pixels);
    // Only the centre of box matters: its size neither scales nor clips the symbol, which can
    // reach past a small box.
    const QRectF r(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
    // Never thinner than one pixel, so small symbols stay legible. At 13 pixels the stroke is
    // 1.105, or 1.43 when heavy; the limit takes hold below about 11.8 pixels, or 9.1 when heavy.
    const qreal stroke = std::max(1.0, pixels * (heavy ? 0.11 : 0.085));

    // The branches set pen and brush freely and rely on the restore at the end. The early return
    // for unknown names comes before this save, which keeps the two paired.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    if (WindowSymbols::known(name)) {
        WindowSymbols::paint(painter, name, r, stroke, colour);
    } else if (name == "xmark"_L1) {
        // Half the stroke lies on either side of a line, so the ends move in by that much and the
        // round caps stay within r. Other branches use the same inset.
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
        // outer is the x of the two open ends and point that of the corner, so swapping them
        // mirrors one shape into left and right.
        const qreal outer = left ? r.right() - in : r.left() + in;
        const qreal point = left ? r.left() + in : r.right() - in;
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF{QPointF(outer, r.top() + in), QPointF(point, r.center().y()),
                                       QPointF(outer, r.bottom() - in)});
    } else if (name == "arrow.right"_L1) {
        const qreal in = stroke / 2;
        const QPointF tip(r.right() - in, r.center().y());
        // Used both across and down, which makes the arms of the head slope at 45 degrees. At 0.42
        // of the height on either side of the middle, they leave room for the round caps.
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
        // Stroking the triangle with round joins and adding its inside gives a solid shape with
        // rounded corners, reaching half a stroke beyond the plain triangle. It is filled without
        // a pen, and subtracting the mark lets the background show through.
        QPainterPath rounded = QPainterPathStroker(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
                                   .createStroke(triangle)
                                   .united(triangle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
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
        painter.drawEllipse(QRectF(r.left() + thin.widthF() / 2, r.top() + r.height() * 0.68,
                                   r.width() - thin.widthF(), r.height() * 0.3));
        // The needle ends at 80% of the height, inside the ellipse, which spans 68% to 98%. It can
        // start at the head's centre because the solid head is painted over it last.
        painter.drawLine(QPointF(head.x(), head.y()), QPointF(head.x(), tip));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(head, headR, headR);
    } else if (name == "calendar"_L1) {
        // A leaf with a solid header band and two rows of day dots.
        const qreal in = stroke / 2;
        const QRectF leaf = r.adjusted(in, in, -in, -in);
        const qreal radius = leaf.width() * 0.16;
        QPainterPath outline;
        outline.addRoundedRect(leaf, radius, radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        QPainterPath header;
        header.addRect(QRectF(leaf.left(), leaf.top(), leaf.width(), leaf.height() * 0.3));
        // Cut to the rounded outline, or the band's square corners would stick out at the top of
        // the leaf.
        painter.drawPath(header.intersected(outline));
        const qreal dot = std::max(1.0, leaf.width() * 0.13);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QPointF c(leaf.left() + leaf.width() * (0.27 + 0.23 * col),
                                leaf.top() + leaf.height() * (0.52 + 0.24 * row));
                painter.drawRect(QRectF(c.x() - dot / 2, c.y() - dot / 2, dot, dot));
            }
        }
        painter.setPen(pen);
        // The brush still holds the colour from the band and dots; left set, it would fill the
        // outline and hide the dots.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    } else if (name == "flag"_L1) {
        // A pole with a cloth waving to the right from its top.
        const qreal in = stroke / 2;
        const qreal pole = r.left() + in + r.width() * 0.04;
        painter.setPen(pen);
        painter.drawLine(QPointF(pole, r.top() + in), QPointF(pole, r.bottom() - in));
        const qreal top = r.top() + in;
        const qreal bottom = r.top() + r.height() * 0.6;
        const qreal right = r.right() - in;
        const qreal w = right - pole;
        QPainterPath cloth;
        // The cloth is left open: it starts and ends on the pole, whose line already closes that
        // side.
        cloth.moveTo(pole, top);
        cloth.cubicTo(pole + w * 0.35, top - r.height() * 0.08, pole + w * 0.6, top + r.height() * 0.1, right,
                      top + r.height() * 0.02);
        cloth.lineTo(right, bottom - r.height() * 0.02);
        cloth.cubicTo(pole + w * 0.6, bottom + r.height() * 0.06, pole + w * 0.35, bottom - r.height() * 0.12, pole,
                      bottom);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cloth);
    } else if (name == "bell"_L1) {
        // A bell: a dome flaring out to a rim, with the clapper below.
        const qreal in = stroke / 2;
        const qreal cx = r.center().x();
        const qreal rim = r.top() + r.height() * 0.78;
        const qreal left = r.left() + in;
        const qreal right = r.right() - in;
        const qreal dome = r.top() + r.height() * 0.08;
        const qreal half = r.width() * 0.3;
        QPainterPath bell;
        bell.moveTo(left, rim);
        bell.cubicTo(cx - half * 0.9, rim - r.height() * 0.12, cx - half, rim - r.height() * 0.2, cx - half,
                     r.top() + r.height() * 0.4);
        // The control points only pull the curve towards dome: its top lies at 0.25 * 0.4 + 0.75 *
        // 0.08 = 0.16 of the height. The curves before and after this one mirror each other about
        // cx.
        bell.cubicTo(cx - half, dome, cx + half, dome, cx + half, r.top() + r.height() * 0.4);
        bell.cubicTo(cx + half, rim - r.height() * 0.2, cx + half * 0.9, rim - r.height() * 0.12, right, rim);
        bell.closeSubpath();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(bell);
        painter.drawLine(QPointF(cx, r.top() + in), QPointF(cx, dome + in));
        QPainterPath clapper;
        const qreal cr = r.width() * 0.13;
        clapper.moveTo(cx - cr, rim + in);
        // Angles run counter-clockwise from three o'clock, so a sweep of 180 from 180 is the lower
        // half. The box is centred on rim + in, which makes the arc begin exactly at the point
        // moved to.
        clapper.arcTo(QRectF(cx - cr, rim + in - cr, cr * 2, cr * 2), 180, 180);
        painter.drawPath(clapper);
    } else if (name == "video.fill"_L1) {
        // A solid camera body with its lens flaring out to the right.
        const qreal bodyW = r.width() * 0.66;
        const QRectF body(r.left(), r.top() + r.height() * 0.12, bodyW, r.height() * 0.76);
        const qreal radius = body.height() * 0.2;
        QPainterPath shape;
        shape.addRoundedRect(body, radius, radius);
        QPainterPath lens;
        // The body ends at 0.66 of the width and the lens starts at 0.70, so a thin gap separates
        // them. The lens widens from 0.32 to 0.88 of the body's height.
        lens.moveTo(body.right() + r.width() * 0.04, r.center().y() - body.height() * 0.16);
        lens.lineTo(r.right(), body.top() + body.height() * 0.06);
        lens.lineTo(r.right(), body.bottom() - body.height() * 0.06);
        lens.lineTo(body.right() + r.width() * 0.04, r.center().y() + body.height() * 0.16);
        lens.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(shape.united(lens));
    } else if (name == "clock"_L1) {
        // A dial with its two hands at ten past two... or so.
        const qreal in = stroke / 2;
        const QRectF dial = r.adjusted(in, in, -in, -in);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dial);
        const QPointF c = dial.center();
        painter.drawPolyline(QPolygonF{QPointF(c.x(), dial.top() + dial.height() * 0.22), c,
                                       QPointF(c.x() + dial.width() * 0.22, c.y() + dial.height() * 0.1)});
    } else if (name == "circle.dashed"_L1) {
        const qreal in = stroke / 2;
        QPen dashed = pen;
        // Round caps would lengthen each dash into its gap.
        dashed.setCapStyle(Qt::FlatCap);
        // Eight dashes around the ring, gaps as long as the dashes.
        const qreal circumference = M_PI * (r.width() - stroke);
        // A dash pattern counts in pen widths, hence the division by stroke. At 13 pixels the ring
        // is 10.5 - 1.105 = 9.395 across and about 29.5 around; a sixteenth of that, 1.84 pixels,
        // is 1.67 pen widths.
        const qreal dash = circumference / 16 / stroke;
        dashed.setDashPattern({dash, dash});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(r.adjusted(in, in, -in, -in));
    } else if (name == "square.grid.2x2"_L1) {
        const qreal in = stroke / 2;
        const QRectF all = r.adjusted(in, in, -in, -in);
        const qreal gap = all.width() * 0.16;
        // The gap is measured between the cells' centre lines, so the strokes take part of it: at
        // 13 pixels it is about 1.50, of which 0.40 stays open. Rows reuse side, which fits
        // because this symbol is square.
        const qreal side = (all.width() - gap) / 2;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                const QRectF cell(all.left() + col * (side + gap), all.top() + row * (side + gap), side, side);
                painter.drawRoundedRect(cell, side * 0.2, side * 0.2);
            }
        }
    } else if (name == "folder"_L1) {
        // A folder with its tab at the top left.
        const qreal in = stroke / 2;
        const QRectF f = r.adjusted(in, in + r.height() * 0.06, -in, -in);
        QPainterPath path;
        const qreal tabTop = f.top();
        const qreal bodyTop = f.top() + f.height() * 0.22;
        path.moveTo(f.left(), f.bottom());
        path.lineTo(f.left(), tabTop);
        path.lineTo(f.left() + f.width() * 0.36, tabTop);
        path.lineTo(f.left() + f.width() * 0.46, bodyTop);
        path.lineTo(f.right(), bodyTop);
        path.lineTo(f.right(), f.bottom());
        path.closeSubpath();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    } else if (name == "person.fill"_L1 || name == "person.2.fill"_L1) {
        // One solid head and shoulders; a second, smaller one behind for two.
        const auto person = [&](const QRectF& box) {
            QPainterPath shape;
            const qreal head = box.width() * 0.42;
            shape.addEllipse(QRectF(box.center().x() - head / 2, box.top(), head, head));
            // The ellipse runs from 0.56 to 1.44 of the box height, so its centre lies on the
            // bottom edge. The sweep of -180 goes clockwise over the top, so only the half inside
            // the box is used and the shoulders get a flat base.
            const QRectF body(box.left(), box.top() + box.height() * 0.56, box.width(), box.height() * 0.88);
            QPainterPath shoulders;
            shoulders.moveTo(body.left(), box.bottom());
            shoulders.arcTo(body, 180, -180);
            shoulders.closeSubpath();
            return shape.united(shoulders);
        };
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (name == "person.fill"_L1) {
            painter.drawPath(person(QRectF(r.left() + r.width() * 0.1, r.top(), r.width() * 0.8, r.height())));
        } else {
            const qreal w = r.width() * 0.62;
            // The back figure is 0.62 * 0.86 = 0.53 of the width and flush right, so it starts at
            // about 0.47 and overlaps the front one, which ends at 0.62.
            QPainterPath back = person(QRectF(r.right() - w * 0.86, r.top() + r.height() * 0.08, w * 0.86,
                                              r.height() * 0.84));
            QPainterPath front = person(QRectF(r.left(), r.top(), w, r.height()));
            // The one in front stands clear of the one behind.
            QPainterPathStroker stroker;
            // Half of the stroke lies outside the front figure, so the gap is 0.7 of a stroke
            // wide. The figure itself is united in because the stroker covers only its edge.
            stroker.setWidth(stroke * 1.4);
            back = back.subtracted(stroker.createStroke(front).united(front));
            painter.drawPath(back);
            painter.drawPath(front);
        }
    }
    painter.restore();
}

} // namespace tessaly
