/*
 * A check box that paints its own indicator, tick, label and focus ring in the design's colours.
 * sizeHint() and paintEvent() share the same measures (ring room, indicator, spacing), so a change
 * to one needs the same change in the other. QCheckBox still handles the state and the keys.
 */
#include "family/views/TintedCheckBox.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessaly {

TintedCheckBox::TintedCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(parent)
{
    // Set after construction so an "&" in the text stays a character and
    // never becomes a keyboard mnemonic.
    QString shown = text;
    // "A & B" is stored as "A && B" and drawn as "A & B"; the accessible name takes the text as
    // given.
    setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    setAccessibleName(text);
    // Tab reaches the box, while a click toggles it without moving the focus.
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QSize TintedCheckBox::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Measured with the mnemonic flag paintEvent() draws with, so a doubled "&" counts as one
    // character.
    const qreal label = fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, text()).width();
    return {indicatorSize + labelSpacing + int(std::ceil(label)) + 2 * ringRoom,
            std::max(indicatorSize, int(std::ceil(fm.height()))) + 2 * ringRoom};
}

// The whole widget takes clicks, since the style's own hit areas need not match what is painted
// here.
bool TintedCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void TintedCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(0.4);
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), 5);
    // The ring uses the full rectangle, so it is painted first; from here on, the origin lies
    // inside the room kept for it.
    painter.translate(ringRoom, ringRoom);
    const int innerWidth = width() - 2 * ringRoom;
    const int innerHeight = height() - 2 * ringRoom;

    // Set in by half a pixel so that the 1-wide outline falls on whole pixels: centred on x = 0.5,
    // it covers 0 to 1.
    const QRectF box(0.5, (innerHeight - indicatorSize) / 2.0 + 0.5, indicatorSize - 1, indicatorSize - 1);
    constexpr qreal radius = 3.5;
    if (isChecked()) {
        QColor fill = OrbanaToolsDesign::accent();
        if (isDown())
            fill.setAlphaF(fill.alphaF() * 0.75f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Without an outline, the fill grows by half a pixel on each side to reach the outer edge
        // of the unticked box. The radius fits too: 3 along the middle of that outline plus half
        // its width gives 3.5.
        painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
        QPainterPath check;
        // The tick's points are fractions of the box, so it scales with indicatorSize.
        check.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        check.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
        check.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.3);
        painter.setPen(QPen(OrbanaToolsDesign::background(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        QColor edge = OrbanaToolsDesign::muted();
        edge.setAlphaF(edge.alphaF() * 0.7f);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(isDown() ? OrbanaToolsDesign::surface() : OrbanaToolsDesign::background());
        painter.drawRoundedRect(box, radius - 0.5, radius - 0.5);
    }

    painter.setPen(OrbanaToolsDesign::primary());
    const QRectF label(indicatorSize + labelSpacing, 0, innerWidth - indicatorSize - labelSpacing, innerHeight);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, text());
}

} // namespace tessaly
