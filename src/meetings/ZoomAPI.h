#pragma once

#include "core/Cancel.h"
#include "meetings/ZoomMeeting.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>

namespace tessaly {

class ZoomAuth;

// Zoom's meetings API: one scheduled meeting for the signed-in user. No
// state of its own; the access token comes from ZoomAuth for each call.
class ZoomAPI {
public:
    ZoomAPI() = delete;

    // Meetings are never shorter than this.
    static constexpr int MinimumMinutes = 15;

    // Creates a meeting called `topic` ("ミーティング" when empty) starting at
    // `start` and lasting `minutes` (at least MinimumMinutes). 200 and 201
    // are success; 401 throws ZoomError::notSignedIn, any other status
    // ZoomError::http. Token errors, NetworkError, JsonError (a reply
    // without "id" or "join_url", or with a join link that is not a web
    // address) and Cancelled go to the caller.
    static QCoro::Task<ZoomMeeting> createMeeting(QPointer<ZoomAuth> auth, QString topic, QDateTime start,
                                                  int minutes, CancelFlag cancel = {});

    // The request body: "topic", "type" 2, "start_time" as local wall-clock
    // time without a zone ("2026-12-09T09:05:00"), "timezone" (the system's
    // zone under the name Zoom lists for it, ZoomTimeZones; "UTC" with the
    // time in UTC when Zoom lists it under none) and "duration".
    static QJsonObject requestBody(const QString& topic, const QDateTime& start, int minutes);
    // The meeting of a 200/201 reply; other keys are ignored.
    static ZoomMeeting decodeMeeting(const QByteArray& body);
};

} // namespace tessaly
