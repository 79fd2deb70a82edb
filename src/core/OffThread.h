#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include "core/WorkPool.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace tessaly {

// Runs `work` on a thread of the application's own pool (workPool()) and
// resumes the awaiting coroutine on its own thread with the result, or
// rethrows there whatever `work` threw. `work` must own what it reads
// (capture by value) and touch nothing of the GUI thread; it runs to its end
// even when the awaiting side has gone on meanwhile (check the cancel flag
// after the await).
// `lane` says which threads (Lane::Text for a job that lays out text).
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> offThread(F work, Lane lane = Lane::Any)
{
    using R = std::invoke_result_t<F&>;
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    auto job = [promise, work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    runAside(std::move(job), lane);
    Outcome outcome = co_await future;
    promise.reset();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace tessaly
