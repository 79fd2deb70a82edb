#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QString>

#include <functional>

namespace tessaly {

// Whether an assistive technology listens (QAccessible::isActive()): every
// notice our views give one, and all work for it, waits on this.
bool accessibilityActive();
// Gives a notice to the assistive technology (QAccessible::updateAccessibility).
void tellAccessibility(QAccessibleEvent* event);
// Tells the assistive technology that `widget` has just been shown, as Qt
// does itself for every widget it shows while one listens: a notice (a
// widget of role Notification) is read out then. Only a test program's
// listener (below) needs telling; Qt has told a real one already.
void tellShown(QWidget* widget);
// For test programs on a platform without accessibility of its own (the
// offscreen one, where Qt drops every notice): the views act as if an
// assistive technology listened, and their notices go to `listener`. An
// empty one ends this.
void listenToAccessibility(std::function<void(QAccessibleEvent*)> listener);

class AccessibleControl;
class AccessibleItems;

// The accessible interface of our own widgets: Qt's widget interface with
// the role, states and actions an AccessibleControl tells, the drawn items
// of an AccessibleItems as children before the child widgets, or a role
// set with setRole(). Qt makes one through the factory installed by
// install() for such a widget when it first tells of it (Qt 6 does so when
// it shows any widget, assistive technology or not) or when an assistive
// technology asks, and deletes it with the widget.
//
// The items' interfaces are registered with Qt's cache of interfaces (the
// screen reader refers to them by their cache id) and kept by item key;
// prune() frees those of items that are gone, the destructor all of them.
class WidgetAccessible : public QAccessibleWidget {
public:
    WidgetAccessible(QWidget* widget, AccessibleControl* control, AccessibleItems* items);

    // Installs the factory, once; every widget that needs it calls this.
    static void install();
    // Gives a plain widget a role of its own (a window: Window or Dialog)
    // and, when given, a name. Unlike QWidget::setAccessibleName(), which
    // has Qt make the widget's interface at once to tell of the change,
    // this makes nothing until an assistive technology asks.
    static void setRole(QWidget* widget, QAccessible::Role role, const QString& name = {});
    // The name given with setRole(), or "".
    static QString givenName(const QWidget* widget);

    AccessibleItems* items() const { return m_items; }
    // The items' interface of `index`, made or found by its key.
    QAccessibleInterface* itemChild(int index) const;
    // The items' interface of `index` if one was made, else null.
    QAccessibleInterface* madeItemChild(int index) const;
    void prune();
    // The widget's items are going (the widget is being destroyed).
    void detach();
    QWidget* host() const { return widget(); }

    // The number of these interfaces, and of the items' interfaces, alive
    // in the process: none while no assistive technology asked (for tests).
    static int interfaces();
    static int itemInterfaces();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

protected:
    ~WidgetAccessible() override;

private:
    int itemCount() const;

    AccessibleControl* m_control;
    AccessibleItems* m_items;
    mutable QHash<QString, QAccessible::Id> m_made; // item key → cache id
};

} // namespace tessaly
