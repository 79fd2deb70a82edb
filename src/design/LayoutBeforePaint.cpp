#include "design/LayoutBeforePaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace tessaly {

LayoutBeforePaint::LayoutBeforePaint(QWidget* window)
    : QObject(window)
{
    window->installEventFilter(this);
}

void LayoutBeforePaint::install(QWidget* window)
{
    if (!window || window->findChild<LayoutBeforePaint*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new LayoutBeforePaint(window);
}

bool LayoutBeforePaint::eventFilter(QObject*, QEvent* event)
{
    // Requests posted while these are handled (a parent's, after its child
    // has settled) are handled in the same call.
    if (event->type() == QEvent::UpdateRequest)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return false;
}

} // namespace tessaly
