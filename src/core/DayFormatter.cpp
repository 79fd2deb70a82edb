/*
 * Converts between instants and ten-character day strings, in local time or UTC depending on the
 * formatter. Parsing checks the shape first, then the calendar, then that the day has a beginning
 * in the zone.
 */
#include "core/DayFormatter.h"

namespace tessaly {

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int digits(QStringView text)
{
    // Does no checking of its own: parse() calls it after hasDayShape(), with at most four digits,
    // so the value cannot overflow.
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}
} // namespace

const DayFormatter& DayFormatter::local()
{
    static const DayFormatter formatter(Qt::LocalTime);
    return formatter;
}

const DayFormatter& DayFormatter::utc()
{
    static const DayFormatter formatter(Qt::UTC);
    return formatter;
}

bool DayFormatter::hasDayShape(QStringView text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isAsciiDigit(text[i]))
            return false;
    }
    return true;
}

QString DayFormatter::format(const QDateTime& instant) const
{
    if (!instant.isValid())
        return {};
    // The zone is applied before the date is taken: 23:30 UTC on 1 January is already 2 January
    // nine hours east.
    const QDate day = (m_timeSpec == Qt::UTC ? instant.toUTC() : instant.toLocalTime()).date();
    // Beyond these years the text would no longer be ten characters that sort in date order.
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return {};
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

std::optional<QDateTime> DayFormatter::parse(QStringView day) const
{
    if (!hasDayShape(day))
        return std::nullopt;
    // "2023-02-30" has the right shape but is refused here as no real date.
    const QDate date(digits(day.sliced(0, 4)), digits(day.sliced(5, 2)), digits(day.sliced(8, 2)));
    if (!date.isValid())
        return std::nullopt;
    // startOfDay() also copes with zones whose clocks skip midnight.
    const QDateTime start = date.startOfDay(m_timeSpec);
    if (!start.isValid())
        return std::nullopt;
    return start;
}

} // namespace tessaly
