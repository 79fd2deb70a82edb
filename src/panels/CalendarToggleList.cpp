/*
 * Draws a column of equally high check rows and turns clicks, keys and screen reader actions on
 * them into calls of one toggle callback. These all end in click, which changes no state itself: a
 * row looks different once the owner calls setCalendars or setVisible. Painting, hit tests and
 * accessibility find rows by arithmetic on the shared row height. m_visible is kept as long as
 * m_calendars, and m_current is -1 or a valid row.
 */
#include "panels/CalendarToggleList.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/PlainToolTip.h"
#include "panels/CalendarToggleRow.h"

#include <QAccessibleActionInterface>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace tessaly {

CalendarToggleList::CalendarToggleList(std::function<void(const CalendarInfo&)> toggle, QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
    , m_toggle(std::move(toggle))
    , m_font(CalendarToggleRow::font())
    , m_rowHeight(CalendarToggleRow::height(m_font))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    // qOverload picks the update that takes no arguments, which repaints the whole list in the new
    // appearance.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void CalendarToggleList::setCalendars(QList<CalendarInfo> calendars, std::vector<bool> visible)
{
    bool same = calendars.size() == m_calendars.size();
    // (Read through at(): the lists are shared with the model's, and
    // operator[] would copy all of them first.)
    for (qsizetype i = 0; same && i < calendars.size(); ++i)
        same = calendars.at(i).id == m_calendars.at(i).id;
    const bool resized = calendars.size() != m_calendars.size();
    m_calendars = std::move(calendars);
    m_visible = std::move(visible);
    // Calendars without a flag count as hidden and surplus flags are dropped; code that indexes
    // m_visible by row relies on the equal length.
    m_visible.resize(size_t(m_calendars.size()), false);
    // A press under way is forgotten, since its row may now hold another calendar.
    m_pressed = -1;
    // Dropped before the accessibility calls below, so that keys asked for from then on come from
    // the new list.
    m_keys.reset();
    // Changed calendars keep the row number where they can: row 5 of a list now 3 long becomes 2,
    // and -1 becomes 0 once there are rows.
    if (!same)
        m_current = m_calendars.isEmpty() ? -1 : std::min<qsizetype>(std::max<qsizetype>(m_current, 0), m_calendars.size() - 1);
    // The hinted height depends on the number of rows alone, so new content in as many rows needs
    // no new layout.
    if (resized)
        updateGeometry();
    update();
    // With the same ids, names and flags may still differ, so the items are reported changed one
    // by one and the list itself is not.
    if (same) {
        for (qsizetype i = 0; i < m_calendars.size(); ++i)
            accessibleItemChanged(int(i));
    } else
        accessibleItemsChanged();
}

void CalendarToggleList::setVisible(const std::vector<bool>& visible)
{
    // Stops at the shorter of the two; rows without a new flag keep theirs.
    for (qsizetype i = 0; i < m_calendars.size() && size_t(i) < visible.size(); ++i) {
        if (m_visible[size_t(i)] == visible[size_t(i)])
            continue;
        m_visible[size_t(i)] = visible[size_t(i)];
        updateRow(i);
        accessibleItemChanged(int(i));
    }
}

void CalendarToggleList::setCurrent(qsizetype row)
{
    // Moving to the same row does nothing, so an arrow key pressed at either end neither scrolls
    // nor announces the row again.
    if (row < 0 || row >= m_calendars.size() || row == m_current)
        return;
    // Both rows are repainted, as the ring leaves one and enters the other.
    updateRow(m_current);
    m_current = row;
    updateRow(m_current);
    reveal();
    if (hasFocus())
        accessibleItemFocused(int(row));
}

QRect CalendarToggleList::rowRect(qsizetype row) const
{
    return QRect(0, int(row) * m_rowHeight, width(), m_rowHeight);
}

qsizetype CalendarToggleList::rowAt(const QPoint& point) const
{
    // Negative positions are caught before the division: -5 / 24 is 0 in C++ and would name the
    // first row.
    if (point.y() < 0 || point.x() < 0 || point.x() >= width() || m_rowHeight <= 0)
        return -1;
    const qsizetype row = point.y() / m_rowHeight;
    return row < m_calendars.size() ? row : -1;
}

QString CalendarToggleList::toolTipOf(qsizetype row) const
{
    return CalendarToggleRow::helpText(m_calendars.at(row), m_visible[size_t(row)]);
}

QSize CalendarToggleList::sizeHint() const
{
    // As high as all the rows; no wider than the column is made.
    return QSize(CalendarToggleRow::minimumWidth(), int(m_calendars.size()) * m_rowHeight);
}

QSize CalendarToggleList::minimumSizeHint() const
{
    return sizeHint();
}

QVariant CalendarToggleList::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Where the keyboard is: the scroll area brings this into sight.
    if (query == Qt::ImCursorRectangle && m_current >= 0)
        return rowRect(m_current);
    return QWidget::inputMethodQuery(query);
}

QString CalendarToggleList::accessibleContainerName() const
{
    return u"カレンダー"_s;
}

const CalendarToggleList::Keys& CalendarToggleList::keys() const
{
    if (!m_keys) {
        Keys made;
        made.keys.reserve(m_calendars.size());
        made.index.reserve(m_calendars.size());
        for (qsizetype i = 0; i < m_calendars.size(); ++i) {
            QString key = m_calendars.at(i).id;
            // Three calendars with the id "a" get the keys "a", "a", newline, "2" and "a",
            // newline, "3". The keys stay unique, so index leads each one back to its own row.
            for (int n = 2; made.index.contains(key); ++n)
                key = m_calendars.at(i).id + u'\n' + QString::number(n);
            made.index.insert(key, int(i));
            made.keys.append(key);
        }
        m_keys = std::move(made);
    }
    return *m_keys;
}

QString CalendarToggleList::accessibleItemKey(int index) const
{
    // An index out of range gives an empty key, and an unknown key gives -1 in the lookup below.
    return keys().keys.value(index);
}

int CalendarToggleList::accessibleItemIndex(const QString& key) const
{
    return keys().index.value(key, -1);
}

AccessibleItem CalendarToggleList::accessibleItem(int index) const
{
    const CalendarInfo& calendar = m_calendars.at(index);
    const bool visible = m_visible[size_t(index)];
    AccessibleItem item;
    item.role = QAccessible::CheckBox;
    item.name = CalendarToggleRow::shownName(calendar);
    item.description = CalendarToggleRow::helpText(calendar, visible);
    item.rect = rowRect(index);
    item.state.focusable = true;
    item.state.focused = hasFocus() && index == m_current;
    item.state.checkable = true;
    item.state.checked = visible;
    item.actions = {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
    return item;
}

void CalendarToggleList::doAccessibleItemAction(int index, const QString& action)
{
    Q_UNUSED(action); // toggling is what a press does
    if (index >= 0 && index < m_calendars.size())
        click(index);
}

int CalendarToggleList::accessibleFocusItem() const
{
    return hasFocus() ? int(m_current) : -1;
}

void CalendarToggleList::paintEvent(QPaintEvent* event)
{
    if (m_calendars.isEmpty() || m_rowHeight <= 0)
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    // Rows outside the area to repaint are left out: with a height of 24, an area from y 30 to 70
    // draws rows 1 and 2.
    const qsizetype first = std::max(0, area.top() / m_rowHeight);
    const qsizetype last = std::min<qsizetype>(m_calendars.size() - 1, area.bottom() / m_rowHeight);
    const bool ring = FocusRing::shown(this);
    for (qsizetype row = first; row <= last; ++row)
        CalendarToggleRow::paint(painter, rowRect(row), m_font, m_calendars.at(row), m_visible[size_t(row)],
                                 ring && row == m_current);
}

void CalendarToggleList::mousePressEvent(QMouseEvent* event)
{
    // Ignoring the event lets it go on to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = rowAt(event->position().toPoint());
}

void CalendarToggleList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared whatever happens next, so a release elsewhere also ends the press.
    const qsizetype pressed = std::exchange(m_pressed, -1);
    // A click is a press and a release on the same row.
    if (pressed >= 0 && rowAt(event->position().toPoint()) == pressed)
        click(pressed);
}

void CalendarToggleList::keyPressEvent(QKeyEvent* event)
{
    // Keys on the number pad carry KeypadModifier and are let through; with another modifier, such
    // as Shift, the key goes to the base class.
    if (m_calendars.isEmpty() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Clamped, not wrapped: Up on row 0 stays there, and the key still counts as handled.
        setCurrent(std::max<qsizetype>(m_current - 1, 0));
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        setCurrent(std::min<qsizetype>(m_current + 1, m_calendars.size() - 1));
        break;
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_current >= 0)
            click(m_current);
        break;
    default:
        // Returns before the accept below, so the base class decides what becomes of other keys.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CalendarToggleList::focusInEvent(QFocusEvent* event)
{
    reveal();
    QWidget::focusInEvent(event); // repaints the rows, the key's ring with them
    // The list is told first (Qt does so after this), then its row.
    accessibleFocusArrived();
}

bool CalendarToggleList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype row = rowAt(help->pos());
        if (row >= 0)
            PlainToolTip::show(help->globalPos(), toolTipOf(row), this, rowRect(row));
        else
            event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void CalendarToggleList::click(qsizetype row)
{
    const CalendarInfo calendar = m_calendars.at(row); // the toggle may change the list
    if (m_toggle)
        m_toggle(calendar);
}

void CalendarToggleList::updateRow(qsizetype row)
{
    // The row may be -1 here: setCurrent passes the old row even when there was none.
    if (row >= 0 && row < m_calendars.size())
        update(rowRect(row));
}

void CalendarToggleList::reveal()
{
    if (m_current < 0)
        return;
    // Stops at the nearest scroll area around the list. That one is given the whole widget, and
    // the cursor rectangle from inputMethodQuery narrows this to the current row.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            scroll->ensureWidgetVisible(this, 0, 0);
            return;
        }
    }
}

} // namespace tessaly
