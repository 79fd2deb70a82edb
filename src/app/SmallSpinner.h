#pragma once

#include <QWidget>

class QTimer;

namespace tessaly {

// The small spinning progress indicator: an arc in the muted colour that
// turns while the widget is shown. 16 × 16 pixels.
class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }
    bool spinning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

} // namespace tessaly
