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
// The interface that reads these is the one Qt makes for the widget when it
// shows it, in place of Qt's generic one; it asks nothing of the widget
// until an assistive technology asks it.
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
    // The name made at the time of asking (what the widget draws), or ""
    // for the widget's accessibleName(). Setting that name has Qt make the
    // widget's interface at once, with or without an assistive technology.
    virtual QString accessibleNameNow() const { return {}; }
    // A description made at the time of asking (what the look tells, such
    // as a passed day); "" leaves the widget's own description or tooltip.
    virtual QString accessibleDescriptionNow() const { return {}; }

private:
    friend class WidgetAccessible;
    WidgetAccessible* m_controlInterface = nullptr; // while Qt keeps one for the widget
};

} // namespace tessaly
