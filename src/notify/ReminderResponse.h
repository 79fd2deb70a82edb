#pragma once

#include "notify/NotificationRequest.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessaly {

// What a click on a shown notification does, the same in the application and
// in the reminder agent: "join" on a meeting reminder opens the meeting
// (http or https only) and hands it to Nurrel when its start and end are
// known; anything else (a click on the notification, "開く", "join" without
// a usable URL) calls `activate`, which brings Tessaly to the front.
class ReminderResponse {
public:
    ReminderResponse() = delete;

    // How the meeting goes to Nurrel; MeetingJoin::openNurrel when empty.
    using HandOff = std::function<void(const QString& title, const QDateTime& start, const QDateTime& end)>;

    // The meeting a notification's user info names: its web address (http
    // or https with a host; none otherwise), its title ("会議" when it has
    // none) and its start and end (seconds since 1970, within reach).
    struct Meeting {
        std::optional<QUrl> url;
        QString title;
        std::optional<QDateTime> start;
        std::optional<QDateTime> end;
    };
    static Meeting meetingOf(const QVariantMap& userInfo);

    static void handle(const NotificationResponse& response, const std::function<void()>& activate,
                       const HandOff& handOff = {});
};

} // namespace tessaly
