#pragma once

#include "design/RovingFocus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// How the arrow keys walk the week's events, without a widget. Each day
// holds its all-day chips first, in the band's order, then its timed blocks
// by the minute they start that day (in their given order where equal). ↑
// and ↓ go to the previous and the next item of the day; ← and → to the
// nearest day on that side that has items, to its item nearest in time (an
// all-day chip counts as before the day's first minute; of two as near, the
// earlier); Home and End to the day's first and last item. An event over
// several days has an item, a place, in each of them.
class WeekKeys {
public:
    struct Timed {
        QString id;
        int minute = 0; // of the day, where the block starts in its column
    };
    struct Day {
        QStringList allDay;
        QList<Timed> timed;
    };
    // An item: the event `id` in the column of day `day` (0…6).
    struct Place {
        int day = -1;
        QString id;
        bool operator==(const Place&) const = default;
    };

    WeekKeys() = default;
    explicit WeekKeys(const QList<Day>& days);

    bool isEmpty() const;
    bool contains(const Place& place) const;
    // Whether the place is an all-day chip (else a timed block).
    bool isAllDay(const Place& place) const;
    // The first place of the event `id`, by day.
    std::optional<Place> firstOf(const QString& id) const;
    // Where the keyboard starts: the first item of `day` when it has one,
    // else the first item of the week.
    std::optional<Place> entry(int day) const;
    // Where `key` goes from `from`; none where it goes nowhere (an end).
    std::optional<Place> step(const Place& from, RovingFocus::Key key) const;

private:
    struct Item {
        QString id;
        int minute = -1; // -1 for an all-day chip
    };
    int indexOf(const Place& place) const;

    QList<QList<Item>> m_days;
};

} // namespace tessaly
