#pragma once

#include "core/Cancel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <chrono>

namespace tessaly {

// The source of time for models and services: wall-clock "now", a monotonic
// reading in seconds, and an awaitable sleep. Production code uses system();
// tests install a ManualClock so the debounce and freshness rules run fast and
// deterministically.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Seconds on a clock that never jumps with the wall clock.
    virtual double monotonic() const = 0;
    // Ends after `duration`, or early with Cancelled when `cancel` fires.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelFlag cancel) = 0;

    static Clock& system();
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    double monotonic() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelFlag cancel) override;
};

} // namespace tessaly
