#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tessaly {

// Windows that fit the screen they open on. A window's size, the first one
// and one it kept from an earlier showing, never passes the work area of
// its screen (the screen less the desktop's panels), the window manager's
// frame included; its content lays itself out in what it gets (the
// settings page scrolls). A window that cannot be that small keeps its
// minimum size. A window that has a place of its own (it was placed, or
// shown before) is moved onto the work area as far as it fits, its
// top-left corner first, so that its title bar can be reached; a new one
// is left to the window manager, which places it within the work area.
class ScreenFit {
public:
    ScreenFit() = delete;

    // The decoration allowed for before the window manager has framed a
    // window (it is known only once the window is on screen): a title bar.
    static constexpr QMargins unframed{0, 40, 0, 0};

    // The inner size a window takes for `wanted`: no larger than `area`
    // holds with `decoration` around it, no smaller than `minimum`.
    static QSize limited(QSize wanted, QSize minimum, QRect area, QMargins decoration);
    // Where the frame `frame` goes to lie within `area`: moved as little as
    // it can be; a frame larger than the area keeps its top-left corner on
    // the area's.
    static QPoint placed(QRect frame, QRect area);

    // Whether `window` is a window of its own for the user (not a popup,
    // a tool tip, a splash screen or the desktop): it has a place, its
    // controls and a focus of its own.
    static bool isOwnWindow(const QWidget* window);

    // The work area of the screen `window` is on (or will open on).
    static QRect workArea(const QWidget* window);
    // The frame the window manager puts around `window`: as known, else
    // `unframed` until the window has been on screen.
    static QMargins decoration(const QWidget* window);
    // The largest inner size `window` can have on its work area.
    static QSize room(const QWidget* window);

    // Fits `window` (top-level) to its work area: limits its size and,
    // where it has a place of its own, moves it onto the area.
    static void fit(QWidget* window);
    // The frame a visible `window` takes for the frame `frame` (decoration
    // included), fitted likewise.
    static QRect fitted(const QWidget* window, QRect frame);

    // Fits every window of the application each time it is shown, before
    // it reaches the screen (the first call; the later ones do nothing).
    static void watchWindows();
    // Whether the application's windows are fitted: views whose minimum
    // size would not fit a small screen lower it then.
    static bool watching();
};

} // namespace tessaly
