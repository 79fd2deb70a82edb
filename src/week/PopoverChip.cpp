/*
 * Toggles a chip's popover, with m_popover as the only record of being open: setOpen() makes the
 * content and shows it, and the popover's closed signal does the resetting.
 */
#include "week/PopoverChip.h"

#include "design/FocusRing.h"

namespace tessaly {

PopoverChip::PopoverChip(const QString& text, std::optional<QString> note, QWidget* parent)
    : ChipLabel(text, std::move(note), false, parent)
{
    setAccessibleName(this->text());
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
}

PopoverChip::~PopoverChip()
{
    // Without this a late closed signal could reach a half-destroyed chip, as QObject cuts
    // connections only at the end of destruction.
    if (m_popover)
        m_popover->disconnect(this);
}

void PopoverChip::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popover->close();
        return;
    }

    m_popover = new ChipPopover(this, makeContent());
    connect(m_popover, &ChipPopover::closed, this, [this] {
        // Cleared first, so isOpen() is already false inside closed().
        m_popover = nullptr;
        closed();
        setActive(false);
    });
    setActive(true);
    // The chip takes the keyboard only from the keys (Tab): a key opened it.
    m_popover->popup(keyboardTarget(), FocusRing::shown(this));
    opened();
}

} // namespace tessaly
