/*
 * Draws the mark in front of a list item at a fixed size taken from font metrics. The constructor
 * measures the side of the box, sizeHint turns that or the text into a width, and paintEvent draws
 * the text, an outlined box or a filled box with a tick.
 */
#include "issues/views/MarkdownListMarker.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

using MarkdownDocument::MarkerKind;

MarkdownListMarker::MarkdownListMarker(const MarkdownDocument::Marker& marker, QWidget* parent)
    : QWidget(parent)
    , m_marker(marker)
    , m_font(OrbanaToolsDesign::font(13))
{
    // The desktop's interface fonts set digits at one width already, so
    // numbers line up.
    const QFontMetricsF symbol(OrbanaToolsDesign::font(11.5));
    // Rounded to whole pixels: a capital height of 8.4 gives 10.4, so a side of 10.
    m_box = std::round(symbol.capHeight() + 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The colours are looked up at each paint, so a repaint is enough to follow a change.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QColor MarkdownListMarker::colour() const
{
    return m_marker.kind == MarkerKind::TickedBox ? OrbanaToolsDesign::accent() : OrbanaToolsDesign::muted();
}

QSize MarkdownListMarker::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    const bool box = m_marker.kind == MarkerKind::TickedBox || m_marker.kind == MarkerKind::EmptyBox;
    // The 2 extra pixels are one on each side of the box, which paintEvent starts at x = 1.
    const int width = box ? int(m_box) + 2 : metrics.horizontalAdvance(m_marker.text);
    return QSize(width, metrics.height());
}

void MarkdownListMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    const QColor colour = this->colour();
    if (m_marker.kind == MarkerKind::Number || m_marker.kind == MarkerKind::Bullet) {
        painter.setFont(m_font);
        painter.setPen(colour);
        painter.drawText(QPointF(0, metrics.ascent()), m_marker.text);
        return;
    }
    // The box sits on the baseline, as tall as a capital letter and a bit.
    const qreal bottom = metrics.ascent() + 1;
    // With an ascent of 12 and a side of 10, the bottom is at 13 and the top at 3.
    const QRectF box(1, bottom - m_box, m_box, m_box);
    if (m_marker.kind == MarkerKind::EmptyBox) {
        painter.setPen(QPen(colour, 1.2));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's 1.2, so the outline's outer edge matches the edge of a
        // filled box.
        painter.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 2, 2);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(box, 2, 2);
    QPainterPath tick;
    // The tick's points are fractions of the box, so it scales with the font.
    tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
    tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
    painter.setPen(QPen(OrbanaToolsDesign::background(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

} // namespace tessaly
