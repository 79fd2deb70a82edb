/*
 * Turns a press and a release into one link click: press keeps the link in m_pressed, and release
 * takes it out and returns it if the left button came up over an equal URL.
 */
#include "issues/views/MarkdownLinkClicks.h"

#include <QMouseEvent>
#include <QWidget>

namespace tessaly {

void MarkdownLinkClicks::press(QMouseEvent* event, const QUrl& under)
{
    // Pressing another button empties m_pressed, which cancels a click under way.
    m_pressed = event->button() == Qt::LeftButton ? under : QUrl();
    if (m_pressed.isEmpty())
        event->ignore();
}

QUrl MarkdownLinkClicks::release(QMouseEvent* event, const QUrl& under)
{
    const QUrl pressed = std::exchange(m_pressed, QUrl());
    if (pressed.isEmpty()) {
        event->ignore();
        return {};
    }
    return event->button() == Qt::LeftButton && under == pressed ? pressed : QUrl();
}

void MarkdownLinkClicks::hover(QWidget* widget, QMouseEvent* event, const QUrl& under)
{
    if (under.isEmpty())
        widget->unsetCursor();
    else
        widget->setCursor(Qt::PointingHandCursor);
    event->ignore();
}

} // namespace tessaly
