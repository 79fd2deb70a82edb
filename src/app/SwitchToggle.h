#pragma once

#include <QAbstractButton>

namespace tessaly {

// A small on/off switch with its label before it: a pill-shaped track,
// accent-filled when on and a faint grey when off, with a white knob that
// sits at the right end when on. A click anywhere on it (label included) or
// Space when focused flips it. The label is plain text in the primary
// colour; "&" is shown as written.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int trackWidth = 26;
    static constexpr int trackHeight = 15;
    static constexpr int labelSpacing = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tessaly
