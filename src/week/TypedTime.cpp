/*
 * Turns typed text into a time of day, and that into a moment. parse() folds full-width characters
 * to ASCII first, so that the later steps need to know one colon and one set of digits; it then
 * limits the digits of the whole text before splitting them into hour and minute. A refusal is an
 * empty optional, which resolve() passes on before it looks for a day.
 */
#include "week/TypedTime.h"

#include "week/LocalCalendar.h"

#include <QStringList>

namespace tessaly {

namespace {

constexpr int maxDigits = 4;

// Full-width digits, colon and space become ASCII; everything else stays.
QString halfWidth(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Full-width digits are contiguous like the ASCII ones, so the offset carries over: ５ is 5
        // past ０ and becomes 5.
        if (u >= u'０' && u <= u'９')
            out.append(QChar(u'0' + (u - u'０')));
        else if (u == u'：')
            out.append(QLatin1Char(':'));
        else if (u == u'\u3000')
            out.append(QLatin1Char(' '));
        else
            out.append(c);
    }
    return out;
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The ASCII digits of a segment, or none when it holds a number character
// that is not one (which would otherwise read as nothing, or as 0).
std::optional<QString> digitsOf(const QString& segment)
{
    QString digits;
    // Goes by whole code points: a number character beyond 16 bits would otherwise arrive as two
    // surrogates and not be recognised as a number.
    for (char32_t c : segment.toUcs4()) {
        if (isAsciiDigit(c))
            digits.append(QChar(char16_t(c)));
        else if (QChar::isNumber(c))
            return std::nullopt;
    }
    return digits;
}

} // namespace

std::optional<QTime> TypedTime::parse(const QString& typed)
{
    const QString text = halfWidth(typed);
    const std::optional<QString> digits = digitsOf(text);
    if (!digits || digits->isEmpty() || digits->size() > maxDigits)
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    if (text.contains(QLatin1Char(':'))) {
        const QStringList segments = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        QList<int> numbers;
        for (const QString& segment : segments) {
            if (segment.trimmed().isEmpty())
                continue;
            const QString d = digitsOf(segment).value_or(QString());
            // A segment between colons without a digit ("10:ab") is not a time.
            if (d.isEmpty())
                return std::nullopt;
            numbers.append(d.toInt());
        }
        // A part left out counts as 0: "7:" leaves one number and reads as 7:00.
        hour = numbers.value(0, 0);
        minute = numbers.value(1, 0);
    } else if (digits->size() <= 2) {
        hour = digits->toInt();
    } else {
        // The last two digits are the minutes: "930" splits into 9 and 30, "1230" into 12 and 30.
        hour = digits->left(digits->size() - 2).toInt();
        minute = digits->right(2).toInt();
    }
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

std::optional<QDateTime> TypedTime::resolve(const QString& typed, const QList<QDateTime>& choices)
{
    if (choices.isEmpty())
        return std::nullopt;
    const std::optional<QTime> time = parse(typed);
    if (!time)
        return std::nullopt;

    const QDateTime first = choices.first();
    QDate day = LocalCalendar::day(first);
    const std::optional<QDateTime> candidate = LocalCalendar::at(day, *time);
    // With 22:15 as first choice, "0:30" falls before it on that day and moves to the next;
    // "22:15" is not earlier and stays.
    if (candidate && *candidate < first)
        day = day.addDays(1);
    return LocalCalendar::at(day, *time);
}

} // namespace tessaly
