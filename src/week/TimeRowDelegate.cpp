#include "week/TimeRowDelegate.h"

#include "week/PickerTheme.h"

#include <QPainter>

namespace tessaly {

namespace {

constexpr int rowHeight = 28;
constexpr int sideInset = 12;

} // namespace

void TimeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* view = option.widget;
    const bool current = index.data(CurrentRole).toBool();
    const QRect row = option.rect;

    painter->save();
    if (current)
        painter->fillRect(row, PickerTheme::withAlpha(PickerTheme::accent(view), 0.12));

    const QRect inner = row.adjusted(sideInset, 0, -sideInset, 0);
    painter->setFont(PickerTheme::font(13, current ? QFont::Bold : QFont::Normal));
    painter->setPen(PickerTheme::primary(view));
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());

    const QString length = index.data(LengthRole).toString();
    if (!length.isEmpty()) {
        painter->setFont(PickerTheme::font(11.5));
        painter->setPen(PickerTheme::muted(view));
        painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, length);
    }
    painter->restore();
}

QSize TimeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

} // namespace tessaly
