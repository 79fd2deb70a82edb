#pragma once

#include <QFrame>
#include <QPointer>

namespace tessaly {

// The popover of a chip: a popup frame that opens below its chip, holds one
// content widget, and closes on Esc, on a click outside it or when its owner
// closes it. A click on the chip itself only closes it (the click is not
// passed on to the chip, which would open it again). It deletes itself once
// closed.
class ChipPopover : public QFrame {
    Q_OBJECT
public:
    // `anchor` is the chip; the popover is its own top-level window.
    ChipPopover(QWidget* anchor, QWidget* content);

    QWidget* content() const { return m_content; }

    // Shows the popover below the anchor, kept on the anchor's screen.
    void popup();

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_content;
    bool m_closed = false;
};

} // namespace tessaly
