#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The rules of the when picker, without a widget: how the start and end of an
// event move together when one of them is picked, and which times the time
// chips offer. For an all-day event `end` is the last day the event covers.
class WhenRules {
public:
    WhenRules() = delete;

    struct Span {
        QDateTime start;
        QDateTime end;
        bool operator==(const Span&) const = default;
    };

    // A day picked on the start day chip: a timed event keeps its time of day
    // (and its length), an all-day event starts at the day's start (and keeps
    // its number of days).
    static Span setStartDay(const Span& span, bool isAllDay, const QDateTime& day);

    // A new start: a timed event keeps its length in seconds, an all-day
    // event its number of days.
    static Span moveStart(const Span& span, bool isAllDay, const QDateTime& newStart);

    // A day picked on the end day chip of a timed event: the end's time on
    // that day, but never less than 15 minutes after the start.
    static QDateTime timedEndDay(const Span& span, const QDateTime& day);

    // A day picked on the end day chip of an all-day event: never before the
    // start's day.
    static QDateTime allDayEndDay(const Span& span, const QDateTime& day);

    // The start time choices: the 96 quarter hours from the start of the day
    // that holds `day`.
    static QList<QDateTime> times(const QDateTime& day);

    // The end time choices: 15 minutes to 24 hours after the start, in
    // quarter hours counted from the start itself.
    static QList<QDateTime> endChoices(const QDateTime& start);

    // The length shown beside the end time ("45分", "1時間30分"); none below a
    // minute and from 24 hours on.
    static std::optional<QString> duration(const QDateTime& start, const QDateTime& end);
};

} // namespace tessaly
