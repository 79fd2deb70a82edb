#include "app/MiniWindowSwitch.h"

#include "model/CalendarModel.h"

#include <QWidget>

namespace tessaly {

MiniWindowSwitch::MiniWindowSwitch(CalendarModel& model, QWidget* window)
    : WindowFrame(window)
    , m_model(&model)
    , m_window(window)
{
    model.setWindow(this);
    connect(&model, &CalendarModel::miniChanged, this, &MiniWindowSwitch::applyMinimum);
    applyMinimum();
}

QSize MiniWindowSwitch::minimumSize(bool mini)
{
    return mini ? QSize(280, 320) : QSize(900, 520);
}

QRect MiniWindowSwitch::frame() const
{
    return m_window->geometry();
}

void MiniWindowSwitch::setFrame(const QRect& frame)
{
    // The mode's minimum would hold the window at the old size: the new
    // frame goes in under the smaller of the two, then the mode's minimum.
    m_window->setMinimumSize(minimumSize(true));
    m_window->setGeometry(frame);
    applyMinimum();
}

void MiniWindowSwitch::applyMinimum()
{
    if (!m_model)
        return;
    const QSize wanted = minimumSize(m_model->mini());
    // While the model is about to set the frame (it flips the flag first),
    // a larger minimum would first grow the window at its top-left corner.
    if (wanted.width() > m_window->width() || wanted.height() > m_window->height())
        return;
    m_window->setMinimumSize(wanted);
}

} // namespace tessaly
