#pragma once

#include "design/AccessibleControl.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace tessaly {

class IconButton;
class LineLabel;

// The one-line confirmation after a change to the calendar: a check mark,
// the notice (cut to one line), "元に戻す（Ctrl+Z）" while there is something
// to undo, and a close button, on a faint accent tint. The bar keeps no
// state: its owner says what it shows and what its buttons do. The undo
// button has no shortcut of its own; the window's undo keys do the same.
//
// A screen reader reads the bar as an alert named by its notice, which its
// owner announces as it appears (announce()).
class ChangeNoticeBar : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    ChangeNoticeBar(const QString& text, bool canUndo, std::function<void()> undo, std::function<void()> close,
                    QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool canUndo() const;
    void setCanUndo(bool canUndo);

    LineLabel* label() const { return m_label; }
    QPushButton* undoButton() const { return m_undo; }
    IconButton* closeButton() const { return m_close; }

    static QString undoTitle();

    // Tells a screen reader of the notice shown now, as an alert that
    // appears.
    void announce();
    // Tells a screen reader that the text changed (before the bar shows
    // again with it).
    void tellRenamed();

    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }
    QStringList accessibleActions() const override { return {}; }
    void doAccessibleAction(const QString&) override {}
    QString accessibleNameNow() const override { return text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineLabel* m_label;
    QPushButton* m_undo;
    IconButton* m_close;
    std::function<void()> m_undoAction;
    std::function<void()> m_closeAction;
};

} // namespace tessaly
