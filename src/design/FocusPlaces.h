#pragma once

#include <functional>

class QWidget;

namespace tessaly {

// Where the keyboard focus goes when what has it goes away, and what Escape
// closes first.
//
// An action that closes, replaces or empties the part of a window that has
// the keyboard focus (a panel leaves, a page takes another's place, a list
// loses the row, a button hides, turns off or shrinks to nothing) hands the
// focus to a named next place, never to the window's next control far away
// (as Qt does), never to nothing and never to a control that cannot be seen
// or used. The parts name their places (setNext()); the watch follows every
// window of the application:
//
// - Whatever holds the focus when it is hidden, deleted, disabled or left
//   with no size, or covered by a popup laid over it, gives it up: the parts
//   around it, the innermost first, are asked for their next place; a place
//   that cannot hold the focus now (hidden, of no size, disabled, covered,
//   inside what goes) passes the question on to the part around it, whose
//   nearest control beside what goes is taken before going further out.
//   Without any part (or a place) the window itself keeps the focus: no
//   control takes Space or Return there unseen, and Tab starts at its first
//   control.
// - The rings stay as they were: a place reached after a key shows its
//   ring, one reached after a click shows none.
//
// Escape goes to the innermost thing that closes around the focus (an open
// list or menu first, FocusWatch; then the parts with setEscape(), the
// innermost first; then the window's own Escape).
//
// Installed with FocusWatch. Main thread only.
class FocusPlaces {
public:
    FocusPlaces() = delete;

    // Follows the application's windows (the first call; the later ones do
    // nothing).
    static void install();

    // `part` names where the focus goes when what has the focus inside it
    // goes (or `part` itself goes): `next`, given what goes (null when it is
    // gone already), gives the place, or null for the nearest control of
    // `part` beside what goes. Ends with `part`.
    using Next = std::function<QWidget*(const QWidget* going)>;
    static void setNext(QWidget* part, Next next);

    // Escape with the focus in `part` runs `close`, before any Escape
    // further out (the window's); `close` returns false to pass the key on
    // (nothing of `part` is open now). Ends with `part`.
    static void setEscape(QWidget* part, std::function<bool()> close);

    // `going` is about to go (hidden by its owner, replaced in a stack that
    // would move the focus itself): if the focus is in it, it goes to the
    // named next place now. The place may already be shown in its stead.
    static void leave(QWidget* going);

    // Whether `widget` can hold the keyboard focus now: shown, of some size,
    // enabled, and not covered by a popup.
    static bool canHold(const QWidget* widget);

    // Gives `place` the focus as the last input left the window: with its
    // ring after a key, without after a click. False when it cannot hold
    // it.
    static bool handTo(QWidget* place);
};

} // namespace tessaly
