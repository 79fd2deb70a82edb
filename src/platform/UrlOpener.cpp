/*
 * Checks a URL or local file path, then passes it to the current opener. One process-wide pointer
 * selects that opener: null means the desktop's, built at first use, and setInstance() or
 * setHandlerForTesting() replaces it. Both ways of opening read the pointer on each call, so a
 * change applies from the next one.
 */
#include "platform/UrlOpener.h"

#include "platform/ProcessUrlOpener.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

UrlOpener*& current()
{
    static UrlOpener* opener = nullptr;
    return opener;
}

UrlOpener& desktop()
{
    static ProcessUrlOpener opener;
    return opener;
}

class FunctionUrlOpener final : public UrlOpener {
public:
    std::function<bool(const QUrl&)> handler;

protected:
    bool openUrl(const QUrl& url, Failed) override { return handler(url); }
};

FunctionUrlOpener& functionOpener()
{
    static FunctionUrlOpener opener;
    return opener;
}

} // namespace

bool UrlOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return !url.host().isEmpty();
    return scheme == "mailto"_L1 || scheme == "scrivel"_L1 || scheme == "nurrel"_L1;
}

bool UrlOpener::open(const QUrl& url, Failed failed)
{
    if (!isAllowed(url)) {
        qWarning("tessaly: refused to open a URL with scheme \"%s\"", qPrintable(url.scheme()));
        return false;
    }
    UrlOpener* opener = current();
    return (opener ? *opener : desktop()).openUrl(url, std::move(failed));
}

bool UrlOpener::openLocalFile(const QString& path, Failed failed)
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile())
        return false;
    // Goes straight to openUrl(), since isAllowed() refuses the "file" scheme.
    UrlOpener* opener = current();
    return (opener ? *opener : desktop()).openUrl(QUrl::fromLocalFile(file.absoluteFilePath()), std::move(failed));
}

void UrlOpener::setInstance(UrlOpener* opener)
{
    current() = opener;
}

void UrlOpener::setHandlerForTesting(std::function<bool(const QUrl&)> handler)
{
    functionOpener().handler = std::move(handler);
    // Tests the stored function, as the parameter has been moved from.
    current() = functionOpener().handler ? &functionOpener() : nullptr;
}

} // namespace tessaly
