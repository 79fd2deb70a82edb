#include "app/WidgetWindowFrame.h"

#include "design/ScreenFit.h"

#include <QLayout>

namespace tessaly {

WidgetWindowFrame::WidgetWindowFrame(QWidget* window)
    : WindowFrame(window)
    , m_window(window)
{
}

QRect WidgetWindowFrame::frame() const
{
    return m_window ? m_window->frameGeometry() : QRect();
}

void WidgetWindowFrame::setFrame(const QRect& frame)
{
    if (!m_window)
        return;
    // The content for the new mode is in place by now; its minimum size
    // must reach the window before the resize, or the old one holds it.
    if (QLayout* layout = m_window->layout())
        layout->activate();
    // A frame kept from a larger screen (or a mode the screen has not the
    // room for) is fitted to the work area the window is on now, where the
    // application fits its windows to their screens.
    const QRect target = ScreenFit::watching() ? ScreenFit::fitted(m_window, frame) : frame;
    // The frame includes the decoration; the window's geometry does not.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const int dw = outer.width() - inner.width();
    const int dh = outer.height() - inner.height();
    m_window->resize(qMax(1, target.width() - dw), qMax(1, target.height() - dh));
    m_window->move(target.topLeft());
}

QWidget* WidgetWindowFrame::widgetOf(const WindowFrame* frame)
{
    const auto* own = qobject_cast<const WidgetWindowFrame*>(frame);
    return own ? own->widget() : nullptr;
}

} // namespace tessaly
