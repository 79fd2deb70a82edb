#pragma once

#include <QHashFunctions>
#include <QString>

namespace tessaly {

// One guest of an event (rooms are kept apart, in CalendarEvent::rooms).
struct EventAttendee {
    QString name;     // display name, else the e-mail, else empty
    QString email;    // empty when the API gave none
    QString response; // "accepted", "declined", ...; "needsAction" when none is given
    bool isSelf = false;
    bool isOrganizer = false;

    bool operator==(const EventAttendee&) const = default;
};

inline size_t qHash(const EventAttendee& a, size_t seed = 0)
{
    return qHashMulti(seed, a.name, a.email, a.response, a.isSelf, a.isOrganizer);
}

} // namespace tessaly
