#pragma once

#include <QUrl>

#include <functional>

namespace tessaly {

// Hands a URL to the desktop (browser, mail program, a sibling
// application). Only web, mail and our hand-off schemes are ever opened;
// anything else is refused. Tests put a recorder in place of the desktop.
class UrlOpener {
public:
    UrlOpener() = delete;

    // True when the URL was handed on. Fire and forget: callers ignore it
    // unless they show something for a refusal.
    static bool open(const QUrl& url);

    static bool allowed(const QUrl& url);

    // Replaces the desktop; an empty function restores it.
    static void setHandlerForTesting(std::function<bool(const QUrl&)> handler);
};

} // namespace tessaly
