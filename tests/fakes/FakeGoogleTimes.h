#pragma once

// Event times as the fake Google reads and writes them: RFC 3339 instants,
// the "start"/"end" objects of events, and Google's way of writing a
// date-time in a calendar's zone with its offset ("2026-12-14T10:00:00+09:00").
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

namespace tessaly::test::fakegoogle {

using namespace Qt::StringLiterals;

// The server's own time stamp of a change ("updated", "created").
inline QString serverNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// An RFC 3339 instant; Google insists on the offset.
inline std::optional<QDateTime> parseInstant(const QString& text)
{
    static const QRegularExpression offset(u"(Z|[+-]\\d\\d:\\d\\d)$"_s);
    if (!offset.match(text).hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? std::optional(t) : std::nullopt;
}

// The zone an event time names ("timeZone"), or `fallback`.
inline QTimeZone namedZone(const QJsonObject& when, const QTimeZone& fallback)
{
    const QTimeZone zone(when.value("timeZone"_L1).toString().toUtf8());
    return zone.isValid() ? zone : fallback;
}

// The instant of an event's "start" or "end": a dateTime (with its offset,
// or in its "timeZone"), or a date at midnight in the calendar's zone.
inline std::optional<QDateTime> instantOf(const QJsonValue& when, const QTimeZone& calendarZone)
{
    if (!when.isObject())
        return std::nullopt;
    const QJsonObject o = when.toObject();
    if (o.value("dateTime"_L1).isString()) {
        const QString text = o.value("dateTime"_L1).toString();
        if (const auto t = parseInstant(text))
            return t;
        QDateTime local = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!local.isValid())
            return std::nullopt;
        local.setTimeZone(namedZone(o, calendarZone));
        return local;
    }
    if (o.value("date"_L1).isString()) {
        const QDate date = QDate::fromString(o.value("date"_L1).toString(), u"yyyy-MM-dd"_s);
        if (!date.isValid())
            return std::nullopt;
        return QDateTime(date, QTime(0, 0), calendarZone);
    }
    return std::nullopt;
}

// An instant as Google writes it in a zone: "2026-12-14T10:00:00+09:00"
// ("Z" for UTC).
inline QString writtenIn(const QDateTime& instant, const QTimeZone& zone)
{
    if (zone.id() == "UTC" || zone.id() == "Etc/UTC")
        return instant.toUTC().toString(Qt::ISODate);
    return instant.toTimeZone(zone).toString(Qt::ISODate);
}

} // namespace tessaly::test::fakegoogle
