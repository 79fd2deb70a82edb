#include "family/views/MorvikFeedbackWindow.h"

#include "design/CloseKeys.h"
#include "design/WidgetAccessible.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace tessaly {

MorvikFeedbackWindow::MorvikFeedbackWindow(QString title, std::function<QWidget*()> content, QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_content(std::move(content))
{
}

MorvikFeedbackWindow::~MorvikFeedbackWindow()
{
    delete m_window.data();
}

void MorvikFeedbackWindow::setOwner(QWidget* owner)
{
    m_owner = owner;
}

void MorvikFeedbackWindow::show()
{
    if (!m_window)
        make();
    // A window of the owner's: the desktop keeps it above the owner, so a
    // click on the main window does not bury it (whether the user opened
    // it or the application did by itself). Without the owner on screen
    // (closed while the settings keep the application running) it stands
    // alone.
    if (m_owner) {
        m_window->winId();
        if (QWindow* handle = m_window->windowHandle())
            handle->setTransientParent(m_owner->isVisible() ? m_owner->windowHandle() : nullptr);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MorvikFeedbackWindow::make()
{
    QWidget* window = m_content();
    // A dialog to the desktop: X11 window managers keep only dialogs (and
    // tools) above the window they belong to; Qt's X11 platform names the
    // owner (WM_TRANSIENT_FOR) for those types alone, so a plain window
    // went behind the main window at the first click there.
    window->setParent(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                   | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(m_title);
    // Read by a screen reader as the small dialog it is, not as a panel.
    WidgetAccessible::setRole(window, QAccessible::Dialog);
    m_window = window;
    fitContent();
    window->installEventFilter(this);
    CloseKeys::install(window);

    // Centred once; later showings keep the place the user chose.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void MorvikFeedbackWindow::fitContent()
{
    QSize size = m_window->sizeHint();
    if (!size.isValid())
        return;
    // Never smaller under the pointer: what lies under it stays where it
    // is (the content keeps to the top), and the second click of a double
    // click lands in the window, not on the one behind. The window takes
    // its content's size once the pointer has left it.
    if (m_window->isVisible() && m_window->underMouse())
        size = size.expandedTo(m_window->size());
    m_window->setFixedSize(size);
}

bool MorvikFeedbackWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        // The content changed what it holds (another page, more rows): the
        // window takes its new size. The pointer left, or the window went:
        // a size kept for the pointer's sake is given up.
        case QEvent::LayoutRequest:
        case QEvent::Leave:
        case QEvent::Hide:
            fitContent();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessaly
