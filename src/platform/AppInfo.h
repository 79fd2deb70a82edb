#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessaly {

// The application's configuration keys (OAuth client ids), read from
// Info.json beside the executable. Tests replace them with setForTesting().
namespace AppInfo {
std::optional<QString> string(const QString& key);
QJsonObject all();
void setForTesting(const QJsonObject& values);
} // namespace AppInfo

} // namespace tessaly
