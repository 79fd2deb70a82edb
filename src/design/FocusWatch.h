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
// - A click turns the rings off, and the focus the application moves after
//   a click shows none (also where Qt hands the focus of a control that
//   hides on as if Tab had been pressed).
// - A window that becomes active with nothing focused keeps the focus
//   itself: no control takes Space or Return there without showing it. A
//   window closed and opened again starts as it did the first time: its
//   focus and rings are gone with its closing.
// - Return and Enter press the focused button while it shows its ring
//   (Space already does): the focused control comes before the window's
//   default action. Space, and Return on a control that handles it itself,
//   never act on a control whose focus is not shown: the key shows the
//   ring, and the next one acts.
// - Shift+F10 opens the focused control's context menu, as the menu key
//   does.
// - Escape with a list or menu open closes only that: the window's own
//   Escape (CloseKeys, an editor's) waits for the next press.
// - A popup laid over a window's other controls (the search results) comes
//   right after its anchor (the field it belongs to) in reading order, and
//   while it is shown the controls it covers are no stops.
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
    // `stop` is one Tab stop for the items it draws, and has controls of
    // its own over them (the buttons of a list's chosen row): Tab reaches
    // the items first, then those.
    static void setControlsAfter(QWidget* stop);

    // The Tab stops of `root` (its descendants, not in other windows) in
    // reading order, hidden and disabled ones included in their places.
    static QList<QWidget*> readingOrder(QWidget* root);

    // Gives `widget` the keyboard focus as a key does (the arrows moving
    // among items, a key's work going on somewhere else): its window shows
    // its rings.
    static void focusByKey(QWidget* widget);

    // Hands the focus to what took the place of the focused control (the
    // panel that follows a pressed button): to the first control of `root`
    // in reading order, or to `root` itself while it shows none. The
    // window's rings stay as they are.
    static void focusInto(QWidget* root);

    // Lays `popup` (a child of a window, placed by hand over the window's
    // other controls) after `anchor` in reading order: Tab goes from the
    // anchor's last stop into the popup, and on from the popup's last stop.
    // While the popup is shown, the controls under it are no stops. Ends
    // with the popup.
    static void setPopup(QWidget* popup, QWidget* anchor);
    // Whether a shown popup of its window lies over `widget`.
    static bool covered(const QWidget* widget);
};

} // namespace tessaly
