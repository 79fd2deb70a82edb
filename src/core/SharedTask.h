#pragma once

#include "core/SleepWaiter.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace tessaly {

// One piece of work that several callers wait for together: the first
// caller starts it, the others join it, and every one of them gets its value
// or its error. (A QCoro task can be awaited only once.) T may be void.
//
//     if (!m_refresh.isRunning())
//         m_refresh = SharedTask<QString>(refresh());
//     const QString token = co_await m_refresh.result();
//
// The work runs to its end even when nobody waits any more; it is stopped
// only through its own cancel flag. GUI thread only.
template <typename T>
class SharedTask {
public:
    SharedTask() = default;
    explicit SharedTask(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
    {
        run(std::move(task), m_state);
    }

    // Started and not yet ended.
    bool isRunning() const { return m_state && !m_state->done; }

    // The work's value, or its error rethrown; at once when it has ended.
    // Each call gives a task of its own, so any number may wait.
    QCoro::Task<T> result() const { return wait(m_state); }

private:
    // What a void work leaves: nothing but its end.
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Value> value;
        std::exception_ptr error;
        bool done = false;
        // Freed later: it is finished from inside the work's resumption.
        std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter{new SleepWaiter,
                                                                   [](SleepWaiter* w) { w->deleteLater(); }};
    };

    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace();
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        state->waiter->finish();
    }

    static QCoro::Task<T> wait(std::shared_ptr<State> state)
    {
        if (!state->done)
            co_await qCoro(state->waiter.get(), &SleepWaiter::finished);
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy for each caller.
            co_return T(*state->value);
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace tessaly
