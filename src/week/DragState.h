#pragma once

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tessaly {

// The live offset of the one timed block being dragged in the week table.
// The week grid holds at most one for all its day columns.
struct DragState {
    QString id;     // the dragged event's id
    QDateTime day;  // start of the day column where the drag began
    int minutes = 0; // vertical offset, a multiple of 15 (negative: upwards)
    int days = 0;    // horizontal offset in whole day columns (negative: left)

    bool operator==(const DragState&) const = default;
};

// A drag distance in steps (quarter hours, day columns): halves away from
// zero, bounded before the conversion.
inline int roundedSteps(qreal value)
{
    return int(std::lround(std::clamp(value, -1e6, 1e6)));
}

} // namespace tessaly
