/*
 * Stateless arithmetic on moments for a list of times: distances are compared in milliseconds
 * without their sign, and a row's length is worked out in seconds, then worded in Japanese hours
 * and minutes.
 */
#include "week/TimeChoices.h"

#include <cstdlib>

namespace tessaly {

QDateTime TimeChoices::nearest(const QList<QDateTime>& choices, const QDateTime& time)
{
    if (choices.isEmpty())
        return time;
    QDateTime kept = choices.first();
    qint64 keptDistance = std::llabs(time.msecsTo(kept));
    for (const QDateTime& choice : choices) {
        const qint64 distance = std::llabs(time.msecsTo(choice));
        if (distance < keptDistance) {
            kept = choice;
            keptDistance = distance;
        }
    }
    return kept;
}

bool TimeChoices::isCurrent(const QDateTime& choice, const QDateTime& time)
{
    return std::llabs(choice.msecsTo(time)) < 60 * 1000;
}

std::optional<QString> TimeChoices::rowLength(const QList<QDateTime>& choices, const QDateTime& choice)
{
    // With 9:15 as first choice the base is 9:00, so the 10:30 row stands for 90 minutes. Without
    // choices the offset is 0 and the row gets no length.
    const QDateTime base = choices.isEmpty() ? choice : choices.first().addSecs(-15 * 60);
    const qint64 offset = base.secsTo(choice);
    if (offset <= 0)
        return std::nullopt;
    return length(offset);
}

QString TimeChoices::length(qint64 seconds)
{
    // Leftover seconds are dropped: 5430 gives 90 minutes, shown as 1 hour and 30, while 3600
    // leaves no rest and shows the hour alone.
    const qint64 minutes = seconds / 60;
    if (minutes > 59) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        QString text = QString::number(hours) + QStringLiteral("時間");
        if (rest != 0)
            text += QString::number(rest) + QStringLiteral("分");
        return text;
    }
    return QString::number(minutes) + QStringLiteral("分");
}

} // namespace tessaly
