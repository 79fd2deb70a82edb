#pragma once

#include <QAbstractButton>
#include <QString>

#include <optional>

namespace tessaly {

// The face shared by the day and time chips: a rounded, outlined box 28 px
// high with the main text (a day or a time) and, optionally, a small second
// text after it (a length). Tinted with the accent while the chip's popover
// is open, a little stronger under the pointer. Clicking anywhere on it
// presses it.
class ChipLabel : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChipLabel(const QString& text, std::optional<QString> note = std::nullopt, bool active = false,
                       QWidget* parent = nullptr);

    std::optional<QString> note() const { return m_note; }
    void setNote(std::optional<QString> note);

    // The chip's popover is open.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // The pointer is over the chip.
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::optional<QString> m_note;
    bool m_active = false;
    bool m_hover = false;
};

} // namespace tessaly
