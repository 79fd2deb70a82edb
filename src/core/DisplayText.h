#pragma once

#include <QString>

namespace tessaly {

// Text from outside (an event's title or place, an issue's title, a release
// note) made safe to hand to something that shows it beside other text: a
// notification server, a window's label.
namespace DisplayText {
// `text` without control characters (C0, DEL and C1) other than line
// breaks: CR LF, CR and NEL become LF, U+2029 (a paragraph separator) too;
// a tab becomes a space. A NUL would cut the text where it is handed on as
// a C string, and ESC, BEL and the like show as boxes.
QString withoutControls(const QString& text);
// Each line of `text` set apart as a bidirectional isolate (U+2068 … U+2069),
// with the isolates it opens closed and the closings it has no opening for
// removed, so that no override or embedding in it (U+202E, say) reorders
// what stands around it. Empty lines stay empty. A line break ends every
// override anyway, so each line is isolated by itself.
QString isolated(const QString& text);
// Both, in this order: what a notification server is given.
QString forDisplay(const QString& text);
// `text` as a screen reader is to say it: without the isolating marks
// (U+2066 … U+2069), which set text apart for drawing and say nothing.
QString spoken(const QString& text);
} // namespace DisplayText

} // namespace tessaly
