/*
 * Checks qGuiApp before each clipboard access, because QGuiApplication::clipboard() may be used
 * only while a GUI application object exists.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessaly {

void Pasteboard::setText(const QString& text)
{
    if (!qGuiApp)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString Pasteboard::text()
{
    return qGuiApp ? QGuiApplication::clipboard()->text() : QString();
}

} // namespace tessaly
