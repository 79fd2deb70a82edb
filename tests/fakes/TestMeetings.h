#pragma once

// The meetings service without a network: hands out the meeting it is
// given, or fails as told, and remembers what it was asked for.

#include "meetings/MeetingService.h"
#include "meetings/ZoomError.h"

#include <QList>

#include <optional>

namespace tessaly::test {

class TestMeetings : public MeetingService {
public:
    struct Request {
        QString topic;
        QDateTime start;
        QDateTime end;
    };

    ZoomMeeting next{99988887777, QStringLiteral("https://us02web.zoom.us/j/99988887777?pwd=new"),
                     QStringLiteral("pass1")};
    std::optional<ZoomError> failure;
    QList<Request> requests;
    // Whether Zoom has a client id: the views offer no meeting without one.
    bool configured = true;

    bool isConfigured() const override { return configured; }

    QCoro::Task<ZoomMeeting> createMeeting(QString topic, QDateTime start, QDateTime end) override
    {
        requests.append({topic, start, end});
        if (failure)
            throw *failure;
        co_return next;
    }
};

} // namespace tessaly::test
