#include "design/AccessibleItems.h"

#include "design/WidgetAccessible.h"

#include <QAccessibleEvent>
#include <QWidget>

namespace tessaly {

namespace {

// Above this many items a change is not announced child by child: Qt's
// AT-SPI bridge would make and send every child of a list of thousands.
// Screen readers ask such lists for their children as they go.
constexpr int announcedItems = 256;

} // namespace

AccessibleItems::AccessibleItems(QWidget* self)
    : m_self(self)
{
    WidgetAccessible::install();
}

AccessibleItems::~AccessibleItems()
{
    // The widget's interface outlives this part of it by a moment.
    if (m_interface)
        m_interface->detach();
}

int AccessibleItems::itemInterfaces()
{
    return WidgetAccessible::itemInterfaces();
}

int AccessibleItems::accessibleItemIndex(const QString& key) const
{
    const int count = accessibleItemCount();
    for (int i = 0; i < count; ++i) {
        if (accessibleItemKey(i) == key)
            return i;
    }
    return -1;
}

void AccessibleItems::doAccessibleItemAction(int index, const QString& action)
{
    Q_UNUSED(index);
    Q_UNUSED(action);
}

QAccessibleInterface* AccessibleItems::itemInterface(int index) const
{
    auto* widget = dynamic_cast<WidgetAccessible*>(QAccessible::queryAccessibleInterface(m_self));
    return widget ? widget->itemChild(index) : nullptr;
}

void AccessibleItems::accessibleItemsChanged()
{
    if (!accessibilityActive())
        return;
    if (m_interface)
        m_interface->prune();
    if (accessibleItemCount() > announcedItems)
        return;
    QAccessibleEvent event(m_self, QAccessible::ObjectReorder);
    tellAccessibility(&event);
}

void AccessibleItems::accessibleItemChanged(int index)
{
    if (!accessibilityActive() || !m_interface)
        return;
    // Only an item a screen reader has met can have changed for it.
    QAccessibleInterface* item = m_interface->madeItemChild(index);
    if (!item)
        return;
    QAccessibleEvent name(item, QAccessible::NameChanged);
    tellAccessibility(&name);
    QAccessibleEvent description(item, QAccessible::DescriptionChanged);
    tellAccessibility(&description);
    if (item->state().checkable) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent checked(item, changed);
        tellAccessibility(&checked);
    }
}

void AccessibleItems::accessibleItemFocused(int index)
{
    if (!accessibilityActive() || index < 0 || index >= accessibleItemCount())
        return;
    // Only the object that has the focus is spoken as focused: the item the
    // keyboard is on, while its widget has the keyboard focus. (A selection
    // made elsewhere, a rename while the keys are in another control, tell
    // their own notices.)
    if (!m_self->hasFocus() || !m_self->isActiveWindow() || index != accessibleFocusItem())
        return;
    if (QAccessibleInterface* item = itemInterface(index)) {
        m_toldFocus = accessibleItemKey(index);
        QAccessibleEvent event(item, QAccessible::Focus);
        tellAccessibility(&event);
    }
}

void AccessibleItems::accessibleFocusArrived()
{
    if (!accessibilityActive())
        return;
    m_toldFocus.clear();
    QMetaObject::invokeMethod(
        m_self,
        [this] {
            // Told already since the focus came (a click on an item tells
            // of it as it lands there): once is enough.
            const int focus = accessibleFocusItem();
            if (m_self->hasFocus() && (focus < 0 || accessibleItemKey(focus) != m_toldFocus))
                accessibleItemFocused(focus);
        },
        Qt::QueuedConnection);
}

void AccessibleItems::accessibleSelectionMoved(int from, int to)
{
    if (!accessibilityActive())
        return;
    if (from >= 0 && from < accessibleItemCount() && m_interface) {
        if (QAccessibleInterface* item = m_interface->madeItemChild(from)) {
            QAccessibleEvent event(item, QAccessible::SelectionRemove);
            tellAccessibility(&event);
        }
    }
    if (to >= 0 && to < accessibleItemCount()) {
        if (QAccessibleInterface* item = itemInterface(to)) {
            QAccessibleEvent event(item, QAccessible::SelectionAdd);
            tellAccessibility(&event);
        }
    }
}

} // namespace tessaly
