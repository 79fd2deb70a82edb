#pragma once

#include <QUrl>

#include <functional>

namespace tessaly {

// Hands URLs to the user's default applications (the browser, the mail
// program, our sibling applications). Only http and https URLs with a host,
// mailto URLs and our hand-off schemes ("scrivel", "nurrel") are opened;
// anything else from outside is refused.
//
// The process-wide instance runs xdg-open (see ProcessUrlOpener) and watches
// how it ends: xdg-open on a desktop with no browser exits with a failure
// status after it has started, so that failure reaches the caller later,
// through `failed`. Tests put their own instance in place to see what would
// have been opened, or put a stand-in xdg-open first on PATH.
class UrlOpener {
public:
    // Called at most once, on the GUI thread, after open() returned.
    using Failed = std::function<void()>;

    virtual ~UrlOpener() = default;

    // Opens `url` through the current instance. False when it is refused or
    // could not be handed over at once (no xdg-open); `failed` is then not
    // called. When it returns true, `failed` (when given) is called later if
    // the opener reports that it could not open the URL after all.
    static bool open(const QUrl& url, Failed failed = {});
    static bool isAllowed(const QUrl& url);
    // Opens a local file that the application itself names (its own setup
    // guide) with the desktop's program for it; never a path from outside.
    // False when `path` is not an absolute path to an existing file, or as
    // open().
    static bool openLocalFile(const QString& path, Failed failed = {});

    // Makes `opener` the process-wide instance (not owned); nullptr puts the
    // desktop opener back.
    static void setInstance(UrlOpener* opener);
    // Shorthand for tests: `handler` sees every allowed URL in place of the
    // desktop; an empty function puts the desktop opener back.
    static void setHandlerForTesting(std::function<bool(const QUrl&)> handler);

protected:
    // Called only with URLs that passed isAllowed(); see open() for the
    // meaning of the result and of `failed`.
    virtual bool openUrl(const QUrl& url, Failed failed) = 0;
};

} // namespace tessaly
