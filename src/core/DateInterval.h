#pragma once

#include <QDateTime>

namespace tessaly {

// A span of time [start, end): `start` belongs to it, `end` does not.
struct DateInterval {
    QDateTime start;
    QDateTime end;

    bool contains(const QDateTime& instant) const { return start <= instant && instant < end; }
    // Equal when both ends are the same instants, whatever their time zones.
    bool operator==(const DateInterval&) const = default;
};

} // namespace tessaly
