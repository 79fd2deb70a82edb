#pragma once

#include "github/Deadline.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tessaly {

// The due items grouped by how their day stands to today, for the due
// list. Day texts are compared as plain "yyyy-MM-dd" strings: an issue's
// local day, a milestone's UTC day, against the local today.
class DueSections {
public:
    DueSections() = delete;

    struct Section {
        QString title;
        QList<Deadline> items;
        bool operator==(const Section&) const = default;
    };

    static QString overdueTitle();  // "期日を過ぎた": before today
    static QString todayTitle();    // "今日": today
    static QString weekTitle();     // "この先7日": after today, up to 7 days on
    static QString laterTitle();    // "その先": later; left out when compact

    // The non-empty sections of `items` (kept in their order) at `now`, in
    // the order overdue, today, the next seven days, later. The limit of
    // the seven days is the local day of `now` plus 7 calendar days.
    static QList<Section> group(const QList<Deadline>& items, const QDateTime& now, bool compact);
};

} // namespace tessaly
