/*
 * Turns a button into bare coloured text. Two shared style objects, one for each colour token, are
 * made on first use and put on every button that asks for that look. Each keeps a function instead
 * of a colour, so text() looks the token up again whenever it is called.
 */
#include "design/TextLinkStyle.h"

#include "design/OrbanaToolsDesign.h"

#include <QAbstractButton>

namespace tessaly {

TextLinkStyle::TextLinkStyle(std::function<QColor()> colour)
    : m_colour(std::move(colour))
{
}

void TextLinkStyle::apply(TextLinkStyle* style, QAbstractButton* button)
{
    // The button keeps the font it was given.
    const QFont own = button->font();
    style->applyTo(button);
    // Has to follow applyTo(), which puts the style's font() on the button and would overwrite
    // this one.
    button->setFont(own);
    button->setCursor(Qt::PointingHandCursor);
}

void TextLinkStyle::applyMuted(QAbstractButton* button)
{
    // Styles outlive every button that uses them: made once, never freed.
    static TextLinkStyle* const muted = new TextLinkStyle([] { return OrbanaToolsDesign::muted(); });
    apply(muted, button);
}

void TextLinkStyle::applyAccent(QAbstractButton* button)
{
    static TextLinkStyle* const accent = new TextLinkStyle([] { return OrbanaToolsDesign::accent(); });
    apply(accent, button);
}

QColor TextLinkStyle::fill(bool) const
{
    return Qt::transparent;
}

QColor TextLinkStyle::text() const
{
    return m_colour();
}

std::optional<QColor> TextLinkStyle::outline() const
{
    return std::nullopt;
}

QMargins TextLinkStyle::padding() const
{
    return {4, 2, 4, 2};
}

QFont TextLinkStyle::font() const
{
    return OrbanaToolsDesign::font(13);
}

} // namespace tessaly
