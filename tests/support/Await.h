#pragma once

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tessaly::test {

class AwaitTimeout : public std::runtime_error {
public:
    AwaitTimeout() : std::runtime_error("task did not finish in time") {}
};

namespace detail {
template <typename T>
struct AwaitState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};
template <>
struct AwaitState<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <typename T>
QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}
} // namespace detail

// Runs the event loop until `task` ends and returns its value or rethrows its
// exception (QCoro::waitFor never returns when the task throws). Throws
// AwaitTimeout when it takes longer than `timeout`.
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    detail::run<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw AwaitTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Awaits `task` and gives the error of type E it failed with; none when it
// succeeded or failed with something else.
template <typename E, typename T>
std::optional<E> awaitError(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    try {
        await(std::move(task), timeout);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Runs the event loop until `condition` holds or `timeout` passes, sleeping
// while there is nothing to do, as the application's own loop does (a
// spinning wait takes a core from the fakes, the network thread and the X
// server beside it). A timer wakes the loop every few milliseconds, for
// conditions that change without an event of this thread (a process, a
// file). The answer is that of the check that ended the wait: a condition
// that held is not asked again, so what it noted on the way (a process, a
// widget) is what it held for, even when the world has moved on since.
template <typename F>
bool waitUntil(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(5);
    for (;;) {
        if (condition())
            return true;
        if (clock.hasExpired(timeout.count()))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace tessaly::test
