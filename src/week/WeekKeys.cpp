/*
 * Turns a week's events into one ordered list per day and answers where a key leads from a given
 * place. The constructor builds the lists and the queries only read them, so changed events call
 * for a newly built object. Places are looked up by day and id on each call, so one whose event
 * has gone is simply not found. All-day and timed items share a list and are told apart by the
 * sign of their minute.
 */
#include "week/WeekKeys.h"

#include <algorithm>
#include <cstdlib>

namespace tessaly {

WeekKeys::WeekKeys(const QList<Day>& days)
{
    for (const Day& day : days) {
        QList<Item> items;
        for (const QString& id : day.allDay)
            items.append({id, -1});
        QList<Timed> timed = day.timed;
        std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.minute < b.minute; });
        // Sorting uses the minutes as given, but the stored one is never below 0: a block at -30
        // is kept as 0, since a negative minute would make isAllDay take it for a chip.
        for (const Timed& t : timed)
            items.append({t.id, std::max(t.minute, 0)});
        m_days.append(items);
    }
}

bool WeekKeys::isEmpty() const
{
    return std::all_of(m_days.cbegin(), m_days.cend(), [](const QList<Item>& d) { return d.isEmpty(); });
}

// An id is expected once per day; with a repeat the first match wins. The range check on the day
// lets callers index m_days once the result is 0 or more.
int WeekKeys::indexOf(const Place& place) const
{
    if (place.day < 0 || place.day >= m_days.size())
        return -1;
    const QList<Item>& items = m_days[place.day];
    for (int i = 0; i < items.size(); ++i)
        if (items[i].id == place.id)
            return i;
    return -1;
}

bool WeekKeys::contains(const Place& place) const
{
    return indexOf(place) >= 0;
}

bool WeekKeys::isAllDay(const Place& place) const
{
    const int i = indexOf(place);
    return i >= 0 && m_days[place.day][i].minute < 0;
}

std::optional<WeekKeys::Place> WeekKeys::firstOf(const QString& id) const
{
    for (int d = 0; d < m_days.size(); ++d)
        if (contains({d, id}))
            return Place{d, id};
    return std::nullopt;
}

std::optional<WeekKeys::Place> WeekKeys::entry(int day) const
{
    if (day >= 0 && day < m_days.size() && !m_days[day].isEmpty())
        return Place{day, m_days[day].first().id};
    for (int d = 0; d < m_days.size(); ++d)
        if (!m_days[d].isEmpty())
            return Place{d, m_days[d].first().id};
    return std::nullopt;
}

std::optional<WeekKeys::Place> WeekKeys::step(const Place& from, RovingFocus::Key key) const
{
    const int at = indexOf(from);
    if (at < 0)
        return std::nullopt;
    const QList<Item>& items = m_days[from.day];
    switch (key) {
    case RovingFocus::Key::Up:
        return at > 0 ? std::optional(Place{from.day, items[at - 1].id}) : std::nullopt;
    case RovingFocus::Key::Down:
        return at + 1 < items.size() ? std::optional(Place{from.day, items[at + 1].id}) : std::nullopt;
    case RovingFocus::Key::Home:
        return at > 0 ? std::optional(Place{from.day, items.first().id}) : std::nullopt;
    case RovingFocus::Key::End:
        return at + 1 < items.size() ? std::optional(Place{from.day, items.last().id}) : std::nullopt;
    case RovingFocus::Key::Left:
    case RovingFocus::Key::Right: {
        const int direction = key == RovingFocus::Key::Left ? -1 : 1;
        const int minute = items[at].minute;
        // Empty days are passed over. From minute 600 to a day with a chip at -1 and blocks at 540
        // and 700, the distances are 601, 60 and 100, so the block at 540 is taken.
        for (int d = from.day + direction; d >= 0 && d < m_days.size(); d += direction) {
            const QList<Item>& there = m_days[d];
            if (there.isEmpty())
                continue;
            // Items are in time order: the first nearest is the earlier.
            const auto nearest = std::min_element(there.cbegin(), there.cend(), [minute](const Item& a, const Item& b) {
                return std::abs(a.minute - minute) < std::abs(b.minute - minute);
            });
            return Place{d, nearest->id};
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace tessaly
