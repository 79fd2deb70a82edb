// HourArea: the blocks as a screen reader reads them (AccessibleItems).
#include "week/HourArea.h"

#include "google/EventTexts.h"
#include "week/JaFormat.h"

#include <QAccessibleActionInterface>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tessaly {

QString HourArea::spokenName(const CalendarEvent& event, const QDateTime& day, const QString& timeLine)
{
    QString when = JaFormat::day(day) + u' ' + timeLine;
    const QDateTime end = event.end.toLocalTime();
    // The last day it runs on (an end at midnight ends the day before).
    const QDate last = end.time() == QTime(0, 0) ? end.date().addDays(-1) : end.date();
    if (!event.isAllDay && last > event.start.toLocalTime().date()) {
        // Over midnight: each piece says both ends with their days, and
        // what the drawn line adds after the times (the meeting).
        const QString times = timeText(event);
        const QString rest = timeLine.startsWith(times) ? timeLine.mid(times.size()) : QString();
        when = JaFormat::day(event.start) + u' ' + shortTime(event.start) + u'\u2013' + JaFormat::day(event.end) + u' '
            + shortTime(event.end) + rest;
    }
    QString name = event.title + u"、"_s + when;
    if (const std::optional<QString> where = place(event))
        name += u"、"_s + *where;
    return name;
}

QString HourArea::accessibleContainerName() const
{
    return u"週の予定"_s;
}

int HourArea::accessibleItemCount() const
{
    int count = 0;
    for (const Column& c : m_columns)
        count += int(c.placed.size());
    return count;
}

int HourArea::itemIndex(int day, int index) const
{
    int item = 0;
    for (int d = 0; d < day; ++d)
        item += int(m_columns[size_t(d)].placed.size());
    return item + index;
}

std::optional<HourArea::Hit> HourArea::itemHit(int item) const
{
    if (item < 0)
        return std::nullopt;
    for (int d = 0; d < int(m_columns.size()); ++d) {
        const int n = int(m_columns[size_t(d)].placed.size());
        if (item < n)
            return Hit{d, item};
        item -= n;
    }
    return std::nullopt;
}

QString HourArea::accessibleItemKey(int index) const
{
    const std::optional<Hit> hit = itemHit(index);
    if (!hit)
        return {};
    const Column& c = m_columns[size_t(hit->day)];
    return c.date.toString(Qt::ISODate) + u'/' + c.placed[hit->index].id();
}

int HourArea::accessibleItemIndex(const QString& key) const
{
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0)
        return -1;
    const QDate date = QDate::fromString(key.left(slash), Qt::ISODate);
    for (int d = 0; d < int(m_columns.size()); ++d) {
        if (m_columns[size_t(d)].date != date)
            continue;
        const int i = indexOf(d, key.mid(slash + 1));
        return i < 0 ? -1 : itemIndex(d, i);
    }
    return -1;
}

AccessibleItem HourArea::accessibleItem(int index) const
{
    AccessibleItem item;
    const std::optional<Hit> hit = itemHit(index);
    if (!hit)
        return item;
    const Column& c = m_columns[size_t(hit->day)];
    const EventBlock& block = c.blocks[size_t(hit->index)];
    item.role = QAccessible::Button;
    item.name = spokenName(block.event(), c.input.start, block.timeLine());
    item.description = block.event().calendarName;
    if (hit->index < c.arranged.size())
        item.rect = shown(hit->day, hit->index).frame.translated(origin(hit->day)).toAlignedRect();
    item.state.focusable = true;
    item.state.selectable = true;
    item.state.selected = block.selected();
    item.state.focused = hasFocus() && index == keyItem();
    item.actions = {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
    return item;
}

void HourArea::doAccessibleItemAction(int index, const QString& action)
{
    const std::optional<Hit> hit = itemHit(index);
    if (!hit)
        return;
    const CalendarEvent event = m_columns[size_t(hit->day)].placed[hit->index].event;
    if (action == QAccessibleActionInterface::pressAction()) {
        // As a click: the keyboard is on the block, and stays there when
        // the selection changes what the window shows elsewhere (the
        // right panel): the focus first, so that nothing goes from under it.
        const QPointer<HourArea> self(this);
        if (m_actions.place)
            m_actions.place(WeekKeys::Place{hit->day, event.id});
        if (self)
            setFocus(Qt::OtherFocusReason);
        if (self && m_actions.select)
            m_actions.select(event);
    } else if (action == QAccessibleActionInterface::showMenuAction()) {
        const QRect frame = accessibleItem(index).rect;
        if (m_actions.contextMenu)
            m_actions.contextMenu(event, mapToGlobal(frame.center()));
    }
}

std::pair<int, QString> HourArea::selectedItem() const
{
    if (!m_selectedID)
        return {-1, QString()};
    // The keyboard's block first: an event over two days is where the keys are.
    std::vector<int> days;
    if (m_keyPlace && m_keyPlace->id == *m_selectedID)
        days.push_back(m_keyPlace->day);
    for (int d = 0; d < int(m_columns.size()); ++d)
        days.push_back(d);
    for (const int d : days) {
        const int i = indexOf(d, *m_selectedID);
        if (i >= 0) {
            const Column& c = m_columns[size_t(d)];
            return {itemIndex(d, i), spokenName(c.placed[i].event, c.input.start,
                                                c.blocks[size_t(i)].timeLine())};
        }
    }
    return {-1, QString()};
}

int HourArea::keyItem() const
{
    if (!m_keyPlace)
        return -1;
    const int i = indexOf(m_keyPlace->day, m_keyPlace->id);
    return i < 0 ? -1 : itemIndex(m_keyPlace->day, i);
}

int HourArea::accessibleFocusItem() const
{
    // Where the keyboard is; without it, the selected block keeps its place.
    return hasFocus() ? keyItem() : selectedItem().first;
}

void HourArea::announceKeyPlace()
{
    accessibleItemFocused(keyItem());
}

} // namespace tessaly
