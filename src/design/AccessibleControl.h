#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

namespace tessaly {

class WidgetAccessible;

// A widget that tells assistive technologies more than its Qt class does:
// what it is (a page tab, a radio button, a button drawn on a plain
// widget), the states it draws (selected, checked, expanded) and what a
// click does, so that a screen reader can read it and press it.
//
// As with AccessibleItems, Qt makes the interface that reads these only
// while an assistive technology is active.
class AccessibleControl {
public:
    AccessibleControl();
    virtual ~AccessibleControl();
    AccessibleControl(const AccessibleControl&) = delete;
    AccessibleControl& operator=(const AccessibleControl&) = delete;

    virtual QAccessible::Role accessibleRole() const = 0;
    // Adds what the widget draws to the states Qt finds itself (enabled,
    // focusable, focused…).
    virtual void addAccessibleState(QAccessible::State& state) const { Q_UNUSED(state); }
    // What a click can do, the default first; pressAction() by default.
    virtual QStringList accessibleActions() const;
    // Does `action` as the mouse would.
    virtual void doAccessibleAction(const QString& action) = 0;
    // A description made at the time of asking (what the look tells, such
    // as a passed day); "" leaves the widget's own description or tooltip.
    virtual QString accessibleDescriptionNow() const { return {}; }

private:
    friend class WidgetAccessible;
    WidgetAccessible* m_controlInterface = nullptr; // while Qt keeps one for the widget
};

} // namespace tessaly
