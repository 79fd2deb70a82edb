/*
 * Paints a list row from the data its item carries, keeping no state between rows. The layers go
 * from back to front: tint, time, length, and the focus ring last, so that neither tint nor text
 * covers it.
 */
#include "week/TimeRowDelegate.h"

#include "design/FocusRing.h"
#include "design/OrbanaToolsDesign.h"

#include <QPainter>

namespace tessaly {

namespace {

constexpr int timeRowHeight = 28;
constexpr int timeSideInset = 12;

} // namespace

void TimeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool current = index.data(CurrentRole).toBool();
    const QRect row = option.rect;

    // The view paints its rows with a shared painter, so the font and pen set below must not leak
    // into the next row; restore() has to stay paired with this.
    painter->save();
    if (current) {
        QColor tint = OrbanaToolsDesign::accent();
        // Scales the accent's own alpha instead of replacing it: 1.0 becomes 0.12, 0.5 becomes
        // 0.06.
        tint.setAlphaF(tint.alphaF() * 0.12f);
        painter->fillRect(row, tint);
    }

    const QRect inner = row.adjusted(timeSideInset, 0, -timeSideInset, 0);
    painter->setFont(OrbanaToolsDesign::font(13, current ? QFont::Bold : QFont::Normal));
    painter->setPen(OrbanaToolsDesign::primary());
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());

    // An item without this role's data gives an empty string, and no length is drawn.
    const QString length = index.data(LengthRole).toString();
    if (!length.isEmpty()) {
        painter->setFont(OrbanaToolsDesign::font(11.5));
        painter->setPen(OrbanaToolsDesign::muted());
        painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, length);
    }
    // The keyboard's row.
    if ((option.state & QStyle::State_HasFocus) && FocusRing::shown(option.widget))
        FocusRing::paint(*painter, QRectF(row), 4);
    painter->restore();
}

QSize TimeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), timeRowHeight);
}

} // namespace tessaly
