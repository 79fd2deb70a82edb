#pragma once

#include <QList>

class QWidget;

namespace tessaly {

// How the keyboard focus moves through the application's windows, for
// everything that can take it (the design's controls and the stock ones):
//
// - Tab and Backtab walk a window's controls in reading order: its layouts
//   from top to bottom and from left to right, each nested layout in its
//   place, a scroll area's controls where the area stands (the area itself
//   is no stop: it shows no focus; it scrolls the focused control into
//   sight), children placed by hand after the laid-out ones, by their
//   place; round the end. The order is read from the window as it is when
//   the key is pressed, so controls made later (rows that came with data)
//   stand where they are seen, not at the end of the order they were made
//   in. A text editor that takes Tab as text keeps it.
// - The keyboard turns a window's focus rings (FocusRing) on; a click that
//   gives a control the focus turns them off.
// - A window that becomes active with nothing focused keeps the focus
//   itself: no control takes Space or Return there without showing it.
// - Return and Enter press the focused button while it shows its ring
//   (Space already does): the focused control comes before the window's
//   default action.
//
// The design's controls install it when they are made; the application
// installs it at start. Main thread only.
class FocusWatch {
public:
    FocusWatch() = delete;

    // Follows the application's focus (the first call; the later ones do
    // nothing).
    static void install();

    // `stop` is one Tab stop for the items it draws, and has controls of
    // its own (child widgets) above them: Tab reaches those first, then the
    // items. (The parts of any other stop, a spin box's field, go with it.)
    static void setControlsFirst(QWidget* stop);

    // The Tab stops of `root` (its descendants, not in other windows) in
    // reading order, hidden and disabled ones included in their places.
    static QList<QWidget*> readingOrder(QWidget* root);
};

} // namespace tessaly
