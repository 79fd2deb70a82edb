#include "design/ButtonShortcut.h"

#include <QAbstractButton>
#include <QShortcut>

namespace tessaly {

QShortcut* ButtonShortcut::bind(QAbstractButton* button, const QKeySequence& keys)
{
    auto* shortcut = new QShortcut(keys, button);
    shortcut->setContext(Qt::WindowShortcut);
    // click() emits pressed, released and clicked at once and does nothing
    // on a disabled button.
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    return shortcut;
}

} // namespace tessaly
