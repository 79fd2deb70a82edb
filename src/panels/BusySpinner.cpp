/*
 * Draws a turning arc over a faint ring. A timer, started on show and stopped on hide, advances
 * the angle and asks for a repaint; paintEvent draws whatever angle is current.
 */
#include "panels/BusySpinner.h"

#include "app/OrbanaToolsDesign.h"

#include <QPainter>

namespace tessaly {

BusySpinner::BusySpinner(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn.setInterval(80);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms each make a turn in 0.96 s.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent* event)
{
    m_turn.start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const qreal stroke = std::max(1.5, m_side / 8.0);
    // The pen is centred on the outline, so the inset keeps it inside: side 16 gives stroke 2 and
    // a box 12 wide.
    const QRectF box = QRectF(0, 0, m_side, m_side).adjusted(stroke, stroke, -stroke, -stroke);
    QColor faint = OrbanaToolsDesign::muted();
    faint.setAlphaF(0.25f);
    painter.setPen(QPen(faint, stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(OrbanaToolsDesign::muted(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counter-clockwise; the minus sign makes the arc turn
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

} // namespace tessaly
