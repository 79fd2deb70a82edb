#pragma once

#include "design/TextButtonStyle.h"

namespace tessaly {

// The look of every other text button: 13-pixel regular text in the
// primary colour on the faint surface fill with a divider-coloured outline,
// padded 10 by 5. While pressed the fill is twice as dense.
class SecondaryButtonStyle : public TextButtonStyle {
    Q_OBJECT
public:
    static SecondaryButtonStyle* shared();
    static void apply(QAbstractButton* button);

protected:
    QColor fill(bool pressed) const override;
    QColor text() const override;
    std::optional<QColor> outline() const override;
    QMargins padding() const override;
    QFont font() const override;

private:
    SecondaryButtonStyle() = default;
};

} // namespace tessaly
