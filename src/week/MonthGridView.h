#pragma once

#include "design/AccessibleItems.h"
#include "design/RovingFocus.h"

#include <QDate>
#include <QList>
#include <QWidget>

namespace tessaly {

// What the month calendars (the sidebar's small month, the month picker)
// share: six weeks of days drawn by the widget, which are one Tab stop with
// a keyboard day. The arrows move it by a day and a week, Page Up and Page
// Down by a month, Home and End to the month's ends; when it leaves the
// month shown, that month turns to it. Space (and Return, unless the window
// keeps it) acts on it as a click does. The screen reader's items are the
// month's (MonthItems), the keyboard day the focused one.
//
// A subclass tells which month it shows and how to show another, where the
// keyboard starts, and what a press does; it draws the focus ring on
// keyboardDay() while FocusRing::shown().
class MonthGridView : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    // The day the keyboard is on: the day last reached by the keys (or a
    // click) while it is in the month shown, else the first of
    // keyboardStarts() in that month, else the month's first day.
    QDate keyboardDay() const;
    // The grid's 42 days, in rows.
    QList<QDate> days() const;

    int accessibleItemCount() const override;
    QString accessibleItemKey(int index) const override;
    int accessibleFocusItem() const override;

protected:
    explicit MonthGridView(QWidget* parent = nullptr);

    // The first day of the month shown, and the first weekday (1 = Sunday).
    virtual QDate shownMonth() const = 0;
    virtual int shownWeekStart() const = 0;
    // The keys left the month shown: show the month that starts on `month`.
    virtual void showMonth(const QDate& month) = 0;
    // Where the keyboard starts in a month, the first that lies in it.
    virtual QList<QDate> keyboardStarts() const = 0;
    // The day a move by the keys lands on instead of `day` (the earliest
    // day that can be picked, say).
    virtual QDate keyboardLimit(const QDate& day) const { return day; }
    // Space, or Return: as a click on `day`.
    virtual void pressDay(const QDate& day) = 0;
    // The keys moved to `day`.
    virtual void keyboardMoved(const QDate& day) { Q_UNUSED(day); }
    // Whether Return presses the day (else it is left to the window).
    virtual bool returnPresses() const { return true; }
    // Where `day` is drawn; empty when it is not in the grid.
    virtual QRect dayRect(const QDate& day) const = 0;

    bool inShownMonth(const QDate& day) const;
    void setKeyboardDay(const QDate& day) { m_keyDay = day; }
    // The month shown moves by `months`: the keyboard day goes along, on
    // the same day of the month (call before the month moves).
    void turnKeyboardDay(int months);

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QDate m_keyDay;
};

} // namespace tessaly
