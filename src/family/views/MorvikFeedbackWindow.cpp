#include "family/views/MorvikFeedbackWindow.h"

#include "design/CloseKeys.h"
#include "design/WidgetAccessible.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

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

void MorvikFeedbackWindow::show()
{
    if (!m_window)
        make();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MorvikFeedbackWindow::make()
{
    QWidget* window = m_content();
    window->setParent(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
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
    const QSize size = m_window->sizeHint();
    if (size.isValid())
        m_window->setFixedSize(size);
}

bool MorvikFeedbackWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The content changed what it holds (another page, more rows): the
    // window takes its new size.
    if (watched == m_window && event->type() == QEvent::LayoutRequest)
        fitContent();
    return QObject::eventFilter(watched, event);
}

} // namespace tessaly
