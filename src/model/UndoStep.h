#pragma once

#include "google/GoogleCalendarAPI.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace tessaly {

// One entry of the undo stack: how to put one event back as it was.
struct UndoStep {
    UndoStep() = default;
    UndoStep(QString label, std::function<QCoro::Task<>(GoogleCalendarAPI)> undo, QString eventID = {})
        : label(std::move(label))
        , undo(std::move(undo))
        , eventID(std::move(eventID))
    {
    }

    // The notice shown once the step has been undone.
    QString label;
    // Restores the earlier state through the client it is given; may throw
    // whatever the client throws. Runs on the GUI thread.
    std::function<QCoro::Task<>(GoogleCalendarAPI)> undo;
    // The event it puts back (CalendarEvent::id), when known: an undo that
    // finds it gone at Google lets it go here too.
    QString eventID;
};

} // namespace tessaly
