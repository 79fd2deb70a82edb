#pragma once

#include <QUrl>

#include <functional>

namespace tessaly {

// Hands URLs to the user's default applications (the browser, the mail
// program, our sibling applications). Only http and https URLs with a host,
// mailto URLs and our hand-off schemes ("scrivel", "nurrel") are opened;
// anything else from outside is refused.
//
// The process-wide instance opens through the desktop (xdg-open, see
// ProcessUrlOpener); tests put their own in place to see what would have been
// opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Opens `url` through the current instance; false when it is refused or
    // the instance reports failure.
    static bool open(const QUrl& url);
    static bool isAllowed(const QUrl& url);

    // Makes `opener` the process-wide instance (not owned); nullptr puts the
    // desktop opener back.
    static void setInstance(UrlOpener* opener);
    // Shorthand for tests: `handler` sees every allowed URL in place of the
    // desktop; an empty function puts the desktop opener back.
    static void setHandlerForTesting(std::function<bool(const QUrl&)> handler);

protected:
    // Called only with URLs that passed isAllowed().
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace tessaly
