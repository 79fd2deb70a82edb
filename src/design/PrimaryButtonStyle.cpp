/*
 * Supplies the colours, padding and font of the main button from the design tokens, read anew on
 * each call, so the shared instance needs no rebuilding when the appearance flips.
 */
#include "design/PrimaryButtonStyle.h"

#include "design/OrbanaToolsDesign.h"

namespace tessaly {

PrimaryButtonStyle* PrimaryButtonStyle::shared()
{
    // Styles outlive every button that uses them: made once, never freed.
    static PrimaryButtonStyle* const s = new PrimaryButtonStyle;
    return s;
}

void PrimaryButtonStyle::apply(QAbstractButton* button)
{
    // Each button gets the same instance, so the style must not keep state belonging to one
    // button.
    shared()->applyTo(button);
}

QColor PrimaryButtonStyle::fill(bool pressed) const
{
    QColor c = OrbanaToolsDesign::accent();
    if (pressed)
        c.setAlphaF(c.alphaF() * 0.75f);
    return c;
}

QColor PrimaryButtonStyle::text() const
{
    return OrbanaToolsDesign::background();
}

std::optional<QColor> PrimaryButtonStyle::outline() const
{
    return std::nullopt;
}

QMargins PrimaryButtonStyle::padding() const
{
    return {14, 7, 14, 7};
}

QFont PrimaryButtonStyle::font() const
{
    return OrbanaToolsDesign::font(13, QFont::DemiBold);
}

} // namespace tessaly
