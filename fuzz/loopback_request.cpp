// Feeds arbitrary bytes to the loopback receiver's request-line parser, as
// any local program may send them to the sign-in's port. Parsing must never
// crash, and whatever it makes of the line keeps its promises: a URL always
// points at 127.0.0.1 (a request cannot name another host), it is a redirect
// exactly when its query names "code" or "error", and reading its query
// items is stable.
#include "google/LoopbackReceiver.h"

#include <cstddef>
#include <cstdint>

using tessaly::LoopbackReceiver;

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LoopbackReceiver::Request request = LoopbackReceiver::parseRequestLine(line);
    check(request.url.isEmpty() || request.url.isValid());
    if (!request.url.isValid()) {
        check(!request.redirect);
        return 0;
    }
    check(request.url.scheme() == QLatin1String("http"));
    check(request.url.host() == QLatin1String("127.0.0.1"));
    check(request.url.port() == -1);
    check(request.url.userInfo().isEmpty());

    const QList<LoopbackReceiver::QueryItem> items = LoopbackReceiver::queryItems(request.url);
    bool named = false;
    for (const LoopbackReceiver::QueryItem& item : items)
        named = named || item.name == QLatin1String("code") || item.name == QLatin1String("error");
    check(named == request.redirect);
    // The first item of a name is what queryValue() answers.
    for (const LoopbackReceiver::QueryItem& item : items) {
        for (const LoopbackReceiver::QueryItem& first : items) {
            if (first.name == item.name) {
                check(LoopbackReceiver::queryValue(request.url, item.name) == first.value);
                break;
            }
        }
    }
    // The same bytes give the same request.
    check(LoopbackReceiver::parseRequestLine(line).url == request.url);
    return 0;
}
