#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessaly {

// The running operating system as one line of text for reports: "Linux "
// followed by the distribution's pretty name from os-release
// ("Linux Debian GNU/Linux 12 (bookworm)"), or "Linux" alone when no
// os-release file gives one.
namespace SystemVersion {
// Reads /etc/os-release, then /usr/lib/os-release (the first that exists).
QString text();
// The same from the given files, in order (for tests).
QString text(const QStringList& osReleasePaths);
// PRETTY_NAME of os-release text: quotes and backslash escapes removed,
// white space folded to single spaces, other control characters dropped,
// at most 200 characters. Empty when absent.
QString prettyName(const QByteArray& osRelease);
} // namespace SystemVersion

} // namespace tessaly
