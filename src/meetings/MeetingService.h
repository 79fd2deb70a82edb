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

    // Whether the views offer to make a Zoom meeting: without a service
    // too (the attempt then reports that Zoom is not set up), but not when
    // the service knows that Zoom is not configured.
    static bool offered(const MeetingService* service) { return !service || service->isConfigured(); }
};

} // namespace tessaly
