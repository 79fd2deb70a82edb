#pragma once

#include "design/WrapLabel.h"

namespace tessaly {

// A small section heading: the text as given, 12-pixel semibold in the muted
// colour, inset 14 pixels left and right, 14 at the top and 6 at the bottom.
class SectionLabel : public WrapLabel {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);

    static constexpr qreal pixels = 12;
};

} // namespace tessaly
