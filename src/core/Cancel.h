#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaly {

// Thrown after an await when the work was cancelled. It is never an error to
// show: callers that catch it publish nothing.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// A shared cancel flag. The owner of a piece of work keeps one copy and the
// work itself another; cancel() sets the flag once and runs the callbacks that
// abort what is in flight (a network reply, a sleep), in the order they were
// registered. A flag may carry thousands of callbacks at once (each request
// waiting its turn registers one), so registering and forgetting one take
// constant time.
class CancelFlag {
public:
    CancelFlag() : m_state(std::make_shared<State>()) {}

    void cancel() const
    {
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        auto callbacks = std::move(m_state->onCancel);
        m_state->onCancel.clear();
        std::vector<std::pair<int, std::function<void()>*>> ordered;
        ordered.reserve(callbacks.size());
        for (auto& [id, callback] : callbacks)
            ordered.emplace_back(id, &callback);
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, callback] : ordered)
            (*callback)();
    }

    bool isCancelled() const { return m_state->cancelled; }

    // Throws Cancelled when cancelled; call after every co_await.
    void check() const
    {
        if (m_state->cancelled)
            throw Cancelled();
    }

    // Runs callback on cancel (at once when already cancelled). The returned
    // id takes the callback back with forget().
    int onCancel(std::function<void()> callback) const
    {
        if (m_state->cancelled) {
            callback();
            return -1;
        }
        const int id = ++m_state->nextId;
        m_state->onCancel.emplace(id, std::move(callback));
        return id;
    }

    void forget(int id) const { m_state->onCancel.erase(id); }

    bool operator==(const CancelFlag& other) const { return m_state == other.m_state; }

private:
    struct State {
        bool cancelled = false;
        int nextId = 0;
        std::unordered_map<int, std::function<void()>> onCancel;
    };
    std::shared_ptr<State> m_state;
};

} // namespace tessaly
