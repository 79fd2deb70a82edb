#pragma once

#include "google/CalendarInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

class JsonObject;

// One page of the calendar list reply.
struct CalendarListPage {
    QList<CalendarInfo> items; // a missing "items" is an empty page
    std::optional<QString> nextPageToken;

    // Throws JsonError when the text is not a JSON object, or when any entry
    // does not decode: one bad entry fails the whole page. A page of more
    // than `maxItems` entries fails with PageLimit::Exceeded before any is
    // decoded.
    static CalendarListPage parse(const QByteArray& text);
    static CalendarListPage fromJson(const JsonObject& page, qsizetype maxItems = -1);
};

} // namespace tessaly
