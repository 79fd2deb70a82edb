#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace tessaly {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults* defaults = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Tessaly");
        return new UserDefaults(folder + QStringLiteral("/settings.json"));
    }();
    return *defaults;
}

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(filePath))
{
    AppPaths::removeLeftovers(m_path);
    reload();
}

void UserDefaults::reload()
{
    m_values = {};
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A damaged file is not fatal: the defaults apply until the next write.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(4 * 1024 * 1024));
    if (doc.isObject())
        m_values = doc.object();
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QJsonValue UserDefaults::value(const QString& key) const
{
    return m_values.value(key);
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined()) {
        remove(key);
        return;
    }
    m_values.insert(key, value);
    save();
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString& key)
{
    m_values.remove(key);
    save();
    Q_EMIT changed(key);
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toInteger();
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

std::optional<QJsonObject> UserDefaults::object(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

void UserDefaults::save()
{
    const QFileInfo info(m_path);
    AppPaths::ensurePrivateFolder(info.absolutePath());
    AppPaths::writeAtomically(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
}

} // namespace tessaly
