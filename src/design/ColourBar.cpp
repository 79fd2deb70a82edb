/*
 * Paints a small rounded bar in a colour worked out anew at each paint from the stored hex text.
 * Because nothing resolved is kept, a repaint is all that setHex() or a change of appearance
 * needs.
 */
#include "design/ColourBar.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "google/EventTexts.h"

#include <QPainter>

namespace tessaly {

ColourBar::ColourBar(std::optional<QString> hex, QWidget* parent)
    : QWidget(parent)
    , m_hex(std::move(hex))
{
    setFixedSize(4, 28);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void ColourBar::setHex(std::optional<QString> hex)
{
    m_hex = std::move(hex);
    update();
}

QColor ColourBar::colour() const
{
    // The accent stands in both when no hex is set and when the text does not parse.
    return colorFromHex(m_hex).value_or(OrbanaToolsDesign::accent());
}

void ColourBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawRoundedRect(QRectF(0, 4, 4, 24), 2, 2);
}

} // namespace tessaly
