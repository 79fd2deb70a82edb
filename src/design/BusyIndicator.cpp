/*
 * Draws a faint ring with a brighter arc that a timer moves round it. Showing the widget starts
 * the timer and hiding it stops the timer; each timeout advances m_step and asks for a repaint,
 * and painting only reads that step. After being hidden the arc goes on from where it stopped.
 */
#include "design/BusyIndicator.h"

#include "design/OrbanaToolsDesign.h"

#include <QPainter>

namespace tessaly {

namespace {
constexpr int steps = 12;
}

BusyIndicator::BusyIndicator(Size size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % steps;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    const int side = m_size == Size::Small ? 16 : 12;
    return {side, side};
}

void BusyIndicator::showEvent(QShowEvent*)
{
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal stroke = m_size == Size::Small ? 2 : 1.6;
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QColor track = OrbanaToolsDesign::muted();
    track.setAlphaF(track.alphaF() * 0.3f);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(OrbanaToolsDesign::muted(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree anticlockwise from three o'clock, so the arc starts at the
    // top and subtracting turns it clockwise: step 3 gives 1440 - 3 * 480 = 0, three o'clock.
    const int start = 90 * 16 - m_step * (360 * 16 / steps);
    painter.drawArc(ring, start, -100 * 16);
}

} // namespace tessaly
