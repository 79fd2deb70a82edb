#pragma once

#include <QStyledItemDelegate>

namespace tessaly {

// Draws one row of a time chip's list: the time (bold and tinted when it is
// the chip's current time) and, at the right, the length the row stands for;
// the keyboard's row in the focus ring.
class TimeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Item data the rows carry besides their text.
    enum Role { LengthRole = Qt::UserRole + 1, CurrentRole, MomentRole };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tessaly
