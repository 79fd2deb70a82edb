#pragma once

#include <QString>

namespace tessaly {

// Texts that come from outside (the feed's release name, version and notes,
// a version read from an unpacked Info.json) as the windows show them:
// control characters removed and each line isolated, as DisplayText does
// for every text from outside that is shown beside others.
namespace ReleaseText {

// A one-line text (a name, a version): line breaks become spaces.
QString line(const QString& text);
// A text of several lines (release notes): each line isolated on its own;
// an empty line stays empty.
QString lines(const QString& text);

} // namespace ReleaseText

} // namespace tessaly
