#pragma once

class QWidget;

namespace tessaly {

// Gives a text field the colours of the current appearance: its text in
// the primary colour, its placeholder muted, and a background that is the
// window's (`filled`) or none, so the field shows what lies under it. Call
// again when the appearance changes.
void applyFieldPalette(QWidget* field, bool filled);

} // namespace tessaly
