#pragma once

#include "core/DateInterval.h"
#include "google/CalendarEvent.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessaly {

// An inline edit waiting for the answer whether to tell the guests.
struct PendingEdit {
    CalendarEvent event;
    QJsonObject body; // the patch to send
    // The texts the fields were given when the user changed them, by key of
    // `body` ("summary", "location", "description"): the change goes on top
    // of what Google has when it is sent (CalendarModel::sendEdit()).
    QJsonObject base = {};
    // When a move of the event joined the question (its new times are in
    // `body`): where the event stood before the move.
    std::optional<DateInterval> moveOrigin = std::nullopt;

    QString id() const { return event.id; }
};

} // namespace tessaly
