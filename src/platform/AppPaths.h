#pragma once

#include <QByteArray>
#include <QString>

namespace tessaly {

// The application's own folder for data files ($XDG_DATA_HOME/Tessaly) and
// the safe way to write files there.
namespace AppPaths {
// The folder, created 0700 when missing. Empty when it cannot be created.
QString supportFolder();
// `folder` created with any parents, the last one 0700; false on failure.
// Once it is there, the hook below is told of it.
bool ensurePrivateFolder(const QString& folder);
// Told of each folder ensurePrivateFolder() has in place, in the thread that
// asked, before anything is written there: the data folder's lock
// (DataFolderLock) takes itself again in a folder made anew. None at first.
using FolderHook = void (*)(const QString& folder);
void setFolderHook(FolderHook hook);
// How long a write must last: across a power failure (the file and the
// rename synced to the disk), or only across the end of the program (a note
// that is of use only until the next start, written often).
enum class Lasting { PowerFailure, ProgramEnd };
// Replaces `path` with `bytes` atomically; the file is 0600. A symbolic link
// at `path` is replaced by the file, never written through. False on failure.
bool writeAtomically(const QString& path, const QByteArray& bytes, Lasting lasting = Lasting::PowerFailure);
// What `readOwnFile` found.
enum class OwnFile { Read, Missing, Refused };
// Reads `path` when it is a regular file of this user that no one else may
// write (no symbolic link, no file of another user, not writable by its
// group or by others): at most `maxBytes` + 1 bytes into `bytes`, so that
// the caller tells an oversized file from a full one. A refusal says why in
// `problem`.
OwnFile readOwnFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* problem = nullptr);
// Removes what writes of `path` that never ended (the program was killed
// between writing and renaming) left beside it; writes still running in
// another process are left alone. Owners of a file call it when they start.
void removeLeftovers(const QString& path);
} // namespace AppPaths

} // namespace tessaly
