#include "week/LocalCalendar.h"

#include <QList>

#include <algorithm>

namespace tessaly {

namespace {

// The wall-clock reading of an instant, as if it were a UTC time, so that
// readings compare and subtract like instants.
QDateTime wall(const QDateTime& instant)
{
    const QDateTime local = instant.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

} // namespace

std::optional<QDateTime> LocalCalendar::at(const QDate& day, const QTime& time)
{
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime wanted(day, time, Qt::UTC);

    // The offsets in force around that day; an instant is a reading of the
    // wanted wall time when the offset at it is the one used to reach it.
    QList<int> offsets;
    for (int d : {-1, 0, 1}) {
        const QDateTime probe = QDateTime(day.addDays(d), time, Qt::UTC);
        for (const QDateTime& p : {probe, probe.addSecs(-14 * 3600), probe.addSecs(14 * 3600)}) {
            const int offset = p.toLocalTime().offsetFromUtc();
            if (!offsets.contains(offset))
                offsets.append(offset);
        }
    }

    std::optional<QDateTime> first;
    for (int offset : offsets) {
        const QDateTime instant = wanted.addSecs(-offset);
        if (wall(instant) == wanted && (!first || instant < *first))
            first = instant;
    }
    if (first)
        return first->toLocalTime();

    // Skipped by a change of offset: the first instant whose reading lies
    // after the wanted one is where the gap ends.
    const auto [lowOffset, highOffset] = std::minmax_element(offsets.cbegin(), offsets.cend());
    qint64 low = wanted.addSecs(-*highOffset).toSecsSinceEpoch();
    qint64 high = wanted.addSecs(-*lowOffset).toSecsSinceEpoch();
    const auto after = [&](qint64 s) { return wall(QDateTime::fromSecsSinceEpoch(s, Qt::UTC)) > wanted; };
    if (!after(high))
        return std::nullopt;
    while (high - low > 1) {
        const qint64 mid = low + (high - low) / 2;
        if (after(mid))
            high = mid;
        else
            low = mid;
    }
    return QDateTime::fromSecsSinceEpoch(high, Qt::UTC).toLocalTime();
}

QDateTime LocalCalendar::startOfDay(const QDateTime& moment)
{
    return day(moment).startOfDay();
}

std::optional<QDateTime> LocalCalendar::addDays(const QDateTime& moment, int days)
{
    const QDateTime local = moment.toLocalTime();
    return at(local.date().addDays(days), local.time());
}

int LocalCalendar::daysBetween(const QDateTime& from, const QDateTime& to)
{
    return int(day(from).daysTo(day(to)));
}

bool LocalCalendar::isSameDay(const QDateTime& a, const QDateTime& b)
{
    return day(a) == day(b);
}

QDate LocalCalendar::day(const QDateTime& moment)
{
    return moment.toLocalTime().date();
}

} // namespace tessaly
