#pragma once

#include "week/MonthGrid.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <optional>

namespace tessaly {

class Clock;
class IconButton;

// A small month calendar for picking one day: the month's name with buttons
// to the previous and next month, a row of weekday names, and six weeks of
// days. Marks the selected day and today, greys out days of the neighbouring
// months, and refuses the days before `from`'s day. The first weekday follows
// the stored setting "weekStart".
//
// It does not act on a pick itself: `picked` carries the start of the day,
// and the owner decides what follows (a day chip closes its popover).
class MonthPicker : public QWidget {
    Q_OBJECT
public:
    MonthPicker(const QDateTime& selected, std::optional<QDateTime> from, QWidget* parent = nullptr);
    // `clock` gives today's date; it must outlive the picker.
    MonthPicker(const QDateTime& selected, std::optional<QDateTime> from, const Clock& clock,
                QWidget* parent = nullptr);

    QDateTime selected() const { return m_selected; }
    void setSelected(const QDateTime& selected);
    // Turns to the month of the selected day (as showing the picker does).
    void showSelectedMonth();
    std::optional<QDateTime> from() const { return m_from; }
    void setFrom(std::optional<QDateTime> from);

    // The first day of the month shown.
    QDate month() const { return m_month; }
    // Moves the month shown by `months` (the chevron buttons use ±1).
    void shift(int months);
    // 1 = Sunday … 7 = Saturday.
    int firstWeekday() const { return m_firstWeekday; }

    // Where a day of the grid is drawn; empty when it is not in the grid.
    QRect cellRect(const QDate& day) const;
    IconButton* previousButton() const { return m_previous; }
    IconButton* nextButton() const { return m_next; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(const QDateTime& dayStart);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void readFirstWeekday();
    QList<QList<MonthGrid::Cell>> cells() const;
    std::optional<QDate> dayAt(const QPoint& pos) const;
    int gridTop() const;

    const Clock* m_clock;
    QDateTime m_selected;
    std::optional<QDateTime> m_from;
    QDate m_month;
    int m_firstWeekday = 1;
    std::optional<QDate> m_pressed;
    IconButton* m_previous;
    IconButton* m_next;
};

} // namespace tessaly
