#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace tessaly {

class WidgetAccessible;

// One item that a widget draws itself (an event block, a day, a row of a
// list), as an assistive technology is to read it.
struct AccessibleItem {
    QAccessible::Role role = QAccessible::Button;
    QString name;        // what the drawn text says
    QString description; // what the tooltip or the look adds (overdue…)
    QRect rect;          // in the widget's coordinates
    // Beyond enabled, shown and on screen, which come from the widget:
    // selectable, selected, checkable, checked, focusable, focused,
    // expandable, expanded…
    QAccessible::State state;
    // What the mouse can do with it, the default first (pressAction(),
    // toggleAction(), or a name of our own shown as it is).
    QStringList actions;
};

// A widget that draws items of its own and shows them to assistive
// technologies (AT-SPI, served by Qt) as accessible children, in the
// order of their indices, followed by the widget's child widgets.
//
// Nothing of this runs for the items without an assistive technology: the
// widget's own interface, which Qt makes for every widget it shows (listener
// or not), makes an item's interface only when asked for that child, the
// items' texts are made only when asked for, and the notices below return
// at once while none listens. An item's interface
// is found again by its key (accessibleItemKey), so a screen reader keeps
// its place while the widget's items change around it; the interfaces of
// items that are gone are freed when the widget tells of a change, and
// all with the widget.
class AccessibleItems {
public:
    virtual ~AccessibleItems();
    AccessibleItems(const AccessibleItems&) = delete;
    AccessibleItems& operator=(const AccessibleItems&) = delete;

    virtual int accessibleItemCount() const = 0;
    // What stays with an item while it is the same thing ("2026-03-09/id"
    // for an event in a day), unique among the widget's items.
    virtual QString accessibleItemKey(int index) const = 0;
    virtual AccessibleItem accessibleItem(int index) const = 0;
    // The index of the item with `key`, or -1 once it is gone. By default
    // a search over the items.
    virtual int accessibleItemIndex(const QString& key) const;
    // Does what the mouse does for `action` on the item.
    virtual void doAccessibleItemAction(int index, const QString& action);
    // The item that has the keyboard (the drawn focus), or -1.
    virtual int accessibleFocusItem() const { return -1; }
    // The widget's own role and whether its child widgets are listed after
    // the items (a view whose items stand for its child widgets' text
    // lists only the items).
    virtual QAccessible::Role accessibleContainerRole() const { return QAccessible::Client; }
    // The widget's own name when it has no accessibleName() (setting one has
    // Qt make the widget's interface at once, with or without an assistive
    // technology).
    virtual QString accessibleContainerName() const { return {}; }
    virtual bool listsChildWidgets() const { return true; }

    // How many items' interfaces exist in the process: none while no
    // assistive technology asked (for tests).
    static int itemInterfaces();

protected:
    // `self` is the widget that inherits this.
    explicit AccessibleItems(QWidget* self);

    // Notices for a screen reader, each nothing while no assistive
    // technology is active.
    // The items changed (their number, order or keys): the interfaces of
    // items that are gone are freed and the change is told.
    void accessibleItemsChanged();
    // The item's text or states changed.
    void accessibleItemChanged(int index);
    // The keyboard moved to the item (the drawn focus, or where the keys
    // act): a screen reader speaks it. Told only while the widget has the
    // keyboard focus and the item is its accessibleFocusItem().
    void accessibleItemFocused(int index);
    // The selection moved from one item to another (-1 for none).
    void accessibleSelectionMoved(int from, int to);
    // The widget took the keyboard focus (from focusInEvent()): its focus
    // item is spoken once Qt has told of the widget itself, which it does
    // after the focus-in event, so that the item has the last word.
    void accessibleFocusArrived();

private:
    friend class WidgetAccessible;
    QAccessibleInterface* itemInterface(int index) const;

    QWidget* m_self;
    WidgetAccessible* m_interface = nullptr; // while Qt keeps one for the widget
    QString m_toldFocus;                     // the key of the item last told as focused
};

} // namespace tessaly
