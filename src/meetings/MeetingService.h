#pragma once

#include "meetings/ZoomMeeting.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace tessaly {

// What the calendar model needs of the meetings side: a meeting made for an
// event. The meetings model implements it; the calendar model holds it
// without owning it (QPointer), so it may go away at any time.
class MeetingService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A scheduled meeting called `topic` from `start` to `end`. Signs in
    // first when needed. Throws ZoomError (notSignedIn, notConfigured, http...),
    // NetworkError, Cancelled.
    virtual QCoro::Task<ZoomMeeting> createMeeting(QString topic, QDateTime start, QDateTime end) = 0;
    // Whether meetings can be made at all (Zoom has a client id); the views
    // offer no meeting otherwise.
    virtual bool isConfigured() const { return true; }
};

} // namespace tessaly
