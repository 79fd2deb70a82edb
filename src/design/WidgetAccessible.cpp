/*
 * Decides which widgets get an accessible interface of our own and answers Qt's questions about
 * them. The factory looks at a widget's C++ bases, its entry in the table of given roles and its
 * focus proxy, and returns null for the rest. An interface merges three sources: what the control
 * tells, what setRole() stored and what Qt knows. Drawn items become children on demand, held by
 * key in Qt's cache, and are detached before they are freed. Notices go to the test listener when
 * one is set, otherwise to Qt.
 */
#include "design/WidgetAccessible.h"

#include "design/AccessibleControl.h"
#include "design/AccessibleItems.h"
#include "design/ComboAccessible.h"
#include "design/ItemAccessible.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QWidget>

namespace tessaly {

namespace {

// The roles and names given with setRole(), by widget. Qt asks the
// factory for every widget it shows, assistive technology or not: a look-up
// here costs less than asking the widget for a property.
struct GivenRole {
    QAccessible::Role role;
    QString name;
};

// Shared by setRole(), which fills it, and the factory and interfaces, which read it. The key is
// the bare address, so an entry must go when its widget does.
QHash<const QObject*, GivenRole>& givenRoles()
{
    static QHash<const QObject*, GivenRole> roles;
    return roles;
}

// The pointer leads into the table itself, so use it at once: a later insert or remove may move or
// free the entry.
const GivenRole* givenRole(const QObject* object)
{
    const auto it = givenRoles().constFind(object);
    return it == givenRoles().cend() ? nullptr : &*it;
}

// Counted up in the constructor and down in the destructor, for interfaces().
int widgetsAlive = 0;

// An empty function means that no test program listens; the notices then take Qt's own way.
std::function<void(QAccessibleEvent*)>& testListener()
{
    static std::function<void(QAccessibleEvent*)> listener;
    return listener;
}

// Qt asks the factories for each class name of an object, the most derived
// first; the first answer is kept for the object's life.
QAccessibleInterface* widgetFactory(const QString& key, QObject* object)
{
    Q_UNUSED(key);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // A combo box named by what it sets.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && givenRole(combo))
        return new ComboAccessible(combo);
    // These two are looked up by dynamic_cast because they are side bases of the widget's class,
    // reached across from QWidget. Either may be null, and a widget may have both.
    auto* control = dynamic_cast<AccessibleControl*>(widget);
    auto* items = dynamic_cast<AccessibleItems*>(widget);
    // A plain part that hands its focus on (a text box's viewport) is not a
    // second focused object beside the control that has it.
    const bool proxied = widget->metaObject() == &QWidget::staticMetaObject && widget->focusProxy();
    // Null passes the question on, so an ordinary widget ends up with the interface Qt has for it.
    if (!control && !items && !givenRole(widget) && !proxied)
        return nullptr;
    // With a given role or a focus proxy alone, both pointers are null here; the methods of the
    // interface test them before use.
    return new WidgetAccessible(widget, control, items);
}

} // namespace

bool accessibilityActive()
{
    return testListener() || QAccessible::isActive();
}

void tellAccessibility(QAccessibleEvent* event)
{
    if (testListener())
        testListener()(event);
    else
        QAccessible::updateAccessibility(event);
}

void tellShown(QWidget* widget)
{
    if (!testListener() || !widget->isVisible())
        return;
    QAccessibleEvent event(widget, QAccessible::ObjectShow);
    testListener()(&event);
}

void listenToAccessibility(std::function<void(QAccessibleEvent*)> listener)
{
    testListener() = std::move(listener);
}

void WidgetAccessible::install()
{
    // The static's initialiser runs once in the process, so later calls from other widgets do not
    // install the factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(widgetFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void WidgetAccessible::setRole(QWidget* widget, QAccessible::Role role, const QString& name)
{
    install();
    // Connects on the first call for a widget alone; a later call just replaces role and name.
    // Without the removal, a new object made at the same address would inherit the old widget's
    // role. The lambda uses the dying object as a key and does not look into it.
    if (!givenRoles().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [](QObject* gone) { givenRoles().remove(gone); });
    givenRoles().insert(widget, {role, name});
}

QString WidgetAccessible::givenName(const QWidget* widget)
{
    const GivenRole* given = givenRole(widget);
    return given ? given->name : QString();
}

int WidgetAccessible::interfaces()
{
    return widgetsAlive;
}

int WidgetAccessible::itemInterfaces()
{
    return ItemAccessible::alive();
}

WidgetAccessible::WidgetAccessible(QWidget* widget, AccessibleControl* control, AccessibleItems* items)
    : QAccessibleWidget(widget)
    , m_control(control)
    , m_items(items)
{
    ++widgetsAlive;
    // Gives the widget's side a way back to this interface. The destructor and detach() clear
    // these pointers, so they do not outlive what they point to.
    if (m_items)
        m_items->m_interface = this;
    if (m_control)
        m_control->m_controlInterface = this;
}

WidgetAccessible::~WidgetAccessible()
{
    --widgetsAlive;
    if (m_items)
        m_items->m_interface = nullptr;
    if (m_control)
        m_control->m_controlInterface = nullptr;
    for (const QAccessible::Id id : std::as_const(m_made)) {
        // Qt's cache may be freeing everything at exit, in any order.
        if (auto* item = static_cast<ItemAccessible*>(QAccessible::accessibleInterface(id))) {
            // The item was made with a pointer to this interface, so it is cut loose before it is
            // deleted and before this object is gone.
            item->detach();
            QAccessible::deleteAccessibleInterface(id);
        }
    }
}

void WidgetAccessible::detach()
{
    if (m_items)
        m_items->m_interface = nullptr;
    if (m_control)
        m_control->m_controlInterface = nullptr;
    // Cleared before prune(), which keeps an item just while m_items can still find its key. With
    // null here it frees every item.
    m_items = nullptr;
    m_control = nullptr;
    prune();
}

// Zero without items or once the widget is gone. The index checks below rely on this: an index
// that passes them also proves that m_items may be called.
int WidgetAccessible::itemCount() const
{
    return m_items && isValid() ? m_items->accessibleItemCount() : 0;
}

QAccessibleInterface* WidgetAccessible::madeItemChild(int index) const
{
    if (index < 0 || index >= itemCount())
        return nullptr;
    // An unknown key gives id 0, which stands for no interface made yet.
    const QAccessible::Id id = m_made.value(m_items->accessibleItemKey(index));
    auto* item = id ? static_cast<ItemAccessible*>(QAccessible::accessibleInterface(id)) : nullptr;
    // The key stays with an item while its place may change: one made at index 5 may now be at 3,
    // so the hint is renewed at each look-up.
    if (item)
        item->setIndexHint(index);
    return item;
}

QAccessibleInterface* WidgetAccessible::itemChild(int index) const
{
    if (index < 0 || index >= itemCount())
        return nullptr;
    if (QAccessibleInterface* made = madeItemChild(index))
        return made;
    const QString key = m_items->accessibleItemKey(index);
    auto* item = new ItemAccessible(const_cast<WidgetAccessible*>(this), key, index);
    // Qt's cache holds the interface from here on and m_made keeps just its id. That is why later
    // uses ask the cache again and allow for null.
    m_made.insert(key, QAccessible::registerAccessibleInterface(item));
    return item;
}

void WidgetAccessible::prune()
{
    // Steps forward by hand: erase() already returns the next entry, so the iterator is advanced
    // only for an entry that stays.
    for (auto it = m_made.begin(); it != m_made.end();) {
        auto* item = static_cast<ItemAccessible*>(QAccessible::accessibleInterface(it.value()));
        if (item && m_items && isValid() && m_items->accessibleItemIndex(it.key()) >= 0) {
            ++it;
            continue;
        }
        if (item) {
            item->detach();
            QAccessible::deleteAccessibleInterface(it.value());
        }
        it = m_made.erase(it);
    }
}

QAccessible::Role WidgetAccessible::role() const
{
    // The first source that has an answer wins: the control, then a role from setRole(), then the
    // items' container, then Qt.
    if (m_control)
        return m_control->accessibleRole();
    if (const GivenRole* given = isValid() ? givenRole(widget()) : nullptr)
        return given->role;
    if (m_items)
        return m_items->accessibleContainerRole();
    return QAccessibleWidget::role();
}

QAccessible::State WidgetAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    if (m_control && isValid())
        m_control->addAccessibleState(s);
    // Qt reports the focus of a widget's focus proxy as its own.
    if (s.focused && isValid() && widget()->focusProxy() && QApplication::focusWidget() != widget())
        s.focused = false;
    // The item the keyboard is on is the focused object; the widget that
    // draws it is its place, not a second focused one.
    if (s.focused && m_items && isValid() && m_items->accessibleFocusItem() >= 0)
        s.focused = false;
    return s;
}

QString WidgetAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description && m_control && isValid()) {
        const QString now = m_control->accessibleDescriptionNow();
        if (!now.isEmpty())
            return now;
    }
    if (t == QAccessible::Name && m_control && isValid()) {
        const QString now = m_control->accessibleNameNow();
        if (!now.isEmpty())
            return now;
    }
    // Reached when the control has nothing to say. For a name, Qt's answer comes first, then the
    // container's, then the one given with setRole(), and last a button's label; each later source
    // is asked to fill an empty name and does not replace one.
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty() && isValid()) {
        if (m_items)
            text = m_items->accessibleContainerName();
        if (const GivenRole* given = givenRole(widget()); given && text.isEmpty())
            text = given->name;
        // A button drawn by us reads its label, as Qt's own buttons do.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && text.isEmpty())
            text = button->text().remove(u'&');
    }
    return text;
}

int WidgetAccessible::childCount() const
{
    const int widgets = !m_items || m_items->listsChildWidgets() ? QAccessibleWidget::childCount() : 0;
    return itemCount() + widgets;
}

// Items come first and child widgets after them. With 3 items and 2 widgets, child(1) is an item
// and child(4) is Qt's widget child 1. childCount() and indexOfChild() must keep to the same
// order.
QAccessibleInterface* WidgetAccessible::child(int index) const
{
    const int items = itemCount();
    if (index < items)
        return itemChild(index);
    if (m_items && !m_items->listsChildWidgets())
        return nullptr;
    return QAccessibleWidget::child(index - items);
}

int WidgetAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    // An interface without a QObject can be one of the drawn items. It counts as a child if its
    // parent is this very interface, so another widget's item gives -1.
    if (!child->object()) {
        const auto* item = dynamic_cast<const ItemAccessible*>(child);
        return item && item->parent() == this ? item->index() : -1;
    }
    if (m_items && !m_items->listsChildWidgets())
        return -1;
    const int index = QAccessibleWidget::indexOfChild(child);
    return index < 0 ? -1 : itemCount() + index;
}

QAccessibleInterface* WidgetAccessible::childAt(int x, int y) const
{
    if (!isValid())
        return nullptr;
    // Child widgets lie over the drawn items.
    if (!m_items || m_items->listsChildWidgets()) {
        const int widgets = QAccessibleWidget::childCount();
        for (int i = 0; i < widgets; ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            if (c && c->isValid() && !c->state().invisible && c->rect().contains(x, y))
                return c;
        }
    }
    // Items keep their rectangles in the widget's coordinates, while x and y, like the child
    // widgets' rect() above, are on the screen. Where items overlap, the lowest index wins.
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    const int items = itemCount();
    for (int i = 0; i < items; ++i) {
        if (m_items->accessibleItem(i).rect.contains(at))
            return itemChild(i);
    }
    return nullptr;
}

QAccessibleInterface* WidgetAccessible::focusChild() const
{
    if (m_items && isValid()) {
        const int focus = m_items->accessibleFocusItem();
        // Makes the item's interface if needed, so that there is an object to carry the focus that
        // state() takes away from the widget.
        if (focus >= 0)
            return itemChild(focus);
    }
    return QAccessibleWidget::focusChild();
}

QStringList WidgetAccessible::actionNames() const
{
    QStringList names = m_control && isValid() ? m_control->accessibleActions() : QStringList{};
    for (const QString& name : QAccessibleWidget::actionNames()) {
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

void WidgetAccessible::doAction(const QString& action)
{
    // Checked against the control's present list, so an action it offers goes to it even when Qt
    // has one of the same name; other names fall through to Qt.
    if (m_control && isValid() && m_control->accessibleActions().contains(action)) {
        m_control->doAccessibleAction(action);
        return;
    }
    QAccessibleWidget::doAction(action);
}

} // namespace tessaly
