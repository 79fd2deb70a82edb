#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariantMap>

namespace tessaly {

// One local notification waiting for its time: what it shows and when. The
// time is a wall-clock day and time of the user's time zone, looked at again
// whenever the schedule checks, so a change of zone moves it as a calendar
// alarm would.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    // "meeting", "event", or empty for none.
    QString category;
    // "url", "title", "start", "end" for meeting reminders; else empty.
    QVariantMap userInfo;
    bool sound = true;
    QDate fireDate;
    QTime fireTime;
    // Until when a request missed while nothing could show it (the machine
    // slept, no one was running) is still worth showing late: the end of a
    // reminder's event, the end of a digest's day. Invalid: no limit.
    QDateTime lateUntil;

    // The instant the request is due in the current time zone.
    QDateTime fireAt() const { return QDateTime(fireDate, fireTime); }

    bool operator==(const NotificationRequest&) const = default;
};

// Earlier fire time first (for stable sorts of requests).
inline bool byFireTime(const NotificationRequest& a, const NotificationRequest& b)
{
    return a.fireAt() < b.fireAt();
}

// What the user did with a delivered notification: the action identifier
// ("join", or `defaultAction` for a click on the notification itself) and the
// request's user info.
struct NotificationResponse {
    static inline const QString defaultAction = QStringLiteral("default");

    QString actionIdentifier;
    QString requestIdentifier;
    QVariantMap userInfo;
};

} // namespace tessaly
