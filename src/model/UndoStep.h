#pragma once

#include "google/GoogleCalendarAPI.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessaly {

// One entry of the undo stack: how to put one event back as it was.
struct UndoStep {
    // The values a change of an event replaced and those it left, by key of
    // its body, in the form CalendarModel::snapshot() writes them: undone on
    // top of the event as it is by then, so that a later change stays.
    struct Revert {
        QString calendarID;
        QString googleEventID;
        QJsonObject before;
        QJsonObject after; // a key missing: what the change left is not known
        bool notify = false;
    };

    UndoStep() = default;
    UndoStep(QString label, std::function<QCoro::Task<>(GoogleCalendarAPI)> undo, QString eventID = {})
        : label(std::move(label))
        , undo(std::move(undo))
        , eventID(std::move(eventID))
    {
    }
    UndoStep(QString label, Revert revert, QString eventID)
        : label(std::move(label))
        , eventID(std::move(eventID))
        , revert(std::move(revert))
    {
    }

    // The notice shown once the step has been undone.
    QString label;
    // Restores the earlier state through the client it is given; may throw
    // whatever the client throws. Runs on the GUI thread. Unused when
    // `revert` is set.
    std::function<QCoro::Task<>(GoogleCalendarAPI)> undo;
    // The event it puts back (CalendarEvent::id), when known: an undo that
    // finds it gone at Google lets it go here too.
    QString eventID;
    // An edit or a move, put back by the calendar model.
    std::optional<Revert> revert;
};

} // namespace tessaly
