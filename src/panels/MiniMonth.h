#pragma once

#include "core/DateInterval.h"
#include "week/MonthGridView.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace tessaly {

class CalendarModel;
class Clock;
class IconButton;

// The small month at the top of the calendar sidebar: one month as six weeks,
// today marked, the week the week table shows highlighted. The chevrons leaf
// through the months without moving the week table; a click on a day moves
// the week table there. The first weekday and the shown week come from the
// model, which is written to only through CalendarModel::go().
//
// Its days are one Tab stop, after the chevrons: the arrows move the
// keyboard's day by a day and a week, Page Up and Page Down by a month, Home
// and End to the month's ends (leafing when they leave the month shown),
// and Space or Return goes to that day as a click does. The keyboard's day
// wears the focus ring.
//
// For screen readers: the month's title is a heading, the weekday letters
// column headers, and every day a button named by its whole date ("今日"
// added), selected while the week table shows its week; pressing it does
// what a click does.
//
// Two states: following the model (the month of the model's anchor is shown)
// and leafed (a month the user leafed to). A click on a day, or any change of
// the model's anchor, returns to following.
class MiniMonth : public MonthGridView {
    Q_OBJECT
public:
    // How a day's number is drawn; the first that applies wins.
    enum class Ink {
        Today,      // bold, background colour on an accent square
        OtherMonth, // muted at 60 % (Sundays too)
        Sunday,     // red; Saturday is not marked
        Plain,      // primary colour
    };

    struct Day {
        QDate date;
        Ink ink = Ink::Plain;
        bool operator==(const Day&) const = default;
    };

    struct Week {
        QList<Day> days;  // seven, from the first weekday
        bool shown = false; // the week table shows this week
        bool operator==(const Week&) const = default;
    };

    struct Grid {
        QDate monthStart;     // the first day of the month shown
        QString title;        // "2026年12月"
        QStringList weekdays; // seven one-character labels, first weekday first
        QList<Week> weeks;    // always six; empty only for an invalid date
    };

    // The month that holds `shown`, laid out from `weekStart` (1 = Sunday …
    // 7 = Saturday; any other value counts as Sunday). A row is marked shown
    // when the start of its first day lies in `shownWeek` (start included,
    // end not). Pure: the same arguments give the same grid.
    static Grid grid(const QDate& shown, int weekStart, const QDate& today, const DateInterval& shownWeek);

    // The seven weekday labels from the table 日 月 火 水 木 金 土, starting at
    // `weekStart` (outside 1…7: Sunday).
    static QStringList weekdayLabels(int weekStart);

    // Today comes from the model's clock.
    explicit MiniMonth(CalendarModel& model, QWidget* parent = nullptr);

    // The month the user leafed to (its first day); none while following the
    // model.
    std::optional<QDate> month() const { return m_month; }
    // Leafs by whole calendar months from the month shown (the chevrons use ±1).
    void leaf(int months);
    // The grid as drawn now.
    Grid grid() const;

    // Where a day of the grid is drawn; empty when it is not in the grid.
    QRect cellRect(const QDate& day) const;
    // Where a week row is drawn (its highlight), 0…5.
    QRect rowRect(int row) const;
    IconButton* previousButton() const { return m_previous; }
    IconButton* nextButton() const { return m_next; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QString accessibleContainerName() const override { return QStringLiteral("小さな月"); }
    AccessibleItem accessibleItem(int index) const override;
    void doAccessibleItemAction(int index, const QString& action) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QDate shownMonth() const override;
    int shownWeekStart() const override;
    void showMonth(const QDate& month) override { m_month = month; }
    QList<QDate> keyboardStarts() const override;
    void pressDay(const QDate& day) override { goTo(day); }
    QRect dayRect(const QDate& day) const override { return cellRect(day); }

private:
    void anchorMoved();
    void placeButtons();
    std::optional<QDate> dayAt(const QPoint& pos) const;
    void goTo(const QDate& day);
    qreal columnWidth() const;

    CalendarModel& m_model;
    const Clock& m_clock;
    std::optional<QDate> m_month;
    // The anchor last seen, so that only a real move returns to following.
    QDateTime m_anchor;
    std::optional<QDate> m_pressed;
    IconButton* m_previous;
    IconButton* m_next;
};

} // namespace tessaly
