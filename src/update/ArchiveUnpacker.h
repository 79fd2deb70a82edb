#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// Unpacks a release's zip archive with the system's unzip, refusing what
// could land outside the target folder: the entries are listed first and an
// archive with an absolute path, a ".." step, a backslash, a control
// character, more than 64 nested folders, a symbolic link, an entry of
// another kind or a name twice is not
// unpacked at all, nor one whose listed sizes add up to more than 2 GiB or to
// more than the disk has free. The folders are then made here and each file
// comes through a pipe from unzip, counted: an entry that brings more bytes
// than it lists, or fewer, or that unzip finds corrupt, stops the unpacking
// (the sizes an archive lists are not trusted). After unpacking every path
// under the folder is checked again. Blocking; run it off the GUI thread.
namespace ArchiveUnpacker {

// The archive's entry names, each checked; empty when the listing fails or
// any entry is unsafe.
std::optional<QStringList> safeEntries(const QString& zipPath);
// The same from unzip's two listings of an archive: the names one per line
// ("-Z1") and the long listing ("-Zl").
std::optional<QStringList> safeEntries(const QByteArray& names, const QByteArray& details);
enum class Unpacked { Done, Refused, NoRoom, NoFileRoom };
// Unpacks into `folder` (which should be new and empty). Refused when the
// archive is unsafe, unzip fails, or the unpacked tree holds anything other
// than plain folders and files inside `folder`; NoRoom when the disk lacks
// the space, before unpacking or while unpacking (a write or a folder that
// fails for want of space or of the user's quota); NoFileRoom when it runs
// out of room for new files (inodes) while unpacking. What was unpacked
// stays for the caller to remove.
Unpacked unpack(const QString& zipPath, const QString& folder);

} // namespace ArchiveUnpacker

} // namespace tessaly
