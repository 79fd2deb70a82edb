#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace tessaly {

// Helpers for the stored form of the GitHub records in the cache file:
// instants are JSON numbers of seconds (with fraction) since
// 2001-01-01 00:00:00 UTC; an absent optional is left out when writing, and
// a missing key and null both mean absent when reading.
namespace StoredForm {

double seconds(const QDateTime& instant);
// Throws JsonError for a missing, null or non-number value, and for an
// instant outside the years 1 to 9999.
QDateTime instant(const JsonObject& object, QLatin1StringView key);
std::optional<QDateTime> optInstant(const JsonObject& object, QLatin1StringView key);

// An array of strings; throws JsonError when an element is not a string.
std::optional<QStringList> optStrings(const JsonObject& object, QLatin1StringView key);
QJsonArray strings(const QStringList& list);

// `repo` ("owner/name") without its owner: the last piece between slashes;
// `repo` itself when no piece is left.
QString repoName(const QString& repo);

// Adds an optional field to a hash: whether it is set, then its value.
template <typename T>
size_t hashOptional(size_t seed, const std::optional<T>& value)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}

} // namespace StoredForm

} // namespace tessaly
