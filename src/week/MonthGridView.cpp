/*
 * Handles the keyboard and the screen reader's focus for a month calendar, leaving drawing and
 * picking to the subclass. The remembered day counts only while it lies in the month shown;
 * keyboardDay() applies that rule, and the other methods go through it. A key is turned into a day
 * by MonthGrid, limited by the subclass, stored, and then announced.
 */
#include "week/MonthGridView.h"

#include "week/MonthGrid.h"
#include "week/MonthItems.h"

#include <QKeyEvent>

namespace tessaly {

MonthGridView::MonthGridView(QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
{
}

bool MonthGridView::inShownMonth(const QDate& day) const
{
    const QDate month = shownMonth();
    return day.isValid() && day.year() == month.year() && day.month() == month.month();
}

QDate MonthGridView::keyboardDay() const
{
    if (inShownMonth(m_keyDay))
        return m_keyDay;
    for (const QDate& day : keyboardStarts()) {
        if (inShownMonth(day))
            return day;
    }
    return shownMonth();
}

QList<QDate> MonthGridView::days() const
{
    QList<QDate> out;
    for (const QList<QDate>& week : MonthGrid::weeks(shownMonth(), shownWeekStart()))
        out << week;
    return out;
}

void MonthGridView::turnKeyboardDay(int months)
{
    m_keyDay = MonthGrid::shift(keyboardDay(), months);
}

void MonthGridView::keyPressEvent(QKeyEvent* event)
{
    const RovingFocus::Key key = RovingFocus::of(event, returnPresses());
    if (key == RovingFocus::Key::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the target is known, so a key that leads nowhere is not passed on to the
    // parent widget.
    event->accept();
    const QDate from = keyboardDay();
    if (key == RovingFocus::Key::Press) {
        if (from.isValid())
            pressDay(from);
        return;
    }
    // The limit is applied first, since it can bring the day back into the month shown, and then
    // no month has to turn.
    const QDate to = keyboardLimit(MonthGrid::stepped(from, key));
    if (!to.isValid())
        return;
    // Stored before the hooks below run, so that keyboardDay() answers with the new day once its
    // month is shown.
    m_keyDay = to;
    if (!inShownMonth(to)) {
        showMonth(MonthGrid::monthStart(to));
        accessibleItemsChanged();
    }
    update();
    keyboardMoved(to);
    RovingFocus::moved(this, dayRect(to));
    accessibleItemFocused(accessibleFocusItem());
}

void MonthGridView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event); // repaints the days, the key's ring with them
    accessibleFocusArrived();
}

int MonthGridView::accessibleItemCount() const
{
    return MonthItems::count(days().size());
}

QString MonthGridView::accessibleItemKey(int index) const
{
    return MonthItems::key(index, days());
}

int MonthGridView::accessibleFocusItem() const
{
    // A day that is not in the grid has index -1, which itemOf() passes on as -1, the same answer
    // as without focus.
    return hasFocus() ? MonthItems::itemOf(int(days().indexOf(keyboardDay()))) : -1;
}

} // namespace tessaly
