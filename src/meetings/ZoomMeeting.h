#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// A created Zoom meeting.
struct ZoomMeeting {
    qint64 id = 0;
    QString join_url;
    std::optional<QString> password;

    // The lines put into an event's notes: heading(), the join URL, the
    // meeting ID line and, with a pass code, its line.
    QString text() const;
    // The first line of text(): "Zoom ミーティングに参加".
    static QString heading();
    // The meeting number grouped for reading: "123 4567 8901" for eleven
    // digits, "123 456 789" otherwise; fewer than seven digits unchanged.
    static QString spaced(qint64 number);

    bool operator==(const ZoomMeeting&) const = default;
};

} // namespace tessaly
