#pragma once

#include "design/RovingFocus.h"

#include <QDate>
#include <QList>

#include <optional>

namespace tessaly {

// The six weeks a month picker shows, without a widget. Weekdays are numbered
// as in the "weekStart" setting: 1 = Sunday, 2 = Monday … 7 = Saturday.
class MonthGrid {
public:
    MonthGrid() = delete;

    struct Cell {
        QDate day;
        bool inMonth = false;  // in the month shown (not a neighbouring one)
        bool selected = false;
        bool today = false;
        bool disabled = false; // before the earliest day that can be picked
        bool operator==(const Cell&) const = default;
    };

    // A stored first weekday; anything outside 1…7 counts as Sunday.
    static int firstWeekday(qint64 stored);

    // The first weekday from the stored setting "weekStart".
    static int storedFirstWeekday();

    // The first day of the month that holds `day`.
    static QDate monthStart(const QDate& day);

    // `month` moved by `months`; the day of the month is kept where the target
    // month has it, else its last day.
    static QDate shift(const QDate& month, int months);

    // Six rows of seven days: the week that holds the first of `month`'s
    // month and the five after it, each row starting on `firstWeekday`.
    // Empty for an invalid date.
    static QList<QList<QDate>> weeks(const QDate& month, int firstWeekday);

    // The same grid with each day's marks.
    static QList<QList<Cell>> cells(const QDate& month, int firstWeekday, const QDate& selected,
                                    const QDate& today, const std::optional<QDate>& from);

    // The weekday column `column` (0…6) shows, numbered from 0 = Sunday.
    static int weekdayOfColumn(int column, int firstWeekday);

    // The day the keys move to from `day`: ← and → a day, ↑ and ↓ a week,
    // Page Up and Page Down a month (the day of the month kept where the
    // month has it, else its last day), Home and End the first and the last
    // day of the month. Invalid for any other key.
    static QDate stepped(const QDate& day, RovingFocus::Key key);
};

} // namespace tessaly
