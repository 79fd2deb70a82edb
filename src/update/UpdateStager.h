#pragma once

#include "update/MorvikRelease.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tessaly {

// Checks a downloaded release archive against its signed record and unpacks
// it into a hidden stage folder beside the installed application folder.
// Blocking (hashing and unpacking): run it off the GUI thread.
namespace UpdateStager {

struct Input {
    QString archive;            // the downloaded zip
    MorvikRelease release;
    QString application;        // the running application folder
    QString identifier;         // the running application's identifier
    std::optional<qint64> currentBuild;
    QString executableName;     // the executable inside the folder ("tessaly")
};

struct Result {
    std::optional<QString> staged;   // the new application folder
    QString message;                 // otherwise, the sentence for the user
};

// The stage folder of a release: ".morvik-update-<app>-<build>" beside the
// application folder.
QString stageFolder(const QString& application, const MorvikRelease& release);

// The SHA-256 of a file as 64 lower-case hex digits, read in pieces;
// empty when the file cannot be read.
std::optional<QString> sha256Hex(const QString& path, qint64* size = nullptr);

Result stage(const Input& input);

// The values of a staged Info.json's text: its object, empty when the text
// is larger than a mebibyte or no JSON object.
std::optional<QJsonObject> decodeInfo(const QByteArray& text);
// The build number of an Info.json's "CFBundleVersion": a whole number, or
// a decimal text; empty for anything else.
std::optional<qint64> buildOf(const QJsonValue& value);

} // namespace UpdateStager

} // namespace tessaly
