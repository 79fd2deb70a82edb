#pragma once

#include <QString>

class QPushButton;

namespace tessaly {

// A push button in the primary or secondary look (PrimaryButtonStyle,
// SecondaryButtonStyle) at its natural size, reached by Tab, and never a
// dialog's default button (Return belongs to the screen's own action).
enum class ButtonLook { Primary, Secondary };
QPushButton* textButton(const QString& text, ButtonLook look);

} // namespace tessaly
