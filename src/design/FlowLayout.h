#pragma once

#include <QLayout>
#include <QList>

namespace tessaly {

// Items side by side, in order, starting a new line whenever the next item
// would not fit in the width: a row of chips that wraps instead of growing
// wider than its container. Items keep their preferred width (never more
// than the whole line) and are centred vertically in their line; hidden
// items take no room. An item added as kept with the next one starts a new
// line with it rather than end a line alone (an arrow and what it points
// to).
class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Adds a widget that goes onto the same line as the next shown item.
    void addWidgetKeptWithNext(QWidget* widget);
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The number of lines the items take at a width (for tests).
    int lineCount(int width) const;

private:
    // Places the items in `rect` (only when `apply`); returns the height
    // used and, through `lines`, how many lines.
    int arrange(const QRect& rect, bool apply, int* lines = nullptr) const;

    QList<QLayoutItem*> m_items;
    QList<bool> m_keptWithNext;
    int m_horizontal;
    int m_vertical;
};

} // namespace tessaly
