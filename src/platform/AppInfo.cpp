/*
 * Serves the values of Info.json as typed lookups. The named getters pass their key to string() or
 * integer(), which read from all() and turn a missing or wrongly typed value into nullopt. all()
 * prefers the set given to setForTesting() and otherwise uses the file's values.
 */
#include "platform/AppInfo.h"

#include "core/JsonBudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly::AppInfo {

namespace {
std::optional<QJsonObject>& override_()
{
    static std::optional<QJsonObject> values;
    return values;
}

QJsonObject load()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 1 MiB is read, whatever the size of the file.
    return decode(file.read(1024 * 1024));
}
} // namespace

QJsonObject decode(const QByteArray& text)
{
    const QJsonDocument doc = json::document(text);
    return doc.isObject() ? doc.object() : QJsonObject();
}

QJsonObject all()
{
    if (override_())
        return *override_();
    // Read on the first call that finds no override, then kept for the life of the process: later
    // changes to the file are not seen.
    static const QJsonObject values = load();
    return values;
}

std::optional<QString> string(const QString& key)
{
    const QJsonValue v = all().value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> integer(const QString& key)
{
    const QJsonValue v = all().value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Doubles hold every whole number up to 2^53 exactly; beyond that a
    // number in the file may already have been rounded.
    constexpr double limit = 9007199254740992.0;
    // 12.0 passes and gives 12, while 12.5 fails the trunc() test. The bounds also keep the cast
    // below within qint64's range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > limit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

void setForTesting(const QJsonObject& values)
{
    // An empty object counts as an override too: each key is then missing, and the file is not
    // consulted.
    override_() = values;
}

std::optional<QString> identifier()
{
    return string(u"CFBundleIdentifier"_s);
}

std::optional<QString> displayName()
{
    return string(u"CFBundleDisplayName"_s);
}

std::optional<QString> shortVersion()
{
    return string(u"CFBundleShortVersionString"_s);
}

std::optional<qint64> build()
{
    return integer(u"CFBundleVersion"_s);
}

QString versionText()
{
    const std::optional<qint64> number = build();
    return shortVersion().value_or(u"?"_s) + u"（"_s + (number ? QString::number(*number) : u"?"_s) + u"）"_s;
}

} // namespace tessaly::AppInfo
