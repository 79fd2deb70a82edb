#pragma once

#include "google/RawEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

class JsonObject;

// One page of an events list reply.
struct RawEventPage {
    QList<RawEvent> items; // a missing "items" is an empty page
    std::optional<QString> nextPageToken;

    // Throws JsonError when the text is not a JSON object, or when any event
    // does not decode: one bad event fails the whole page.
    // A page of more than `maxItems` events fails with PageLimit::Exceeded
    // before any is decoded.
    static RawEventPage parse(const QByteArray& text);
    static RawEventPage fromJson(const JsonObject& page, qsizetype maxItems = -1);
};

} // namespace tessaly
