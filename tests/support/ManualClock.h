#pragma once

#include "core/Clock.h"

#include <QList>
#include <QPointer>

namespace tessaly {
class SleepWaiter;
}

namespace tessaly::test {

// A clock that moves only when the test says so. Sleeps end when advance()
// passes their deadline, in deadline order.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 9), QTime(9, 0)));
    ~ManualClock() override;

    QDateTime now() const override;
    double monotonic() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelFlag cancel) override;

    // Moves time on, waking each sleep whose deadline is passed and letting
    // it run before the next one.
    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime& now);
    int pendingSleeps() const;

private:
    struct Sleeper {
        qint64 deadlineMs;
        QPointer<SleepWaiter> waiter;
    };
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    QList<Sleeper> m_sleepers;
};

} // namespace tessaly::test
