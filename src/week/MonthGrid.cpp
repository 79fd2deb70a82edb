/*
 * Does the calendar arithmetic of a month picker on plain QDate values, with no state of its own.
 * weeks() lays out the days, cells() adds marks to that layout, and stepped() turns a key into a
 * target day. Weekday settings pass through firstWeekday() before they are used, so a bad value
 * still gives a usable grid.
 */
#include "week/MonthGrid.h"

#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace tessaly {

int MonthGrid::firstWeekday(qint64 stored)
{
    return stored >= 1 && stored <= 7 ? int(stored) : 1;
}

int MonthGrid::storedFirstWeekday()
{
    return firstWeekday(UserDefaults::standard().integer(u"weekStart"_s, 1));
}

QDate MonthGrid::monthStart(const QDate& day)
{
    // An invalid day stays invalid, which weeks() relies on to return an empty grid.
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

QDate MonthGrid::shift(const QDate& month, int months)
{
    const QDate moved = month.addMonths(months);
    // A move that gives no valid date returns the month unchanged, so the caller stays where it
    // was.
    return moved.isValid() ? moved : month;
}

QList<QList<QDate>> MonthGrid::weeks(const QDate& month, int firstWeekday)
{
    const QDate first = monthStart(month);
    if (!first.isValid())
        return {};
    const int weekday = first.dayOfWeek() % 7; // 0 = Sunday
    // Counts the days shown before the first. With weeks starting on Monday (2) and a first on a
    // Sunday (0), (0 - 1 + 7) % 7 = 6 days lead. The class name is needed because the parameter
    // hides the function.
    const int lead = (weekday - (MonthGrid::firstWeekday(firstWeekday) - 1) + 7) % 7;
    const QDate gridStart = first.addDays(-lead);
    QList<QList<QDate>> rows;
    for (int w = 0; w < 6; ++w) {
        QList<QDate> row;
        for (int d = 0; d < 7; ++d) {
            const QDate day = gridStart.addDays(7 * w + d);
            // Days beyond QDate's range are left out, so a row there can hold fewer than seven.
            if (day.isValid())
                row.append(day);
        }
        rows.append(row);
    }
    return rows;
}

QList<QList<MonthGrid::Cell>> MonthGrid::cells(const QDate& month, int firstWeekday, const QDate& selected,
                                               const QDate& today, const std::optional<QDate>& from)
{
    QList<QList<Cell>> rows;
    for (const QList<QDate>& week : weeks(month, firstWeekday)) {
        QList<Cell> row;
        for (const QDate& day : week) {
            Cell cell;
            cell.day = day;
            cell.inMonth = day.year() == month.year() && day.month() == month.month();
            cell.selected = day == selected;
            cell.today = day == today;
            // Without an earliest day nothing is disabled; the earliest day itself can still be
            // picked.
            cell.disabled = from && day < *from;
            row.append(cell);
        }
        rows.append(row);
    }
    return rows;
}

int MonthGrid::weekdayOfColumn(int column, int firstWeekday)
{
    // With a Monday start (2), column 0 gives 1 (Monday) and column 6 gives 7 % 7 = 0 (Sunday).
    return (column + MonthGrid::firstWeekday(firstWeekday) - 1) % 7;
}

QDate MonthGrid::stepped(const QDate& day, RovingFocus::Key key)
{
    if (!day.isValid())
        return {};
    switch (key) {
    case RovingFocus::Key::Left:
        return day.addDays(-1);
    case RovingFocus::Key::Right:
        return day.addDays(1);
    case RovingFocus::Key::Up:
        return day.addDays(-7);
    case RovingFocus::Key::Down:
        return day.addDays(7);
    case RovingFocus::Key::PageUp:
        return day.addMonths(-1);
    case RovingFocus::Key::PageDown:
        return day.addMonths(1);
    case RovingFocus::Key::Home:
        return monthStart(day);
    case RovingFocus::Key::End:
        // Going to the first of the next month and back a day gives the right end for 28 to 31
        // days.
        return monthStart(day).addMonths(1).addDays(-1);
    default:
        return {};
    }
}

} // namespace tessaly
