/*
 * Supplies the colours, padding and font that the base class asks for, through one shared object
 * that apply() puts on each button.
 */
#include "design/SecondaryButtonStyle.h"

#include "design/OrbanaToolsDesign.h"

namespace tessaly {

SecondaryButtonStyle* SecondaryButtonStyle::shared()
{
    static SecondaryButtonStyle* const s = new SecondaryButtonStyle;
    return s;
}

void SecondaryButtonStyle::apply(QAbstractButton* button)
{
    shared()->applyTo(button);
}

QColor SecondaryButtonStyle::fill(bool pressed) const
{
    QColor c = OrbanaToolsDesign::surface();
    // Capped at 1, the top of the alpha range: 0.1 becomes 0.2, but 0.7 becomes 1 and not 1.4.
    if (pressed)
        c.setAlphaF(std::min(1.0f, c.alphaF() * 2.0f));
    return c;
}

QColor SecondaryButtonStyle::text() const
{
    return OrbanaToolsDesign::primary();
}

std::optional<QColor> SecondaryButtonStyle::outline() const
{
    return OrbanaToolsDesign::divider();
}

QMargins SecondaryButtonStyle::padding() const
{
    return {10, 5, 10, 5};
}

QFont SecondaryButtonStyle::font() const
{
    return OrbanaToolsDesign::font(13);
}

} // namespace tessaly
