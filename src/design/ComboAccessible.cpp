/*
 * Describes a combo box to assistive technologies, reading its name, value and open state from the
 * live widget at each query, so nothing here has to be kept in step. The popup's view is its
 * single child, and child(), childCount() and indexOfChild() must agree on that.
 */
#include "design/ComboAccessible.h"

#include "design/WidgetAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace tessaly {

ComboAccessible::ComboAccessible(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
    // Qt reports objects connected to this signal as controlled by the combo box.
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
}

void ComboAccessible::name(QComboBox* combo, const QString& name)
{
    WidgetAccessible::setRole(combo, QAccessible::ComboBox, name);
    // Its list, which has the keyboard while it is open, by the same name.
    combo->view()->setAccessibleName(name);
}

QComboBox* ComboAccessible::combo() const
{
    // The cast holds because the constructor accepts only a QComboBox.
    return static_cast<QComboBox*>(widget());
}

QString ComboAccessible::text(QAccessible::Text t) const
{
    // An editable box reports what is typed, which need not be one of its entries.
    if (t == QAccessible::Value)
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    // An accessibleName() set on the widget wins, through the base class; the name given by name()
    // is used only without one.
    if (t == QAccessible::Name && combo()->accessibleName().isEmpty())
        return WidgetAccessible::givenName(combo());
    return QAccessibleWidget::text(t);
}

QAccessible::State ComboAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view() && combo()->view()->isVisible();
    // Set as the opposite of expanded, so exactly one of the two is true.
    s.collapsed = !s.expanded;
    s.editable = combo()->isEditable();
    return s;
}

int ComboAccessible::childCount() const
{
    // The list it opens, as Qt's own has it.
    return combo()->view() ? 1 : 0;
}

QAccessibleInterface* ComboAccessible::child(int index) const
{
    if (index != 0 || !combo()->view())
        return nullptr;
    return QAccessible::queryAccessibleInterface(combo()->view());
}

int ComboAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
}

QStringList ComboAccessible::actionNames() const
{
    return {showMenuAction(), pressAction(), setFocusAction()};
}

void ComboAccessible::doAction(const QString& action)
{
    if (action == showMenuAction() || action == pressAction()) {
        // Both actions toggle: the same action that opens the list closes it when it is open.
        if (combo()->view() && combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}

} // namespace tessaly
