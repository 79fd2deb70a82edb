#pragma once

#include "design/AccessibleItems.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>

namespace tessaly {

// What a month calendar (the sidebar's small month, a month picker) tells a
// screen reader, item by item: its title as a heading, the seven weekday
// letters as column headers, then its days, row by row, as buttons named by
// their whole dates ("2026年12月9日 水曜日", "、今日" added for today)
// whose press does what a click does.
class MonthItems {
public:
    MonthItems() = delete;

    static constexpr int leading = 1 + 7; // the title and the weekdays

    // The number of items for `days` days.
    static int count(qsizetype days) { return days > 0 ? leading + int(days) : 0; }
    // The grid's day of item `index`, or -1 for the title and the weekdays.
    static int dayOf(int index) { return index >= leading ? index - leading : -1; }
    static int itemOf(int day) { return day < 0 ? -1 : leading + day; }
    // The key of item `index` among `days` (the grid's days in order).
    static QString key(int index, const QList<QDate>& days);

    static AccessibleItem title(const QString& text, const QRect& rect);
    static AccessibleItem weekday(const QString& letter, const QRect& rect);
    // A day, `focused` while it holds the keyboard's place in a focused
    // calendar. The caller adds what else it marks (selected, disabled).
    static AccessibleItem day(const QDate& day, bool today, bool focused, const QRect& rect);
};

} // namespace tessaly
