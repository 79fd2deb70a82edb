#pragma once

#include <QString>

namespace tessaly {

// The desktop clipboard, for plain text. Does nothing in a process without
// a GUI application (the command line, headless tools).
class Pasteboard {
public:
    // Clears the clipboard, then puts `text` on it.
    static void setText(const QString& text);
    // The clipboard's text; empty without a GUI application.
    static QString text();
};

} // namespace tessaly
