#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace tessaly {

// Day arithmetic in the user's time zone, as the pickers need it. Results are
// local times. A wall-clock time that a daylight-saving change skips moves to
// the first time that exists after the gap; a time that occurs twice takes
// its first occurrence.
class LocalCalendar {
public:
    LocalCalendar() = delete;

    // The instant at which `day` shows `time`; none for an invalid day or time.
    static std::optional<QDateTime> at(const QDate& day, const QTime& time);

    // The first instant of the local day that holds `moment`.
    static QDateTime startOfDay(const QDateTime& moment);

    // `moment` moved by `days` calendar days, keeping its wall-clock time.
    static std::optional<QDateTime> addDays(const QDateTime& moment, int days);

    // Calendar days from the day of `from` to the day of `to` (negative when
    // `to` lies on an earlier day).
    static int daysBetween(const QDateTime& from, const QDateTime& to);

    static bool isSameDay(const QDateTime& a, const QDateTime& b);

    // The local calendar day of `moment`.
    static QDate day(const QDateTime& moment);
};

} // namespace tessaly
