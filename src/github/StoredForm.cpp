#include "github/StoredForm.h"

#include <cmath>

namespace tessaly::StoredForm {

namespace {
const QDateTime& referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}
} // namespace

double seconds(const QDateTime& instant)
{
    return static_cast<double>(referenceDate().msecsTo(instant)) / 1000.0;
}

QDateTime instant(const JsonObject& object, QLatin1StringView key)
{
    const double value = object.number(key);
    // About ±8000 years around the reference: a QDateTime holds them all,
    // and anything beyond is no date GitHub gave.
    constexpr double limit = 8000.0 * 366 * 86400;
    if (!std::isfinite(value) || std::abs(value) > limit)
        throw JsonError(object.pathOf(key), QStringLiteral("instant out of range"));
    const QDateTime result = referenceDate().addMSecs(static_cast<qint64>(std::llround(value * 1000.0)));
    if (!result.isValid() || result.date().year() < 1 || result.date().year() > 9999)
        throw JsonError(object.pathOf(key), QStringLiteral("instant out of range"));
    return result;
}

std::optional<QDateTime> optInstant(const JsonObject& object, QLatin1StringView key)
{
    if (!object.has(key))
        return std::nullopt;
    return instant(object, key);
}

std::optional<QStringList> optStrings(const JsonObject& object, QLatin1StringView key)
{
    const auto array = object.optArray(key);
    if (!array)
        return std::nullopt;
    QStringList out;
    out.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        const QJsonValue value = array->at(i);
        // The path is only spelled out for the error: the cache file has
        // tens of thousands of these.
        out.append(value.isString() ? value.toString()
                                    : json::toString(value, object.pathOf(key) + QStringLiteral("[%1]").arg(i)));
    }
    return out;
}

QJsonArray strings(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QString repoName(const QString& repo)
{
    // Found in place: every due item's label asks, many times a week step.
    qsizetype end = repo.size();
    while (end > 0 && repo[end - 1] == QLatin1Char('/'))
        --end;
    if (end == 0)
        return repo;
    const qsizetype start = repo.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    if (start == 0 && end == repo.size())
        return repo;
    return repo.mid(start, end - start);
}

} // namespace tessaly::StoredForm
