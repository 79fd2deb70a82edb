#pragma once

#include <QKeySequence>

class QAbstractButton;
class QShortcut;

namespace tessaly {

// A key that does what a button does, at once. A button's own shortcut
// (QAbstractButton::setShortcut) plays an animated click and acts only when
// it ends, a tenth of a second later; a key should act like the click it
// stands for. The shortcut belongs to the button, so it counts while the
// button is visible and enabled in the active window, as the button's own
// would.
class ButtonShortcut {
public:
    ButtonShortcut() = delete;

    // Clicks `button` (without the animation) when `keys` are pressed in
    // its window. The shortcut is a child of the button.
    static QShortcut* bind(QAbstractButton* button, const QKeySequence& keys);
};

} // namespace tessaly
