/*
 * Converts between text with an explicit zone and UTC instants, and reads such text out of strict
 * JSON objects. parse() takes the fixed-width date and time by position, then moves a cursor over
 * the optional fraction and the zone, and gives nothing unless the text ends there. read() fetches
 * the string through JsonObject and turns a refused parse into a JsonError that names the field;
 * readOptional() asks has() first and otherwise relies on read().
 */
#include "core/IsoDate.h"

namespace tessaly::IsoDate {

namespace {

// Reads `count` ASCII digits at `at`; -1 when they are not all digits.
int number(QStringView text, qsizetype at, qsizetype count)
{
    // A field running past the end fails like a non-digit, so parse() can probe fixed positions in
    // short or empty text without checking its length.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at].unicode() == c;
}

} // namespace

std::optional<QDateTime> parse(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss
    const int year = number(text, 0, 4), month = number(text, 5, 2), day = number(text, 8, 2);
    const int hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !charAt(text, 4, u'-')
        || !charAt(text, 7, u'-') || !charAt(text, 10, u'T') || !charAt(text, 13, u':') || !charAt(text, 16, u':'))
        return std::nullopt;
    qsizetype at = 19;
    int millis = 0;
    if (charAt(text, at, u'.')) {
        qsizetype digits = 0;
        // Stops at the first non-digit or at the end of the text, where number() gives -1.
        while (number(text, at + 1 + digits, 1) >= 0)
            ++digits;
        if (digits == 0 || digits > 9)
            return std::nullopt;
        // Milliseconds come from the first three digits, padded with zeros and cut without
        // rounding: ".5" gives 500 and ".123987" gives 123.
        for (qsizetype i = 0; i < 3; ++i)
            millis = millis * 10 + (i < digits ? number(text, at + 1 + i, 1) : 0);
        at += 1 + digits;
    }
    int offset = 0;
    if (charAt(text, at, u'Z')) {
        at += 1;
    } else if ((charAt(text, at, u'+') || charAt(text, at, u'-')) && charAt(text, at + 3, u':')) {
        const int h = number(text, at + 1, 2), m = number(text, at + 4, 2);
        if (h < 0 || m < 0 || h > 23 || m > 59)
            return std::nullopt;
        // Seconds east of UTC: "+09:00" gives 32400, so 09:15 there becomes 00:15 UTC; "-03:30"
        // gives -12600.
        offset = (h * 60 + m) * 60 * (text[at] == u'-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    // The digits alone don't make a date: 30 February, hour 24 and second 60 are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime result = QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QString format(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QDateTime read(const JsonObject& object, QLatin1StringView key)
{
    const QString text = object.string(key);
    const auto instant = parse(text);
    if (!instant)
        throw JsonError(object.pathOf(key), QStringLiteral("expected an ISO 8601 date-time"));
    return *instant;
}

std::optional<QDateTime> readOptional(const JsonObject& object, QLatin1StringView key)
{
    if (!object.has(key))
        return std::nullopt;
    return read(object, key);
}

} // namespace tessaly::IsoDate
