#pragma once

#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

namespace tessaly {

// A wrapping plain-text label of the feedback windows at a size and weight
// in a colour token (asked for at every paint).
inline WrapLabel* feedbackLabel(const QString& text, qreal pixels, QFont::Weight weight = QFont::Normal,
                                std::function<QColor()> colour = [] { return OrbanaToolsDesign::primary(); })
{
    auto* label = new WrapLabel(text);
    label->setFont(OrbanaToolsDesign::font(pixels, weight));
    label->setColour(std::move(colour));
    return label;
}

inline WrapLabel* mutedLabel(const QString& text, qreal pixels)
{
    return feedbackLabel(text, pixels, QFont::Normal, [] { return OrbanaToolsDesign::muted(); });
}

} // namespace tessaly
