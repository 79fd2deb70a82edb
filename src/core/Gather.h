#pragma once

#include "core/SleepWaiter.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QList>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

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

// The tasks of gatherEach(): the items, the next one to start, and how each
// is started.
template <typename T, typename Item, typename Make>
struct EachState : GatherState<T> {
    QList<Item> items;
    qsizetype next = 0;
    Make make;
    GatherMode mode;

    EachState(QList<Item> all, Make maker, GatherMode how)
        : items(std::move(all))
        , make(std::move(maker))
        , mode(how)
    {
    }
};

// Starts the items' tasks one after another, each when the one before it
// has ended, until none is left or the gathering is done.
template <typename T, typename Item, typename Make>
QCoro::Task<> gatherInTurn(std::shared_ptr<EachState<T, Item, Make>> state)
{
    while (!state->done && state->next < state->items.size()) {
        const qsizetype index = state->next++;
        try {
            QList<T> values = co_await state->make(state->items.at(index));
            if (!state->done)
                state->result.values.append(std::move(values));
        } catch (...) {
            if (!state->done && !state->result.firstError) {
                state->result.firstError = std::current_exception();
                if (state->mode == GatherMode::StopAtFirstError)
                    state->finish();
            }
        }
    }
    if (--state->pending == 0 && !state->done)
        state->finish();
}

// Starts the runners and waits until the gathering is done.
template <typename T, typename Item, typename Make>
QCoro::Task<Gathered<T>> gatherWith(std::shared_ptr<EachState<T, Item, Make>> state, qsizetype runners)
{
    if (runners == 0)
        co_return Gathered<T>{};
    state->pending = runners;
    for (qsizetype i = 0; i < runners; ++i)
        gatherInTurn<T, Item, Make>(state);
    if (!state->done)
        co_await qCoro(state->waiter.get(), &SleepWaiter::finished);
    co_return std::move(state->result);
}

} // namespace detail

// Runs `make(item)` (a task giving a list) for each of `items`, at most
// `atOnce` of them at a time: the others start in the items' order as
// earlier ones end, so that thousands of items hold a few tasks, not
// thousands. Gathers their lists as they end; with
// StopAtFirstError no further item starts after the first failure, and the
// tasks still running keep running until the caller stops them (through
// their cancel flag); what they bring is dropped. Nothing is thrown: the
// first error is handed back, and the caller decides what a failure means.
// (Not a coroutine itself: the items and `make` go straight into the state
// the runners share, never into a coroutine's parameters.)
template <typename T, typename Item, typename Make>
QCoro::Task<Gathered<T>> gatherEach(QList<Item> items, int atOnce, Make make, GatherMode mode)
{
    const qsizetype runners = std::min<qsizetype>(std::max(atOnce, 1), items.size());
    auto state = std::make_shared<detail::EachState<T, Item, Make>>(std::move(items), std::move(make), mode);
    return detail::gatherWith<T, Item, Make>(std::move(state), runners);
}

} // namespace tessaly
