#include "design/DestructiveButtonStyle.h"

#include "design/OrbanaToolsDesign.h"

namespace tessaly {

DestructiveButtonStyle* DestructiveButtonStyle::shared()
{
    // Styles outlive every button that uses them: made once, never freed.
    static DestructiveButtonStyle* const s = new DestructiveButtonStyle;
    return s;
}

void DestructiveButtonStyle::apply(QAbstractButton* button)
{
    shared()->applyTo(button);
}

QColor DestructiveButtonStyle::fill(bool pressed) const
{
    QColor c = OrbanaToolsDesign::red();
    if (pressed)
        c.setAlphaF(c.alphaF() * 0.75f);
    return c;
}

QColor DestructiveButtonStyle::text() const
{
    return Qt::white;
}

} // namespace tessaly
