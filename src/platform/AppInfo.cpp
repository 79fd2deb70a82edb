#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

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
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1024 * 1024));
    return doc.isObject() ? doc.object() : QJsonObject();
}
} // namespace

QJsonObject all()
{
    if (override_())
        return *override_();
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

void setForTesting(const QJsonObject& values)
{
    override_() = values;
}

} // namespace tessaly::AppInfo
