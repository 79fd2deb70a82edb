/*
 * Answers accessibility questions about one drawn item by looking it up in its widget's items each
 * time. Text, role, state, rectangle and actions all go through index(), which finds the item by
 * its key; a negative index means the item is gone and leads to empty or invalid answers. Once
 * detach() has cleared the owner, every lookup ends this way.
 */
#include "design/ItemAccessible.h"

#include "design/WidgetAccessible.h"

#include <QWidget>

namespace tessaly {

namespace {

int itemsAlive = 0;

} // namespace

ItemAccessible::ItemAccessible(WidgetAccessible* owner, QString key, int index)
    : m_owner(owner)
    , m_key(std::move(key))
    , m_index(index)
{
    ++itemsAlive;
}

ItemAccessible::~ItemAccessible()
{
    --itemsAlive;
}

int ItemAccessible::alive()
{
    return itemsAlive;
}

AccessibleItems* ItemAccessible::items() const
{
    return m_owner && m_owner->isValid() ? m_owner->items() : nullptr;
}

// The stored index is only a hint, believed while the key at that place still matches. With a hint
// of 2 and a row inserted above, the key at 2 differs, the search by key gives 3, and 3 becomes
// the new hint. A failed search is not final: the next call searches again.
int ItemAccessible::index() const
{
    const AccessibleItems* source = items();
    if (!source)
        return -1;
    // Most questions come while the items stand as they did.
    if (m_index >= 0 && m_index < source->accessibleItemCount() && source->accessibleItemKey(m_index) == m_key)
        return m_index;
    m_index = source->accessibleItemIndex(m_key);
    return m_index;
}

AccessibleItem ItemAccessible::item() const
{
    // An index of 0 or more implies that items() is not null, so it can be used unchecked here.
    const int i = index();
    return i >= 0 ? items()->accessibleItem(i) : AccessibleItem{};
}

bool ItemAccessible::isValid() const
{
    return index() >= 0;
}

QWindow* ItemAccessible::window() const
{
    return m_owner ? m_owner->window() : nullptr;
}

QAccessibleInterface* ItemAccessible::parent() const
{
    return m_owner;
}

QString ItemAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return item().name;
    case QAccessible::Description:
        return item().description;
    default:
        return {};
    }
}

QRect ItemAccessible::rect() const
{
    // Validity comes first because it also proves that m_owner is set before the host is asked
    // for.
    if (!isValid())
        return {};
    const QWidget* widget = m_owner->host();
    const QRect r = item().rect;
    return QRect(widget->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role ItemAccessible::role() const
{
    return isValid() ? item().role : QAccessible::NoRole;
}

QAccessible::State ItemAccessible::state() const
{
    if (!isValid()) {
        QAccessible::State gone;
        gone.invalid = true;
        return gone;
    }
    const AccessibleItem it = item();
    QAccessible::State s = it.state;
    const QWidget* widget = m_owner->host();
    if (!widget->isEnabled())
        s.disabled = true;
    // A hidden widget makes the item invisible; offscreen is kept for a shown widget whose visible
    // region misses the item, as when it is scrolled away.
    if (!widget->isVisible())
        s.invisible = true;
    else if (!widget->visibleRegion().intersects(it.rect))
        s.offscreen = true;
    return s;
}

void* ItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast moves the pointer to the action base, which lies at another address than the first
    // base; a plain `this` would be wrong once turned into void*.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList ItemAccessible::actionNames() const
{
    return isValid() ? item().actions : QStringList{};
}

namespace {

// Qt's own actions ("Press", "Toggle"…) are named in ASCII; ours are
// named in the interface's language already.
bool ownAction(const QString& action)
{
    return !action.isEmpty() && action.at(0).unicode() > 0x7f;
}

} // namespace

QString ItemAccessible::localizedActionName(const QString& action) const
{
    return ownAction(action) ? action : QAccessibleActionInterface::localizedActionName(action);
}

QString ItemAccessible::localizedActionDescription(const QString& action) const
{
    return ownAction(action) ? action : QAccessibleActionInterface::localizedActionDescription(action);
}

void ItemAccessible::doAction(const QString& action)
{
    // The action is checked against the item's present list, so a request for one it no longer
    // offers does nothing.
    const int i = index();
    if (i < 0 || !actionNames().contains(action))
        return;
    items()->doAccessibleItemAction(i, action);
}

} // namespace tessaly
