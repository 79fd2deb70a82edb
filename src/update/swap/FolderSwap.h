#pragma once

#include "update/swap/SwapOutcome.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tessaly {

// Puts a staged application folder in place of the installed one in a
// single step: the two folders trade places with one exchange rename, so
// that at every moment an application stands at the installed path (the old
// one until the exchange, the new one after it). The old folder, now inside
// the stage folder, goes with it.
//
// Everything that changes the installed folder or the stage folders beside
// it runs under one lock, an flock on a hidden file beside the installed
// folder, so two swaps (or a swap and a staging) never interleave.
//
// Core only: the small program "tessaly-swap" beside the executable runs it
// for the install script after the application has ended.
//
// For tests that kill a swap at a chosen step, the environment variable
// TESSALY_SWAP_STOP_AT may name one ("locked", "exchanged", "removing"):
// the process then stops itself (SIGSTOP) at that point.
namespace FolderSwap {

// What the Info.json of an application folder says about it.
struct Identity {
    QString identifier;
    std::optional<qint64> build;
    // "CFBundleShortVersionString" when it is text.
    QString version = {};
};

// The identifier and build of the folder's Info.json (a plain file, not a
// link, of at most 1 MiB, holding a JSON object with a text
// "CFBundleIdentifier"); empty otherwise. "CFBundleVersion" counts only as a
// whole number of at most 2^53 in size, or as decimal text.
std::optional<Identity> identityOf(const QString& folder);
// The same from the text of an Info.json.
std::optional<Identity> identityOfText(const QByteArray& bytes);
std::optional<qint64> buildOf(const QJsonValue& value);

// Whether `folder` has the shape of an installed application called
// `name`: a real folder (no link) of that name, holding an Info.json whose
// identifier is `identifier` (any identifier when empty).
bool hasInstalledShape(const QString& folder, const QString& name, const QString& identifier = {});

// The lock file beside the installed folder.
QString lockPath(const QString& installed);

// Holds the lock of an installed folder while it lives; waits for it, or
// with `wait` false gives up at once when another process holds it.
class Lock {
public:
    explicit Lock(const QString& installed, bool wait = true);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return m_fd >= 0; }
    // Why the lock is not held (errno); 0 when it is.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// Why the lock file of `installed` could not be opened with `error`: what
// stands there (a link, a folder, another user's file).
SwapFailure lockFailure(const QString& installed, int error);

// Removes a file, link or folder tree without following links, making each
// folder writable and searchable by its owner before emptying it. Trees more
// than 512 folders deep are left (partly) in place. True when nothing stands
// at `path` afterwards.
bool removeTree(const QString& path);

enum class Outcome { Swapped, Refused, Failed };
struct Result {
    Outcome outcome = Outcome::Failed;
    // Why not, for the log.
    QString reason;
    // What the user is told at the next start: set whenever the new version
    // stays out for a reason other than the installed one being as new
    // already (a second run of the same swap).
    std::optional<SwapFailure> failure = {};
};

// Swaps `fresh` (the new folder inside `stage`, which lies beside
// `installed`) into the place of `installed`, then removes `stage` with the
// old folder inside. Refuses unless both folders have the installed shape of
// `name` with the same identifier and the new build is greater than the
// installed one. A backup "<installed>.morvik-old" left by an earlier kind
// of swap is removed too.
Result swap(const QString& installed, const QString& fresh, const QString& stage, const QString& name);

} // namespace FolderSwap

} // namespace tessaly
