/*
 * Builds a styled push button without a parent, so the caller must place it under one or delete
 * it. A look other than Primary gets the secondary style.
 */
#include "design/TextButton.h"

#include "design/PrimaryButtonStyle.h"
#include "design/SecondaryButtonStyle.h"

#include <QPushButton>

namespace tessaly {

QPushButton* textButton(const QString& text, ButtonLook look)
{
    auto* b = new QPushButton(text);
    if (look == ButtonLook::Primary)
        PrimaryButtonStyle::apply(b);
    else
        SecondaryButtonStyle::apply(b);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

} // namespace tessaly
