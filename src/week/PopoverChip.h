#pragma once

#include "week/ChipLabel.h"
#include "week/ChipPopover.h"

#include <QPointer>

#include <optional>

namespace tessaly {

// A chip that opens a popover below it (the day and time chips): pressing
// it opens the popover, pressing it again closes it, and the chip is tinted
// while it is open. What the popover holds is the subclass's: it is made
// anew at every opening and dropped when the popover closes.
//
// The keyboard: Space or Return on the chip opens it, and the content's
// keyboard control (keyboardTarget()) takes the keys in its ring; a pick or
// Esc gives them back to the chip.
class PopoverChip : public ChipLabel {
    Q_OBJECT
public:
    ~PopoverChip() override;

    bool isOpen() const { return m_popover != nullptr; }
    void setOpen(bool open);

protected:
    PopoverChip(const QString& text, std::optional<QString> note, QWidget* parent);

    // The popover's content, made at an opening.
    virtual QWidget* makeContent() = 0;
    // The control of the content that takes the keyboard at an opening;
    // none for the popover itself.
    virtual QWidget* keyboardTarget() const { return nullptr; }
    // After the popover is shown.
    virtual void opened() {}
    // The popover has closed (and deletes itself with its content).
    virtual void closed() {}

private:
    QPointer<ChipPopover> m_popover;
};

} // namespace tessaly
