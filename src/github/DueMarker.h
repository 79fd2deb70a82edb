#pragma once

#include "core/DayFormatter.h"

#include <QString>

#include <optional>

namespace tessaly {

// The due day of an issue lives at the very end of its body as an HTML
// comment that GitHub does not render:
//
//     Fix the login page
//
//     <!-- tessaly-due: 2025-03-07 -->
//
// Readers accept any whitespace (or none) after "<!--", after the colon and
// before "-->"; the letters are case-sensitive and the day is always
// "dddd-dd-dd" in ASCII digits.
namespace DueMarker {

// The day of the first marker in `body`, unchecked as a date; empty when the
// body is absent or has no marker.
std::optional<QString> read(const std::optional<QString>& body);

// `body` with every marker removed (with the line breaks, LF or CR,
// directly before each) and trailing blanks and line breaks trimmed (tabs
// stay); when `day` is given, one
// marker for it appended after a blank line (or alone when no text is left).
// `day` must have the form "yyyy-MM-dd" (DayFormatter output).
//
// read(write(b, d)) == d and write(write(b, d), d) == write(b, d) hold for
// every body, and write(b, none) is the body as the user sees and edits it.
QString write(const QString& body, const std::optional<QString>& day);

// The marker text for `day`: "<!-- tessaly-due: " + day + " -->".
QString marker(const QString& day);

// Issue due days are local days; milestone due dates are UTC days.
inline const DayFormatter& formatter() { return DayFormatter::local(); }
inline const DayFormatter& utcFormatter() { return DayFormatter::utc(); }

} // namespace DueMarker

} // namespace tessaly
