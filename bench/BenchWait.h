#pragma once

// How a benchmark waits for the application: asleep in the event loop
// between events, as the application's own loop is. (A loop that turns
// without sleeping takes a core from the application's network thread, the
// fakes and the X server, and so slows what it measures.) A timer wakes the
// loop now and then to look at the condition again; the moments measured
// are taken in the events themselves (a paint, a signal), or at the end of
// the pass that brought them, which ends as soon as that pass's events are
// handled.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace tessaly::bench {

// The longest the loop sleeps before `condition` is asked again.
inline constexpr int WakeMs = 5;

// Runs the event loop, asleep between events, until `condition` holds or
// `timeout` passes; whether it held.
template <typename F>
bool settle(F condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(WakeMs);
    while (!condition()) {
        if (clock.elapsed() >= timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop, asleep between events, for `ms` milliseconds.
inline void settle(int ms)
{
    settle([] { return false; }, std::chrono::milliseconds(ms));
}

} // namespace tessaly::bench
