#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace tessaly {

// The accessible interface of a combo box named by what it sets (the
// settings' "いつもの通知", the editor's "カレンダー"), with the chosen
// entry as its value: Qt's own names a combo box by its value on Linux and
// leaves the label to a relation. Its list is its child, it opens by its
// press action, and it says whether it is open. Made by WidgetAccessible's
// factory for a combo box given a name with name().
class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* combo);

    // Names `combo` (makes nothing until an assistive technology asks).
    static void name(QComboBox* combo, const QString& name);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    QComboBox* combo() const;
};

} // namespace tessaly
