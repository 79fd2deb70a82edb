/*
 * Changes a copy of the field's palette and sets it back, so colour roles not named here stay as
 * they were.
 */
#include "panels/FieldPalette.h"

#include "design/OrbanaToolsDesign.h"

#include <QPalette>
#include <QWidget>

namespace tessaly {

void applyFieldPalette(QWidget* field, bool filled)
{
    QPalette palette = field->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, OrbanaToolsDesign::primary());
        palette.setColor(group, QPalette::WindowText, OrbanaToolsDesign::primary());
        palette.setColor(group, QPalette::PlaceholderText, OrbanaToolsDesign::muted());
        palette.setColor(group, QPalette::Base, filled ? OrbanaToolsDesign::background() : QColor(Qt::transparent));
    }
    // A disabled field shows typed text muted too, while its background follows `filled` as in the
    // other two groups.
    palette.setColor(QPalette::Disabled, QPalette::Text, OrbanaToolsDesign::muted());
    palette.setColor(QPalette::Disabled, QPalette::Base,
                     filled ? OrbanaToolsDesign::background() : QColor(Qt::transparent));
    field->setPalette(palette);
}

} // namespace tessaly
