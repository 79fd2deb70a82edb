#pragma once

#include "core/SleepWaiter.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QList>

#include <exception>
#include <memory>
#include <vector>

namespace tessaly {

// What tasks run side by side brought back.
template <typename T>
struct Gathered {
    // The lists of the tasks that succeeded, joined in the order the tasks
    // finished (not the order they were started in).
    QList<T> values;
    // The error of the first task that failed, if any.
    std::exception_ptr firstError;
};

enum class GatherMode {
    StopAtFirstError, // end as soon as one task fails; later results are dropped
    WaitForAll,       // end when every task has ended, successes and failures alike
};

namespace detail {

template <typename T>
struct GatherState {
    Gathered<T> result;
    qsizetype pending = 0;
    bool done = false;
    // Freed later: it may be finished from inside a task's resumption.
    std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter{new SleepWaiter,
                                                               [](SleepWaiter* w) { w->deleteLater(); }};

    void finish()
    {
        done = true;
        waiter->finish();
    }
};

template <typename T>
QCoro::Task<> gatherOne(QCoro::Task<QList<T>> task, std::shared_ptr<GatherState<T>> state, GatherMode mode)
{
    try {
        QList<T> values = co_await std::move(task);
        if (!state->done)
            state->result.values.append(std::move(values));
    } catch (...) {
        if (!state->done && !state->result.firstError) {
            state->result.firstError = std::current_exception();
            if (mode == GatherMode::StopAtFirstError)
                state->finish();
        }
    }
    if (--state->pending == 0 && !state->done)
        state->finish();
}

} // namespace detail

// Awaits tasks that are already running (tasks start when they are made)
// and gathers their lists as they finish. Nothing is thrown: the first error
// is handed back, and the caller decides what a failure means. With
// StopAtFirstError the remaining tasks keep running until the caller stops
// them (through their cancel flag); what they bring is dropped.
template <typename T>
QCoro::Task<Gathered<T>> gatherLists(std::vector<QCoro::Task<QList<T>>> tasks, GatherMode mode)
{
    auto state = std::make_shared<detail::GatherState<T>>();
    state->pending = static_cast<qsizetype>(tasks.size());
    if (tasks.empty())
        co_return Gathered<T>{};
    for (auto& task : tasks)
        detail::gatherOne<T>(std::move(task), state, mode);
    if (!state->done)
        co_await qCoro(state->waiter.get(), &SleepWaiter::finished);
    co_return std::move(state->result);
}

} // namespace tessaly
