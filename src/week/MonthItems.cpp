/*
 * Maps the flat item numbers of a month calendar to a title, seven weekday letters and the days,
 * and fills in what a screen reader is told about them. The builders set the common role, name and
 * state; the calendar supplies texts and rectangles.
 */
#include "week/MonthItems.h"

#include "week/JaFormat.h"

#include <QAccessibleActionInterface>

using namespace Qt::StringLiterals;

namespace tessaly {

QString MonthItems::key(int index, const QList<QDate>& days)
{
    if (index == 0)
        return u"title"_s;
    if (index < leading)
        return u"weekday/"_s + QString::number(index - 1);
    // Days are keyed by date, not position, so a key names the same day after the month turns. An
    // index past the end yields an empty string.
    return days.value(dayOf(index)).toString(Qt::ISODate);
}

AccessibleItem MonthItems::title(const QString& text, const QRect& rect)
{
    AccessibleItem item;
    item.role = QAccessible::Heading;
    item.name = text;
    item.rect = rect;
    return item;
}

AccessibleItem MonthItems::weekday(const QString& letter, const QRect& rect)
{
    AccessibleItem item;
    item.role = QAccessible::ColumnHeader;
    item.name = letter;
    item.rect = rect;
    return item;
}

AccessibleItem MonthItems::day(const QDate& day, bool today, bool focused, const QRect& rect)
{
    AccessibleItem item;
    item.role = QAccessible::Button;
    item.name = JaFormat::fullDay(day);
    if (today)
        item.name += u"、今日"_s;
    item.rect = rect;
    item.state.focusable = true;
    item.state.focused = focused;
    item.state.selectable = true;
    item.actions = {QAccessibleActionInterface::pressAction()};
    return item;
}

} // namespace tessaly
