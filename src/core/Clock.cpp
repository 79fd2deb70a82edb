/*
 * Reads the wall clock and the steady clock, and turns a one-shot timer into an awaitable sleep.
 * Timer and cancel flag both end the sleep through the same SleepWaiter, and the flag is checked
 * afterwards to tell which it was.
 */
#include "core/Clock.h"

#include "core/SleepWaiter.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <memory>

namespace tessaly {

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

double SystemClock::monotonic() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration, CancelFlag cancel)
{
    cancel.check();
    // The waiter is resumed from inside its own signal, so it is freed later.
    std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter(new SleepWaiter, [](SleepWaiter* w) {
        w->deleteLater();
    });
    SleepWaiter* w = waiter.get();
    auto* timer = new QTimer(w);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, w, &SleepWaiter::finish);
    const int id = cancel.onCancel([w] { w->finish(); });
    timer->start(duration);
    // A signal emitted before the await would be missed, and the sleep would never end.
    if (!w->isFinished())
        co_await qCoro(w, &SleepWaiter::finished);
    // The callback holds a bare pointer to the waiter, so it must be taken back before the waiter
    // goes.
    cancel.forget(id);
    cancel.check();
}

} // namespace tessaly
