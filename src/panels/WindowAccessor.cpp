#include "panels/WindowAccessor.h"

#include <QMetaObject>

namespace tessaly {

WindowAccessor::WindowAccessor(std::function<void(QWidget* window)> onWindow, QWidget* parent)
    : QWidget(parent)
    , m_onWindow(std::move(onWindow))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Queued on this object: an accessor deleted before the turn comes
    // reports nothing.
    QMetaObject::invokeMethod(this, &WindowAccessor::report, Qt::QueuedConnection);
}

void WindowAccessor::report()
{
    QWidget* top = window();
    if (top == this || !m_onWindow)
        return;
    m_onWindow(top);
}

} // namespace tessaly
