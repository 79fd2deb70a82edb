#include "app/WidgetWindowFrame.h"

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
    // The frame includes the decoration; the window's geometry does not.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const int dw = outer.width() - inner.width();
    const int dh = outer.height() - inner.height();
    m_window->resize(qMax(1, frame.width() - dw), qMax(1, frame.height() - dh));
    m_window->move(frame.topLeft());
}

QWidget* WidgetWindowFrame::widgetOf(const WindowFrame* frame)
{
    const auto* own = qobject_cast<const WidgetWindowFrame*>(frame);
    return own ? own->widget() : nullptr;
}

} // namespace tessaly
