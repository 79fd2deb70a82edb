#pragma once

#include <QTimer>
#include <QWidget>

namespace tessaly {

// An indeterminate progress indicator: a turning arc in the muted colour.
// It turns only while shown. Small is 16 pixels across, mini 12.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Size { Small, Mini };

    explicit BusyIndicator(Size size = Size::Small, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Size m_size;
    int m_step = 0;
    QTimer m_timer;
};

} // namespace tessaly
