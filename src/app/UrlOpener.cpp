/*
 * Checks a URL's scheme with allowed(), then passes it to a replaceable handler or, while that is
 * empty, to QDesktopServices.
 */
#include "app/UrlOpener.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

std::function<bool(const QUrl&)>& handler()
{
    static std::function<bool(const QUrl&)> h;
    return h;
}

} // namespace

bool UrlOpener::allowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // Web URLs need a host as well; the schemes below are accepted by scheme alone.
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return !url.host().isEmpty();
    return scheme == "mailto"_L1 || scheme == "scrivel"_L1 || scheme == "nurrel"_L1;
}

bool UrlOpener::open(const QUrl& url)
{
    if (!allowed(url))
        return false;
    // Reached only after the check above, so a test's handler sees accepted URLs only.
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void UrlOpener::setHandlerForTesting(std::function<bool(const QUrl&)> h)
{
    handler() = std::move(h);
}

} // namespace tessaly
