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
    static RawEventPage parse(const QByteArray& text);
    static RawEventPage fromJson(const JsonObject& page);
};

} // namespace tessaly
