/*
 * Keeps test time as a start date plus a count of elapsed milliseconds, with no real timer behind
 * it. A sleep registers a waiter with its deadline and suspends; advancing steps to the earliest
 * deadline, finishes that waiter and runs the event loop so that its coroutine can go on.
 * Cancelling ends a sleep through the same waiter.
 */
#include "support/ManualClock.h"

#include "core/SleepWaiter.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>

namespace tessaly::test {

ManualClock::ManualClock(QDateTime start)
    : m_start(std::move(start))
{
}

ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(m_elapsedMs);
}

double ManualClock::monotonic() const
{
    return 1000.0 + m_elapsedMs / 1000.0;
}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration, CancelFlag cancel)
{
    cancel.check();
    std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter(new SleepWaiter, [](SleepWaiter* w) {
        w->deleteLater();
    });
    SleepWaiter* w = waiter.get();
    m_sleepers.append({m_elapsedMs + duration.count(), w});
    // The callback holds a raw pointer, so it must be forgotten before the waiter goes; the last
    // check tells a cancelled sleep from one that ran out.
    const int id = cancel.onCancel([w] { w->finish(); });
    if (!w->isFinished())
        co_await qCoro(w, &SleepWaiter::finished);
    cancel.forget(id);
    cancel.check();
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_elapsedMs + by.count();
    for (;;) {
        m_sleepers.removeIf([](const Sleeper& s) { return s.waiter.isNull() || s.waiter->isFinished(); });
        auto next = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                     [](const Sleeper& a, const Sleeper& b) { return a.deadlineMs < b.deadlineMs; });
        if (next == m_sleepers.end() || next->deadlineMs > target)
            break;
        // A negative duration gives a deadline in the past: 800 at elapsed 1000 keeps 1000.
        m_elapsedMs = std::max(m_elapsedMs, next->deadlineMs);
        QPointer<SleepWaiter> w = next->waiter;
        // Erased before finishing, as the woken coroutine may append a sleeper and invalidate the
        // iterator.
        m_sleepers.erase(next);
        if (w)
            w->finish();
        // Awaiters resume through queued calls: let the woken coroutine run
        // (and perhaps sleep again) before the next deadline is looked at.
        QCoreApplication::processEvents();
    }
    m_elapsedMs = target;
    QCoreApplication::processEvents();
}

void ManualClock::setNow(const QDateTime& now)
{
    // Shifts only the date: elapsed time, deadlines and monotonic() stay.
    m_start = now.addMSecs(-m_elapsedMs);
}

int ManualClock::pendingSleeps() const
{
    return static_cast<int>(std::count_if(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper& s) {
        return s.waiter && !s.waiter->isFinished();
    }));
}

} // namespace tessaly::test
