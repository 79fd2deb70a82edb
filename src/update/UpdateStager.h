#pragma once

#include "update/MorvikRelease.h"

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

} // namespace UpdateStager

} // namespace tessaly
