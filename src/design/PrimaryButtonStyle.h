#pragma once

#include "design/TextButtonStyle.h"

namespace tessaly {

// The look of the one main action of a screen: 13-pixel semibold text in
// the background colour on an accent-filled box, padded 14 by 7. While
// pressed the fill is 75 % opaque, letting the background show through.
class PrimaryButtonStyle : public TextButtonStyle {
    Q_OBJECT
public:
    static PrimaryButtonStyle* shared();
    static void apply(QAbstractButton* button);

protected:
    QColor fill(bool pressed) const override;
    QColor text() const override;
    std::optional<QColor> outline() const override;
    QMargins padding() const override;
    QFont font() const override;

    PrimaryButtonStyle() = default;
};

} // namespace tessaly
