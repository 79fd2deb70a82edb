/*
 * Draws a full ring with a 100-degree arc turning over it. Showing the widget starts the timer and
 * hiding it stops it, so a hidden spinner costs no ticks, and spinning() simply reports the
 * timer's state.
 */
#include "app/SmallSpinner.h"

#include "app/OrbanaToolsDesign.h"

#include <QPainter>
#include <QTimer>

namespace tessaly {

SmallSpinner::SmallSpinner(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees, 50 ms apart, make a turn in 0.6 s; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

bool SmallSpinner::spinning() const
{
    return m_timer->isActive();
}

void SmallSpinner::showEvent(QShowEvent*)
{
    m_timer->start();
}

void SmallSpinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void SmallSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen track(OrbanaToolsDesign::divider(), 2);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(OrbanaToolsDesign::muted(), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

} // namespace tessaly
