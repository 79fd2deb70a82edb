/*
 * Date arithmetic on start/end pairs that returns new values and keeps no state. Lengths are added
 * in UTC, so a clock change leaves them intact, while days and times of day go through
 * LocalCalendar; where that yields nothing, the old value stands in.
 */
#include "week/WhenRules.h"

#include "week/LocalCalendar.h"

namespace tessaly {

namespace {

constexpr qint64 quarterHour = 15 * 60;

// `time`'s hour and minute on the day of `day` (seconds dropped).
std::optional<QDateTime> sameTimeOn(const QDateTime& time, const QDateTime& day)
{
    const QTime clock = time.toLocalTime().time();
    return LocalCalendar::at(LocalCalendar::day(day), QTime(clock.hour(), clock.minute()));
}

} // namespace

WhenRules::Span WhenRules::setStartDay(const Span& span, bool isAllDay, const QDateTime& day)
{
    // Without such a time on that day the start stays, and moveStart() then shifts by zero.
    const QDateTime newStart = isAllDay ? LocalCalendar::startOfDay(day)
                                        : sameTimeOn(span.start, day).value_or(span.start);
    return moveStart(span, isAllDay, newStart);
}

WhenRules::Span WhenRules::moveStart(const Span& span, bool isAllDay, const QDateTime& newStart)
{
    if (!isAllDay) {
        // 9:00 to 10:30 moved to 11:00 shifts by 7200 seconds and ends at 12:30.
        const qint64 shift = span.start.secsTo(newStart);
        return {newStart.toLocalTime(), span.end.toUTC().addSecs(shift).toLocalTime()};
    }
    // The 3rd to the 5th moved to the 10th shifts by 7 days and ends on the 12th.
    const int days = LocalCalendar::daysBetween(span.start, newStart);
    return {newStart.toLocalTime(), LocalCalendar::addDays(span.end, days).value_or(span.end)};
}

QDateTime WhenRules::timedEndDay(const Span& span, const QDateTime& day)
{
    const QDateTime candidate = sameTimeOn(span.end, day).value_or(span.end);
    // With 22:00 on the 5th to 1:00 on the 6th, picking the 5th gives 1:00 that day, before the
    // start, so the end becomes 22:15.
    const QDateTime floor = span.start.toUTC().addSecs(quarterHour).toLocalTime();
    return floor >= candidate ? floor : candidate.toLocalTime();
}

QDateTime WhenRules::allDayEndDay(const Span& span, const QDateTime& day)
{
    // The start may still carry a time of day from the timed form, so its day's beginning is
    // compared.
    const QDateTime startDay = LocalCalendar::startOfDay(span.start);
    return startDay > day ? startDay : day.toLocalTime();
}

QList<QDateTime> WhenRules::times(const QDateTime& day)
{
    const QDateTime midnight = LocalCalendar::startOfDay(day).toUTC();
    QList<QDateTime> result;
    result.reserve(96);
    for (int k = 0; k < 96; ++k)
        result.append(midnight.addSecs(k * quarterHour).toLocalTime());
    return result;
}

QList<QDateTime> WhenRules::endChoices(const QDateTime& start)
{
    const QDateTime from = start.toUTC();
    QList<QDateTime> result;
    result.reserve(96);
    // Counting from 1 leaves out the start itself: 9:10 offers 9:25 first.
    for (int k = 1; k <= 96; ++k)
        result.append(from.addSecs(k * quarterHour).toLocalTime());
    return result;
}

std::optional<QString> WhenRules::duration(const QDateTime& start, const QDateTime& end)
{
    // Spare seconds are dropped, so 59 seconds count as 0 and give none, as does an end before the
    // start.
    const qint64 minutes = start.secsTo(end) / 60;
    if (minutes < 1 || minutes >= 1440)
        return std::nullopt;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    QString text = QString::number(hours) + QStringLiteral("時間");
    if (rest != 0)
        text += QString::number(rest) + QStringLiteral("分");
    return text;
}

} // namespace tessaly
