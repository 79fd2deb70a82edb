#pragma once

#include "update/MorvikRelease.h"

#include <QString>

#include <optional>

namespace tessaly {

// Checks a downloaded release archive against its signed record and unpacks
// it into a fresh, private stage folder beside the installed application
// folder. Blocking (hashing and unpacking): run it off the GUI thread.
namespace UpdateStager {

struct Input {
    QString archive;            // the downloaded zip
    MorvikRelease release;
    QString application;        // the running application folder
    QString identifier;         // the running application's identifier
    std::optional<qint64> currentBuild;
    QString executableName;     // the executable inside the folder ("tessaly")
    QString name;               // the installed folder's name ("tessaly")
    // The application runs from a build tree: it is staged (never swapped)
    // whatever its folder looks like.
    bool development = false;
};

struct Result {
    std::optional<QString> staged;   // the new application folder
    QString message;                 // otherwise, the sentence for the user
};

// The prefix of the stage folders of a release's application beside the
// application folder: ".morvik-update-<app>-". Each staging makes a new one,
// ".morvik-update-<app>-<build>-XXXXXX", and removes those of earlier ones.
QString stagePrefix(const QString& application, const MorvikRelease& release);

// The SHA-256 of a file as 64 lower-case hex digits, read in pieces;
// empty when the file cannot be read.
std::optional<QString> sha256Hex(const QString& path, qint64* size = nullptr);

// Why `folder` is never swapped: it is not an installed application named
// `name`.
QString notInstalledMessage(const QString& folder, const QString& name);

Result stage(const Input& input);

} // namespace UpdateStager

} // namespace tessaly
