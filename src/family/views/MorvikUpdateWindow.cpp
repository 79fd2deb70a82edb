/*
 * Joins the updater to the window that shows its state. The updater's signals open and close the
 * window through the host, and an event filter on that window carries the news of its closing
 * back.
 */
#include "family/views/MorvikUpdateWindow.h"

#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikUpdateView.h"
#include "update/MorvikUpdater.h"

#include <QEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tessaly {

MorvikUpdateWindow::MorvikUpdateWindow(MorvikUpdater& updater, QObject* parent)
    : QObject(parent)
    , m_updater(updater)
    , m_host(new MorvikFeedbackWindow(u"アップデート"_s, [&updater] { return new MorvikUpdateView(updater); }, this))
{
    connect(&updater, &MorvikUpdater::windowRequested, this, &MorvikUpdateWindow::show);
    connect(&updater, &MorvikUpdater::windowCloseRequested, this, &MorvikUpdateWindow::close);
}

MorvikUpdateWindow::~MorvikUpdateWindow() = default;

QWidget* MorvikUpdateWindow::window() const
{
    return m_host->window();
}

void MorvikUpdateWindow::show()
{
    // Read before the host shows, because that call makes the window. The filter is then installed
    // once, on the new window.
    const bool made = m_host->window();
    m_host->show();
    if (!made)
        m_host->window()->installEventFilter(this);
}

// Minimising comes from the window system as a spontaneous event and is passed over; close() below
// also ends here, so windowClosed() follows the updater's own requests too.
bool MorvikUpdateWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Closed, in whichever way (its button, its close keys, the title
    // bar's), not only minimised.
    if (watched == m_host->window() && event->type() == QEvent::Hide && !event->spontaneous())
        m_updater.windowClosed();
    return QObject::eventFilter(watched, event);
}

void MorvikUpdateWindow::setOwner(QWidget* owner)
{
    m_host->setOwner(owner);
}

void MorvikUpdateWindow::close()
{
    if (QWidget* w = m_host->window())
        w->close();
}

} // namespace tessaly
