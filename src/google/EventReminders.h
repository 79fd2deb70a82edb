#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tessaly {

// An event's reminder setting: either the calendar's default reminders, or
// its own list of overrides (on-screen pop-ups, e-mails...).
struct EventReminders {
    struct Override {
        QString method; // "popup" for an on-screen reminder; other methods keep the API's word
        int minutes = 0; // minutes before the start
        bool operator==(const Override&) const = default;
    };

    bool useDefault = true;
    QList<Override> overrides;

    bool operator==(const EventReminders&) const = default;

    // The lead times the reminder picker offers, in minutes.
    static constexpr std::array<int, 8> choices{0, 5, 10, 15, 30, 60, 120, 1440};

    // The request body that restores exactly this setting.
    QJsonObject body() const;

    // The pop-up minutes, sorted ascending (duplicates kept); absent while the
    // calendar's defaults apply.
    std::optional<QList<int>> minutes() const;

    // The request body for a choice of pop-up minutes (absent: the calendar's
    // defaults). Reminders of other methods (e-mail) are kept as they are.
    QJsonObject body(const std::optional<QList<int>>& minutes) const;

    // Japanese lead-time text: "予定の時刻", "10分前", "1時間30分前", "1日前"...
    static QString label(int minutes);
};

} // namespace tessaly
