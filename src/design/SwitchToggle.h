#pragma once

#include <QAbstractButton>

namespace tessaly {

// An on/off switch: a pill with a knob, filled with the accent colour when
// on, faded while disabled. Checkable; a click or Space flips it.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessaly
