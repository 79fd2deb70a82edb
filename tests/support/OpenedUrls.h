#pragma once

// Records what the application hands to the desktop to open, in place of
// the desktop, while it exists.

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

namespace tessaly::test {

struct OpenedUrls {
    QList<QUrl> urls;

    OpenedUrls()
    {
        UrlOpener::setHandlerForTesting([this](const QUrl& url) {
            urls << url;
            return true;
        });
    }
    ~OpenedUrls() { UrlOpener::setHandlerForTesting({}); }
    OpenedUrls(const OpenedUrls&) = delete;
    OpenedUrls& operator=(const OpenedUrls&) = delete;
};

} // namespace tessaly::test
