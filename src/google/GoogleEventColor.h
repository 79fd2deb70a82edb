#pragma once

#include <QHash>
#include <QString>

namespace tessaly {

// The colours Google Calendar gives an event's "colorId".
struct GoogleEventColor {
    // colorId ("1" ... "11") → "#RRGGBB". Built once, never changed.
    static const QHash<QString, QString>& palette();
};

} // namespace tessaly
