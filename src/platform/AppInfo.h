#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessaly {

// What the application knows about itself, read from Info.json beside the
// executable (written at configure time): its identifier, display name,
// version and integer build number, and its configuration keys (OAuth client
// ids). Tests replace the whole set with setForTesting().
namespace AppInfo {
// A text value; empty when missing or not text.
std::optional<QString> string(const QString& key);
// A whole number; empty when missing, not a number or not whole.
std::optional<qint64> integer(const QString& key);
QJsonObject all();
// The values of an Info.json's text: its object, empty when it is none.
QJsonObject decode(const QByteArray& text);
void setForTesting(const QJsonObject& values);

// "CFBundleIdentifier": the application identifier ("app.tessaly.Tessaly").
std::optional<QString> identifier();
// "CFBundleDisplayName": the name shown to the user.
std::optional<QString> displayName();
// "CFBundleShortVersionString": the version text ("0.1.0").
std::optional<QString> shortVersion();
// "CFBundleVersion": the build number, a whole number (12).
std::optional<qint64> build();
// The version followed by the build number in full-width brackets,
// "0.1.0（12）"; a "?" stands for either part when it is missing.
QString versionText();
} // namespace AppInfo

} // namespace tessaly
