#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The list of a time chip's popover: which row is the current time, which
// row the list centres on, and the length a row shows.
class TimeChoices {
public:
    TimeChoices() = delete;

    // The choice closest to `time` (the earlier one on a tie); `time` itself
    // when there are no choices.
    static QDateTime nearest(const QList<QDateTime>& choices, const QDateTime& time);

    // Whether a row stands for `time` (less than a minute apart).
    static bool isCurrent(const QDateTime& choice, const QDateTime& time);

    // The length written on a row: the time from a quarter hour before the
    // first choice to `choice`; none when that is not positive.
    static std::optional<QString> rowLength(const QList<QDateTime>& choices, const QDateTime& choice);

    // A number of seconds as "45分", "2時間", "1時間30分" (no upper cut: "24時間").
    static QString length(qint64 seconds);
};

} // namespace tessaly
