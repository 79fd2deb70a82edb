#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessaly {

// Internet date-times as web APIs send them: "2025-03-07T09:15:00Z",
// optionally with a fraction of a second, and "Z" or a "+09:00" offset.
// Anything else (no zone, no seconds, a blank instead of "T") is refused
// rather than guessed at, since a time without a zone would be read as
// local time.
namespace IsoDate {

std::optional<QDateTime> parse(QStringView text);
// UTC, whole seconds, "Z": "2025-03-01T08:15:00Z". Empty for an invalid instant.
QString format(const QDateTime& instant);

// Strict JSON fields: a required date-time that is missing, null, not a
// string or not a date-time throws JsonError; an optional one is empty
// when missing or null.
QDateTime read(const JsonObject& object, QLatin1StringView key);
std::optional<QDateTime> readOptional(const JsonObject& object, QLatin1StringView key);

} // namespace IsoDate

} // namespace tessaly
