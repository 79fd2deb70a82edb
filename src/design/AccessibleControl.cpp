#include "design/AccessibleControl.h"

#include "design/WidgetAccessible.h"

#include <QAccessibleActionInterface>

namespace tessaly {

AccessibleControl::AccessibleControl()
{
    WidgetAccessible::install();
}

AccessibleControl::~AccessibleControl()
{
    // The widget's interface outlives this part of it by a moment.
    if (m_controlInterface)
        m_controlInterface->detach();
}

QStringList AccessibleControl::accessibleActions() const
{
    return {QAccessibleActionInterface::pressAction()};
}

} // namespace tessaly
