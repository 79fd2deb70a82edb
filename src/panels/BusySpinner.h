#pragma once

#include <QTimer>
#include <QWidget>

namespace tessaly {

// A small progress indicator: an arc in the muted colour that turns while
// the spinner is shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int side = 16, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    int m_angle = 0;
    QTimer m_turn;
};

} // namespace tessaly
