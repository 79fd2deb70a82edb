#pragma once

#include "core/AnswerOrigin.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/OffThread.h"
#include "core/PageLimit.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <type_traits>
#include <utility>

namespace tessaly {

// Reading an answer of a service into records without holding up the window:
// a small answer (the usual case) is decoded at once, where a thread hop
// would cost more than the decoding; a larger one on a worker thread, so that
// the event loop keeps running however long the parser takes. Either way
// JsonObject::parse checks the answer against its JsonBudget before building
// anything, so an answer of millions of small items is refused quickly and
// without the memory it would take built (JsonBudgetExceeded, a JsonError).
// A JsonError or PageLimit::Exceeded that the decoding throws names the
// answer's service and server.
namespace answer {

// Answers up to this size are decoded on the calling thread. Reading an
// answer into records takes the thread some 100 instructions a byte (a week
// of one calendar, 14 events in 15 KB, about 1.5 million: half a
// millisecond), the hop to a worker and back some 60,000 on the awaiting
// side: beyond a few kilobytes the worker is cheaper for the window, and
// the dozens of answers of a week's calendars that arrive together do not
// hold one pass of the event loop.
inline constexpr qsizetype inlineBytes = 4 * 1024;

// The service and server an answer came from (after redirects).
inline AnswerOrigin originOf(const HttpResponse& response)
{
    return {response.service, response.url};
}

// Rethrows the exception being handled, naming `origin` in it when it is a
// decoding failure (JsonError, PageLimit::Exceeded) that names none yet.
[[noreturn]] inline void rethrowNaming(const AnswerOrigin& origin)
{
    try {
        throw;
    } catch (JsonError& e) {
        if (e.origin().isEmpty())
            e.setOrigin(origin);
        throw;
    } catch (PageLimit::Exceeded& e) {
        if (e.origin().isEmpty())
            e.setOrigin(origin);
        throw;
    }
}

// Runs `decode(body)`, naming `origin` in its decoding failures.
template <typename F>
auto naming(const AnswerOrigin& origin, F&& decode) -> std::invoke_result_t<F&>
{
    try {
        return decode();
    } catch (...) {
        rethrowNaming(origin);
    }
}

// `decode` takes the body (const QByteArray&) and returns the records; it
// must be safe on another thread (no shared state but its arguments).
template <typename F>
QCoro::Task<std::invoke_result_t<F&, const QByteArray&>> decode(QByteArray body, AnswerOrigin origin, F decode)
{
    if (body.size() <= inlineBytes)
        co_return naming(origin, [&] { return decode(body); });
    // (Named, not a temporary of the await: GCC 12 mishandles temporaries
    // with destructors across a suspension.)
    auto work = [body = std::move(body), origin = std::move(origin), decode]() mutable {
        return naming(origin, [&] { return decode(body); });
    };
    auto value = co_await offThread(std::move(work));
    co_return value;
}

// As decode(), for a decoding that needs the body only as a JSON object:
// `decode` takes the JsonObject (const JsonObject&). The body is let go as
// soon as it is parsed, so that a large answer is not held three times
// (text, document and records) while its records are made. Take the body
// out of the response (std::move) for that to free it.
template <typename F>
QCoro::Task<std::invoke_result_t<F&, const JsonObject&>> decodeJson(QByteArray body, AnswerOrigin origin, F decode)
{
    const bool large = body.size() > inlineBytes;
    auto work = [body = std::move(body), origin, decode]() mutable {
        return naming(origin, [&] {
            const JsonObject tree = JsonObject::parse(body);
            body = QByteArray();
            return decode(tree);
        });
    };
    if (!large)
        co_return work();
    auto value = co_await offThread(std::move(work));
    co_return value;
}

// Awaits `task`, naming `origin` in the JsonError or PageLimit::Exceeded
// it fails with (unless it names one already): for the operations of a
// client whose answers are read in several steps.
template <typename T>
QCoro::Task<T> naming(AnswerOrigin origin, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return;
        } else {
            T value = co_await std::move(task);
            co_return value;
        }
    } catch (...) {
        rethrowNaming(origin);
    }
}

template <typename F>
QCoro::Task<std::invoke_result_t<F&, const QByteArray&>> decode(const HttpResponse& response, F decode)
{
    return answer::decode(response.body, originOf(response), std::move(decode));
}

} // namespace answer

} // namespace tessaly
