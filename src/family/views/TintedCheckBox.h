#pragma once

#include <QCheckBox>

namespace tessaly {

// A checkbox in the tool family's colours: a small rounded box, filled with
// the accent colour and a check mark when ticked, outlined when not, and
// its label as plain text in the primary colour. It keeps the ordinary
// checkbox behaviour (click anywhere on it, Space when focused). A disabled
// checkbox is drawn faded. Room for the focus ring (FocusRing) lies around
// the box and label, `ringRoom` pixels on every side.
class TintedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TintedCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int indicatorSize = 14;
    static constexpr int labelSpacing = 6;
    static constexpr int ringRoom = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tessaly
