#pragma once

#include <QString>

class QPushButton;

namespace tessaly {

// A push button in the primary or secondary look (PrimaryButtonStyle,
// SecondaryButtonStyle) at its natural size, reached by Tab, and never a
// dialog's default button (Return belongs to the screen's own action).
enum class ButtonLook { Primary, Secondary };
QPushButton* textButton(const QString& text, ButtonLook look);

// Text for a button, menu item or list entry as it stands: Qt reads "&" there
// as the mark of a keyboard mnemonic, so each is doubled.
inline QString verbatim(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace tessaly
