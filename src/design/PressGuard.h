#pragma once

class QWidget;

namespace tessaly {

// Presses that land where a window of the application stood a moment ago.
// A click that closes, shrinks or moves its window (a dialog's "閉じる", a
// form that gives way to a shorter page, a popup's row) leaves the second
// click of a double click to whatever lay beneath: the main window, where
// it would make a new event or press a button the user never aimed at.
// Such a press is dropped, with the rest of its click: a press on another
// window, within the double-click interval of the press on the window that
// changed since, at a point that window covered then and no longer does.
// A press later than that, or anywhere else, goes where it lands.
class PressGuard {
public:
    PressGuard() = delete;

    // Watches the presses of the whole application (the first call; the
    // later ones do nothing).
    static void install();

    // `area` holds still under the pointer: when it moves within its window
    // (a problem banner that comes or goes above it pushes it down or up),
    // a press landing on it in the next half second is dropped with the
    // rest of its click, as it was aimed at what stood there before.
    static void holdStill(QWidget* area);
};

} // namespace tessaly
