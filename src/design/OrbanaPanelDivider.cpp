/*
 * Paints a line one pixel thick that asks for its colour at each paint, so the repaint requested
 * when the appearance flips is enough to recolour it.
 */
#include "design/OrbanaPanelDivider.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>

namespace tessaly {

OrbanaPanelDivider::OrbanaPanelDivider(bool vertical, QWidget* parent)
    : QWidget(parent)
    , m_vertical(vertical)
{
    if (vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Clicks on the line go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void OrbanaPanelDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::divider());
}

} // namespace tessaly
