/*
 * Paints a checkable button as a label followed by a track and knob, while QAbstractButton keeps
 * the checked and pressed state and does the flipping. sizeHint() and paintEvent() use the same
 * track and spacing constants, so they must change together. Colours are fetched at each paint,
 * which is why an appearance change needs only a repaint.
 */
#include "app/SwitchToggle.h"

#include "app/OrbanaAppearance.h"
#include "app/OrbanaToolsDesign.h"

#include <QPainter>

#include <cmath>

namespace tessaly {

SwitchToggle::SwitchToggle(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    QString shown = text;
    // Text drawn with mnemonics turns "&&" into one "&", so "A&B" is stored as "A&&B"; the
    // accessible name keeps the original.
    setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    setAccessibleName(text);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QSize SwitchToggle::sizeHint() const
{
    const QFontMetricsF fm(font());
    const qreal label = fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, text()).width();
    return {int(std::ceil(label)) + labelSpacing + trackWidth, std::max(trackHeight + 2, int(std::ceil(fm.height())))};
}

bool SwitchToggle::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(0.4);

    const QRectF track(width() - trackWidth, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal radius = trackHeight / 2.0;
    QColor fill;
    if (isChecked()) {
        fill = OrbanaToolsDesign::accent();
    } else {
        fill = OrbanaToolsDesign::muted();
        fill.setAlphaF(0.35f);
    }
    if (isDown())
        fill.setAlphaF(fill.alphaF() * 0.75f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = trackHeight - 3;
    // The knob is 12 wide with a 1.5 margin: in a widget 75 wide the track starts at 49, so the
    // knob starts at 50.5 when off and 61.5 when on.
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));

    painter.setPen(OrbanaToolsDesign::primary());
    const QRectF label(0, 0, width() - trackWidth - labelSpacing, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, text());
}

} // namespace tessaly
