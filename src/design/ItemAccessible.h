#pragma once

#include "design/AccessibleItems.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>

namespace tessaly {

class WidgetAccessible;

// The accessible interface of one drawn item (AccessibleItems): no object
// of its own, its parent the interface of the widget that draws it. It
// reads the item afresh at every question, through its key, so it always
// tells what is drawn now, and turns invalid once the item is gone.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(WidgetAccessible* owner, QString key, int index);

    const QString& key() const { return m_key; }
    // The item's index now, or -1 when it is gone (or its widget).
    int index() const;
    void setIndexHint(int index) const { m_index = index; }
    void detach() { m_owner = nullptr; }

    static int alive();

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString& action) const override;
    QString localizedActionDescription(const QString& action) const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    ~ItemAccessible() override;

private:
    AccessibleItems* items() const;
    AccessibleItem item() const;

    WidgetAccessible* m_owner;
    QString m_key;
    mutable int m_index;
};

} // namespace tessaly
