#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

namespace tessaly {

// The wall clock and one alarm on it, for the reminder agent. The system's
// alarm is a timer on the real-time clock at an absolute time: it counts the
// time the machine slept (rings at once on waking when its time passed
// meanwhile), and also rings when the clock is set, so the owner looks at the
// clock again. Between those it costs no wake-up at all. Tests use a clock of
// their own.
class WallClockAlarm : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QDateTime now() const = 0;
    // Rings at `when` (or at once when it has passed); an invalid time only
    // watches for the clock being set. Replaces the alarm set before.
    virtual void setAlarm(const QDateTime& when) = 0;

    static std::unique_ptr<WallClockAlarm> system();
    // For tests of the whole agent: the wall-clock time is the one written
    // in the file at `path` (milliseconds since 1970, as text), and every
    // change of it counts as the clock being set (the alarm rings).
    static std::unique_ptr<WallClockAlarm> fromFile(const QString& path);

Q_SIGNALS:
    // The alarm's time came, or the clock was set: look at the clock.
    void rang();
};

} // namespace tessaly
