/*
 * Paints a checkable button as a pill-shaped track with a round knob, at the right when on and at
 * the left when off. Clicking and the checked state come from QAbstractButton. Colours are fetched
 * at each paint, so a change of appearance needs only a repaint.
 */
#include "design/SwitchToggle.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButtonStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaly {

SwitchToggle::SwitchToggle(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    FocusWatch::install();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(TextButtonStyle::disabledOpacity);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius turns both ends into semicircles.
    const qreal radius = track.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(track, radius, radius);
    if (isChecked()) {
        painter.fillPath(pill, OrbanaToolsDesign::accent());
    } else {
        QColor off = OrbanaToolsDesign::muted();
        // Scales the colour's own alpha, so a muted colour that is already translucent gets
        // fainter still: 0.6 becomes 0.21.
        off.setAlphaF(off.alphaF() * 0.35f);
        painter.fillPath(pill, off);
    }
    // Leaves 2 pixels of track around the knob: a widget 24 high has a track of 23 and a knob of
    // 19.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? OrbanaToolsDesign::background() : QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), height() / 2.0);
}

} // namespace tessaly
