#pragma once

#include <QWidget>

namespace tessaly {

// The arrow between the start and the end chips of the when picker: the
// "arrow.right" symbol at 10 px, semibold, in the muted colour.
class ChipArrow : public QWidget {
    Q_OBJECT
public:
    explicit ChipArrow(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessaly
