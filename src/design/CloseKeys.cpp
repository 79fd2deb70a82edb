/*
 * Gives a window two shortcuts that both end in close(), which picks the way out when the key is
 * pressed, not when the shortcuts are installed. A closing button that changes with the window's
 * content is therefore followed.
 */
#include "design/CloseKeys.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace tessaly {

void CloseKeys::install(QWidget* window)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [window] { close(window); });
    }
}

void CloseKeys::close(QWidget* window)
{
    if (const auto* content = dynamic_cast<const ClosingButton*>(window)) {
        // click() acts at once, without the animated press of a shortcut.
        QAbstractButton* button = content->closingButton();
        // A disabled button ignores click(), so without this test the key would do nothing instead
        // of falling through.
        if (button && button->isVisibleTo(window) && button->isEnabled()) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // reject() is virtual, so a ConfirmDialog runs its dismissal here.
        dialog->reject();
        return;
    }
    window->close();
}

} // namespace tessaly
