/*
 * Turns key presses into requests for a collection that draws its own items, and brings the window
 * up to date once such a request has moved the current item. The collection asks of() what a key
 * means, changes its own item, then calls moved() with that item's rectangle; no state is kept
 * here.
 */
#include "design/RovingFocus.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

namespace tessaly {

RovingFocus::Key RovingFocus::of(const QKeyEvent* event, bool returnPresses)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return Key::None;
    switch (event->key()) {
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_Space:
        return Key::Press;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return returnPresses ? Key::Press : Key::None;
    default:
        return Key::None;
    }
}

void RovingFocus::moved(QWidget* widget, const QRect& item)
{
    // The focus moved by the keys: the ring shows, as after Tab.
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    widget->update();
    // An empty rectangle still gets the ring and the repaint, but scrolls nothing.
    if (item.isEmpty())
        return;
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(p);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget))
            continue;
        // Mapped afresh for each scroll area, because scrolling an inner one has already shifted
        // the widget within the outer.
        const QRect r(widget->mapTo(scroll->widget(), item.topLeft()), item.size());
        // The margins count from the centre, so half the size plus 8 shows the whole item with
        // some air: 100 by 20 gives 58 and 18.
        scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
    }
}

} // namespace tessaly
