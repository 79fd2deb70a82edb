#pragma once

#include "design/PrimaryButtonStyle.h"

namespace tessaly {

// The look of an answer that destroys something ("削除する"): the primary
// button's shape, padding and font, with white text on a red box (the
// desktop's red of the current appearance). While pressed the fill is 75 %
// opaque.
class DestructiveButtonStyle : public PrimaryButtonStyle {
    Q_OBJECT
public:
    static DestructiveButtonStyle* shared();
    static void apply(QAbstractButton* button);

protected:
    QColor fill(bool pressed) const override;
    QColor text() const override;

private:
    DestructiveButtonStyle() = default;
};

} // namespace tessaly
