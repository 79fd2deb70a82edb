/*
 * Sets up a wrapping label as a muted heading that lets mouse events through, its colour given as
 * a function and not as a fixed value.
 */
#include "design/SectionLabel.h"

#include "design/OrbanaToolsDesign.h"

namespace tessaly {

SectionLabel::SectionLabel(const QString& text, QWidget* parent)
    : WrapLabel(text, parent)
{
    setFont(OrbanaToolsDesign::font(pixels, QFont::DemiBold));
    setColour([] { return OrbanaToolsDesign::muted(); });
    setContentsMargins(14, 14, 14, 6);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace tessaly
