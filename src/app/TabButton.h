#pragma once

#include "design/AccessibleControl.h"

#include <QAbstractButton>

namespace tessaly {

// One tab of the toolbar: its label at 14 pixels, padded 14 left and right
// in a 46-pixel-high frame that takes clicks over its whole rectangle. The
// selected tab is bold in the primary colour and underlined 2 pixels in the
// accent colour; the other is regular, muted and not underlined. Never
// shows a focus ring. A screen reader reads it as a page tab, selected
// while it is the selected tab.
class TabButton : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    TabButton(const QString& label, QWidget* parent = nullptr);

    bool selected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    void addAccessibleState(QAccessible::State& state) const override;
    void doAccessibleAction(const QString& action) override;

    static constexpr int tabHeight = 46;
    static constexpr int underline = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    bool m_selected = false;
};

} // namespace tessaly
