#pragma once

#include <QString>

namespace tessaly {

// Texts that come from outside (the feed's release name, version and notes,
// a version read from an unpacked Info.json) as the windows show them:
// control characters (C0, DEL, C1) removed but for line breaks (a tab
// becomes a space, CR LF and CR a line feed), and each text isolated
// (U+2068 … U+2069), so that a bidirectional control in it (an override,
// U+202E) cannot reorder what stands around it: its stray closing isolates
// are dropped and its open ones closed before the isolate ends.
namespace ReleaseText {

// A one-line text (a name, a version): line breaks become spaces.
QString line(const QString& text);
// A text of several lines (release notes): each line isolated on its own.
QString lines(const QString& text);

} // namespace ReleaseText

} // namespace tessaly
