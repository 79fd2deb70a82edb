/*
 * Turns a created meeting into the plain text lines for an event's notes, with its number grouped
 * for reading.
 */
#include "meetings/ZoomMeeting.h"

#include <QStringList>

namespace tessaly {

QString ZoomMeeting::text() const
{
    QStringList lines{heading(), join_url,
                      QStringLiteral("ミーティング ID：") + spaced(id)};
    if (password && !password->isEmpty())
        lines.append(QStringLiteral("パスコード：") + *password);
    return lines.join(QLatin1Char('\n'));
}

QString ZoomMeeting::heading()
{
    return QStringLiteral("Zoom ミーティングに参加");
}

QString ZoomMeeting::spaced(qint64 number)
{
    const QString digits = QString::number(number);
    // Six digits or fewer would leave the last group empty and a space at the end.
    if (digits.size() < 7)
        return digits;
    // Ten digits give "123 456 7890": the last group takes whatever remains.
    const int second = digits.size() == 11 ? 4 : 3;
    return digits.left(3) + QLatin1Char(' ') + digits.mid(3, second) + QLatin1Char(' ') + digits.mid(3 + second);
}

} // namespace tessaly
