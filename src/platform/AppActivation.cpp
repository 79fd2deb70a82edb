/*
 * Raises the first visible top-level window of type Qt::Window, passing over dialogs and popups,
 * and asks for its activation.
 */
#include "platform/AppActivation.h"

#include <QGuiApplication>
#include <QWindow>

namespace tessaly {

void AppActivation::bringToFront()
{
    if (!qGuiApp)
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->type() == Qt::Window) {
            window->raise();
            window->requestActivate();
            return;
        }
    }
}

} // namespace tessaly
