#pragma once

#include "google/CalendarEvent.h"

#include <QJsonObject>
#include <QString>

namespace tessaly {

// An inline edit waiting for the answer whether to tell the guests.
struct PendingEdit {
    CalendarEvent event;
    QJsonObject body; // the patch to send

    QString id() const { return event.id; }
};

} // namespace tessaly
