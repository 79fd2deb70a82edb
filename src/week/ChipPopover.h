#pragma once

#include <QFrame>
#include <QPointer>

namespace tessaly {

// The popover of a chip: a popup frame that opens below its chip, holds one
// content widget, and closes on Esc, on a click outside it or when its owner
// closes it. A click on the chip itself only closes it (the click is not
// passed on to the chip, which would open it again). It deletes itself once
// closed.
//
// The keyboard: one control of the content takes it as the popover opens
// (the arrows walk a month at once). Opened by the keys, that control shows
// its ring, and the keyboard goes back to the chip when the popover closes
// (a pick, Esc) with it still inside.
class ChipPopover : public QFrame {
    Q_OBJECT
public:
    // `anchor` is the chip; the popover is its own top-level window.
    ChipPopover(QWidget* anchor, QWidget* content);

    QWidget* content() const { return m_content; }

    // Shows the popover below the anchor, kept on the anchor's screen;
    // `keys` (a control of the content, or none) takes the keyboard, and
    // `byKeys` tells that a key opened it.
    void popup(QWidget* keys = nullptr, bool byKeys = false);

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_content;
    bool m_byKeys = false;
    bool m_closed = false;
};

} // namespace tessaly
