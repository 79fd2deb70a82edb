/*
 * Adds a second set of named symbols on top of Symbol and wraps them in a widget. The static paint
 * can be used on its own: it sends names outside ownSymbol to Symbol, and draws the others in a
 * square centred in the box through one helper per shape. The widget keeps a symbol, a text size
 * and a colour function, and its paintEvent passes them to that same paint. A change of symbol,
 * colour or appearance only schedules a repaint.
 */
#include "design/SymbolMark.h"

#include "design/OrbanaAppearance.h"
#include "design/Symbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

bool ownSymbol(const QString& name)
{
    // Names listed here win over Symbol's. "circle.dashed" is in both sets, so here it gets this
    // file's dashes and its larger square, while plain "bell" still goes to Symbol.
    return name == "bell.slash"_L1 || name == "door.left.hand.open"_L1 || name == "ellipsis.circle"_L1
        || name == "checkmark.circle.fill"_L1 || name == "xmark.circle"_L1 || name == "questionmark.circle"_L1
        || name == "circle"_L1 || name == "circle.dashed"_L1 || name == "number"_L1 || name == "tag"_L1;
}

// The circled answers: a ring (or a disc) with a mark inside.
void paintCircled(QPainter& painter, const QString& name, const QRectF& r, qreal stroke, const QColor& colour)
{
    const qreal in = stroke / 2;
    const QRectF ring = r.adjusted(in, in, -in, -in);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPointF c = ring.center();
    const qreal s = ring.width();
    if (name == "checkmark.circle.fill"_L1) {
        // A disc with the tick cut out of it, so the ground shows through.
        QPainterPath tick;
        tick.moveTo(c.x() - s * 0.24, c.y() + s * 0.02);
        tick.lineTo(c.x() - s * 0.06, c.y() + s * 0.2);
        tick.lineTo(c.x() + s * 0.25, c.y() - s * 0.18);
        QPainterPathStroker stroker;
        stroker.setWidth(stroke * 1.1);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath disc;
        // The disc fills r itself, not the inset ring, because it has no outline to make room for;
        // its edge then matches the outer edge of the ringed symbols.
        disc.addEllipse(r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(disc.subtracted(stroker.createStroke(tick)));
        return;
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    // Plain "circle" matches none of these tests and stays an empty ring.
    if (name == "xmark.circle"_L1) {
        const qreal d = s * 0.18;
        painter.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
        painter.drawLine(QPointF(c.x() + d, c.y() - d), QPointF(c.x() - d, c.y() + d));
    } else if (name == "questionmark.circle"_L1) {
        QPainterPath hook;
        const qreal rr = s * 0.14;
        // arcMoveTo starts the path on the arc, which would otherwise be joined to the origin by a
        // line. From 160 degrees the sweep of -250 runs clockwise over the top to -90, the lowest
        // point, directly above the end of the stem, so the stem drops straight down.
        hook.arcMoveTo(QRectF(c.x() - rr, c.y() - s * 0.3, rr * 2, rr * 2), 160);
        hook.arcTo(QRectF(c.x() - rr, c.y() - s * 0.3, rr * 2, rr * 2), 160, -250);
        hook.lineTo(c.x(), c.y() + s * 0.06);
        painter.drawPath(hook);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(c.x(), c.y() + s * 0.24), stroke * 0.7, stroke * 0.7);
    } else if (name == "ellipsis.circle"_L1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(QPointF(c.x() + i * s * 0.24, c.y()), stroke * 0.75, stroke * 0.75);
    }
}

// An open door: the frame, and the door leaf swung towards the viewer.
void paintDoor(QPainter& painter, const QRectF& r, qreal stroke, const QColor& colour)
{
    const qreal in = stroke / 2;
    const QRectF frame(r.left() + r.width() * 0.18, r.top() + in, r.width() * 0.64, r.height() - stroke);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Left open at the bottom, where the longer floor line closes the frame.
    painter.drawPolyline(QPolygonF{frame.bottomLeft(), frame.topLeft(), frame.topRight(), frame.bottomRight()});
    painter.drawLine(QPointF(r.left() + in, frame.bottom()), QPointF(r.right() - in, frame.bottom()));
    // The frame's left side serves as the hinge. The free edge stands at 62% of the frame's width
    // with its top lowered by 12% of the height, which gives the slant of an opened door.
    QPolygonF leaf{frame.topLeft(), QPointF(frame.left() + frame.width() * 0.62, frame.top() + frame.height() * 0.12),
                   QPointF(frame.left() + frame.width() * 0.62, frame.bottom()), frame.bottomLeft()};
    painter.setBrush(colour);
    painter.drawPolygon(leaf);
}

// A number sign: two slanted uprights across two bars.
void paintNumber(QPainter& painter, const QRectF& r, qreal stroke, const QColor& colour)
{
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal w = r.width();
    const qreal h = r.height();
    // Each upright leans by a tenth of the width: the first goes from 0.38 at the top to 0.28 at
    // the bottom.
    for (const qreal x : {0.38, 0.72})
        painter.drawLine(QPointF(r.left() + w * x, r.top() + h * 0.08), QPointF(r.left() + w * (x - 0.1), r.bottom() - h * 0.08));
    for (const qreal y : {0.36, 0.64})
        painter.drawLine(QPointF(r.left() + w * 0.12, r.top() + h * y), QPointF(r.right() - w * 0.1, r.top() + h * y));
}

// A price tag pointing to the upper left, with its hole.
void paintTag(QPainter& painter, const QRectF& r, qreal stroke, const QColor& colour)
{
    const qreal in = stroke / 2;
    const QRectF b = r.adjusted(in, in, -in, -in);
    const qreal w = b.width();
    // w measures both directions, which relies on paint passing a square.
    QPolygonF tag{QPointF(b.left(), b.top() + w * 0.08), QPointF(b.left() + w * 0.08, b.top()),
                  QPointF(b.left() + w * 0.5, b.top()), QPointF(b.right(), b.top() + w * 0.5),
                  QPointF(b.left() + w * 0.5, b.bottom()), QPointF(b.left(), b.top() + w * 0.5)};
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(tag);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(b.left() + w * 0.27, b.top() + w * 0.27), stroke * 0.8, stroke * 0.8);
}

// A ring of short dashes.
void paintDashedCircle(QPainter& painter, const QRectF& r, qreal stroke, const QColor& colour)
{
    const qreal in = stroke / 2;
    const QRectF ring = r.adjusted(in, in, -in, -in);
    // Flat caps end each dash at its exact angle. drawArc counts in sixteenths of a degree, so the
    // first dash runs from 12 to 38 degrees and the next starts at 45 + 12 = 57.
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // Eight dashes, each a little under half of its eighth of the ring.
    for (int i = 0; i < 8; ++i)
        painter.drawArc(ring, i * 45 * 16 + 12 * 16, 26 * 16);
}

} // namespace


void SymbolMark::paint(QPainter& painter, const QString& name, const QRectF& box, qreal pixels, const QColor& colour)
{
    if (!ownSymbol(name)) {
        Symbol::paint(painter, name, box, pixels, colour);
        return;
    }
    // Rounded to half a pixel as in Symbol, but from 0.9 of the text size instead of 0.8: 13
    // pixels give 11.7, rounded to 11.5, where Symbol takes 10.5.
    const qreal side = std::round(pixels * 0.9 * 2) / 2;
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal stroke = std::max(1.0, pixels * 0.085);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (name == "bell.slash"_L1) {
        // Symbol restores the painter before it returns, so the pen for the slash is set
        // afterwards.
        Symbol::paint(painter, u"bell"_s, box, pixels, colour);
        painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(r.left() + stroke, r.top() + stroke), QPointF(r.right() - stroke, r.bottom() - stroke));
    } else if (name == "door.left.hand.open"_L1) {
        paintDoor(painter, r, stroke, colour);
    } else if (name == "number"_L1) {
        paintNumber(painter, r, stroke, colour);
    } else if (name == "tag"_L1) {
        paintTag(painter, r, stroke, colour);
    } else if (name == "circle.dashed"_L1) {
        paintDashedCircle(painter, r, stroke, colour);
    } else {
        // Takes every name left over from ownSymbol. A name added there without a branch of its
        // own ends up here as a plain ring.
        paintCircled(painter, name, r, stroke, colour);
    }
    painter.restore();
}

SymbolMark::SymbolMark(const QString& symbol, qreal pixels, std::function<QColor()> colour, int width,
                       QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_pixels(pixels)
    , m_colour(std::move(colour))
    , m_width(width)
{
    // The width stays at m_width while the layout may change the height; the symbol remains
    // centred, as paintEvent uses the whole rect.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void SymbolMark::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    // No new layout is needed, because sizeHint does not depend on the symbol.
    m_symbol = symbol;
    update();
}

void SymbolMark::setColour(std::function<QColor()> colour)
{
    // Functions cannot be compared, so this repaints even for the same colour. An empty function
    // would throw when colour() or paintEvent calls it.
    m_colour = std::move(colour);
    update();
}

SymbolMark::SymbolMark(const QString& symbol, qreal pixels, std::function<QColor()> colour, QSize box,
                       QWidget* parent)
    : SymbolMark(symbol, pixels, std::move(colour), box.width(), parent)
{
    setFixedSize(box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SymbolMark::sizeHint() const
{
    // Rounded up to whole pixels: 13 * 1.3 = 16.9 gives a height of 17.
    return {m_width, int(std::ceil(m_pixels * 1.3))};
}

void SymbolMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_symbol, QRectF(rect()), m_pixels, m_colour());
}

} // namespace tessaly
