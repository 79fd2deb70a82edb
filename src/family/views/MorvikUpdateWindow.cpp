#include "family/views/MorvikUpdateWindow.h"

#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikUpdateView.h"
#include "update/MorvikUpdater.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace tessaly {

MorvikUpdateWindow::MorvikUpdateWindow(MorvikUpdater& updater, QObject* parent)
    : QObject(parent)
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
    m_host->show();
}

void MorvikUpdateWindow::close()
{
    if (QWidget* w = m_host->window())
        w->close();
}

} // namespace tessaly
