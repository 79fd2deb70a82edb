#pragma once

#include "design/TextButtonStyle.h"

#include <functional>

namespace tessaly {

// The look of a button that is its text alone: no fill and no outline, the
// text in a colour token (muted for a minor action, the accent for a link
// out), padded 4 by 2 so that the focus ring has room. Its font is the
// button's own. While pressed the text is fainter.
class TextLinkStyle : public TextButtonStyle {
    Q_OBJECT
public:
    static void applyMuted(QAbstractButton* button);
    static void applyAccent(QAbstractButton* button);

protected:
    QColor fill(bool pressed) const override;
    QColor text() const override;
    std::optional<QColor> outline() const override;
    QMargins padding() const override;
    QFont font() const override;

private:
    explicit TextLinkStyle(std::function<QColor()> colour);
    static void apply(TextLinkStyle* style, QAbstractButton* button);

    std::function<QColor()> m_colour;
};

} // namespace tessaly
