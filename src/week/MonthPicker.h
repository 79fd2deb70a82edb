#pragma once

#include "week/MonthGrid.h"
#include "week/MonthGridView.h"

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
//
// Its days are one Tab stop, after the chevrons: the arrows move the
// keyboard's day by a day and a week, Page Up and Page Down by a month,
// Home and End to the month's ends (turning the month when they leave it),
// and Space or Return picks it. The keyboard's day wears the focus ring.
// A picker that picks as the keys move marks each day the keys reach and
// leaves Return to its window (the due editor's "期日を付ける").
//
// For screen readers: the month's title is a heading, the weekday letters
// column headers, every day a button named by its whole date ("今日"
// added), selected when it is the picked day, disabled before the earliest
// day; pressing it picks it.
class MonthPicker : public MonthGridView {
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

    // Whether the keys pick each day they move to (see above).
    void setPicksAsKeysMove(bool on) { m_picksAsKeysMove = on; }

    // Where a day of the grid is drawn; empty when it is not in the grid.
    QRect cellRect(const QDate& day) const;
    IconButton* previousButton() const { return m_previous; }
    IconButton* nextButton() const { return m_next; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    AccessibleItem accessibleItem(int index) const override;
    void doAccessibleItemAction(int index, const QString& action) override;

Q_SIGNALS:
    void picked(const QDateTime& dayStart);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QDate shownMonth() const override { return m_month; }
    int shownWeekStart() const override { return m_firstWeekday; }
    void showMonth(const QDate& month) override { m_month = month; }
    QList<QDate> keyboardStarts() const override;
    QDate keyboardLimit(const QDate& day) const override;
    void pressDay(const QDate& day) override { pick(day); }
    void keyboardMoved(const QDate& day) override;
    bool returnPresses() const override { return !m_picksAsKeysMove; }
    QRect dayRect(const QDate& day) const override { return cellRect(day); }

private:
    void readFirstWeekday();
    QList<QList<MonthGrid::Cell>> cells() const;
    std::optional<QDate> dayAt(const QPoint& pos) const;
    int gridTop() const;
    bool isDisabled(const QDate& day) const;
    void pick(const QDate& day);

    const Clock* m_clock;
    QDateTime m_selected;
    std::optional<QDateTime> m_from;
    QDate m_month;
    int m_firstWeekday = 1;
    std::optional<QDate> m_pressed;
    bool m_picksAsKeysMove = false;
    IconButton* m_previous;
    IconButton* m_next;
};

} // namespace tessaly
