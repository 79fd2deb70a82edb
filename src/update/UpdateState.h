#pragma once

#include "update/MorvikRelease.h"

#include <QString>

namespace tessaly {

// Where the updater stands: no check yet, checking, up to date, a newer
// release known, its archive coming in (with the fraction done), staged and
// ready to install, or failed with the sentence shown to the user. The
// download covers the check and unpacking of the archive that follow it.
struct UpdateState {
    enum class Kind { Idle, Checking, UpToDate, Available, Downloading, Ready, Failed };
    Kind kind = Kind::Idle;
    MorvikRelease release;   // Available, Downloading, Ready
    double progress = 0;     // Downloading
    QString message;         // Failed
    // Downloading: the archive is all here and being checked and unpacked.
    bool isUnpacking = false;

    static UpdateState idle() { return {}; }
    static UpdateState checking() { return {Kind::Checking, {}, 0, {}}; }
    static UpdateState upToDate() { return {Kind::UpToDate, {}, 0, {}}; }
    static UpdateState available(MorvikRelease r) { return {Kind::Available, std::move(r), 0, {}}; }
    static UpdateState downloading(MorvikRelease r, double p) { return {Kind::Downloading, std::move(r), p, {}}; }
    static UpdateState unpacking(MorvikRelease r) { return {Kind::Downloading, std::move(r), 1, {}, true}; }
    static UpdateState ready(MorvikRelease r) { return {Kind::Ready, std::move(r), 0, {}}; }
    static UpdateState failed(QString m) { return {Kind::Failed, {}, 0, std::move(m)}; }

    bool operator==(const UpdateState&) const = default;

    // The case name with its payload, for the log: "available(build 12)".
    QString text() const;
};

} // namespace tessaly
