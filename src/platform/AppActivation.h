#pragma once

namespace tessaly {

// Brings the application's main window to the front, as after the browser
// handed a sign-in back. Does nothing without windows (tests, the command
// line); the window manager may still decline.
class AppActivation {
public:
    static void bringToFront();
};

} // namespace tessaly
