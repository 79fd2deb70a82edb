#pragma once

#include <QRect>

class QKeyEvent;
class QWidget;

namespace tessaly {

// The keyboard of a collection the design draws itself (the week's events,
// a month's days, a list's rows): the collection is one Tab stop, and the
// arrows move a current item within it, which is where the keyboard
// focus, the drawn focus ring and the screen reader's focus are. Space
// and Return act on the current item as a click does.
//
// The collections keep their current item themselves; this is what they
// share: which key asks for what, and what a move by the keys does to the
// window around them.
class RovingFocus {
public:
    RovingFocus() = delete;

    enum class Key { None, Left, Right, Up, Down, PageUp, PageDown, Home, End, Press };

    // What a key press asks of the collection. Only keys without Ctrl, Alt,
    // Meta or Shift count (keypad keys as the others): the modified arrows
    // belong to the window's shortcuts (Ctrl+← a week back, Alt+↓ moves the
    // selected event). Return and Enter count as Press only with
    // `returnPresses`, for a collection whose window keeps Return for its
    // default action.
    static Key of(const QKeyEvent* event, bool returnPresses = true);

    // The keys moved the current item of `widget`, which has the keyboard
    // focus: its window shows focus rings from now on (as after Tab), and
    // the scroll areas around it bring `item` (widget coordinates) into
    // sight, the innermost first.
    static void moved(QWidget* widget, const QRect& item);
};

} // namespace tessaly
