#pragma once

#include "design/PlainTextLabel.h"

namespace tessaly {

// One line of plain text (never rich text), cut with an ellipsis when its
// width is too small. Its colour is asked for at every paint, so a colour
// token follows the appearance.
class LineLabel : public PlainTextLabel {
    Q_OBJECT
public:
    explicit LineLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessaly
