#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// Unpacks a release's zip archive with the system's unzip, refusing what
// could land outside the target folder: the entries are listed first and an
// archive with an absolute path, a ".." step, a backslash, a control
// character, a symbolic link or an entry of another kind is not unpacked at
// all; after unpacking every path under the folder is checked again.
// Blocking; run it off the GUI thread.
namespace ArchiveUnpacker {

// The archive's entry names, each checked; empty when the listing fails or
// any entry is unsafe.
std::optional<QStringList> safeEntries(const QString& zipPath);
// The same from unzip's two listings of an archive: the names one per line
// ("-Z1") and the long listing ("-Zl").
std::optional<QStringList> safeEntries(const QByteArray& names, const QByteArray& details);
// False when the archive is unsafe, unzip fails, or the unpacked tree holds
// anything other than plain folders and files inside `folder`.
bool unpack(const QString& zipPath, const QString& folder);

} // namespace ArchiveUnpacker

} // namespace tessaly
