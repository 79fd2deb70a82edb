#pragma once

// Reading the accessible tree as a screen reader does, through Qt's own
// interfaces (what Qt's AT-SPI bridge serves), and recording the events the
// views send to it.

#include "design/WidgetAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEvent>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace tessaly::test {

// Turns accessibility on as an assistive technology would and records what
// the views tell it; off again at the end. (The offscreen platform has no
// accessibility of its own and Qt drops every notice there: the views are
// told to act as if one listened and to give their notices to this.)
class AccessibleEvents {
public:
    struct Event {
        QAccessible::Event type;
        QString name; // of the interface it is about
        QAccessible::Role role;
    };

    AccessibleEvents()
    {
        listenToAccessibility([this](QAccessibleEvent* event) {
            QAccessibleInterface* iface = event->accessibleInterface();
            m_events.append({event->type(), iface ? iface->text(QAccessible::Name) : QString(),
                             iface ? iface->role() : QAccessible::NoRole});
        });
    }
    ~AccessibleEvents() { listenToAccessibility({}); }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    const QList<Event>& events() const { return m_events; }
    void clear() { m_events.clear(); }

    // The names of the interfaces that got an event of `type`, in order.
    QStringList named(QAccessible::Event type) const
    {
        QStringList out;
        for (const Event& e : m_events)
            if (e.type == type)
                out << e.name;
        return out;
    }

private:
    QList<Event> m_events;
};

inline QAccessibleInterface* accessibleOf(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

inline QList<QAccessibleInterface*> accessibleChildren(QAccessibleInterface* iface)
{
    QList<QAccessibleInterface*> out;
    if (!iface)
        return out;
    for (int i = 0; i < iface->childCount(); ++i)
        out << iface->child(i);
    return out;
}

// The children of `iface` whose role is `role`.
inline QList<QAccessibleInterface*> accessibleChildren(QAccessibleInterface* iface, QAccessible::Role role)
{
    QList<QAccessibleInterface*> out;
    for (QAccessibleInterface* child : accessibleChildren(iface))
        if (child && child->role() == role)
            out << child;
    return out;
}

// The first interface under `root` (itself included), depth first, that
// `match` accepts; null when none.
inline QAccessibleInterface* findAccessible(QAccessibleInterface* root,
                                            const std::function<bool(QAccessibleInterface*)>& match)
{
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findAccessible(root->child(i), match))
            return found;
    return nullptr;
}

inline QAccessibleInterface* findAccessible(QAccessibleInterface* root, const QString& name)
{
    return findAccessible(root, [&](QAccessibleInterface* i) { return i->text(QAccessible::Name) == name; });
}

inline QString accessibleName(QAccessibleInterface* iface)
{
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The states a table of expectations names, space-separated, in this order.
inline QString accessibleStates(QAccessibleInterface* iface)
{
    if (!iface)
        return {};
    const QAccessible::State s = iface->state();
    QStringList out;
    if (s.focusable)
        out << QStringLiteral("focusable");
    if (s.focused)
        out << QStringLiteral("focused");
    if (s.selectable)
        out << QStringLiteral("selectable");
    if (s.selected)
        out << QStringLiteral("selected");
    if (s.checkable)
        out << QStringLiteral("checkable");
    if (s.checked)
        out << QStringLiteral("checked");
    if (s.expandable)
        out << QStringLiteral("expandable");
    if (s.expanded)
        out << QStringLiteral("expanded");
    if (s.collapsed)
        out << QStringLiteral("collapsed");
    if (s.disabled)
        out << QStringLiteral("disabled");
    return out.join(u' ');
}

inline QStringList accessibleActions(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList{};
}

// Does `action` through the interface, as a screen reader's command does.
inline bool doAccessibleAction(QAccessibleInterface* iface, const QString& action)
{
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

inline const QString& pressAction()
{
    return QAccessibleActionInterface::pressAction();
}

} // namespace tessaly::test
