/*
 * Puts due items into four fixed groups by comparing day strings, then drops the groups left
 * empty.
 */
#include "issues/DueSections.h"

#include "github/DueMarker.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString DueSections::overdueTitle()
{
    return u"期日を過ぎた"_s;
}

QString DueSections::todayTitle()
{
    return u"今日"_s;
}

QString DueSections::weekTitle()
{
    return u"この先7日"_s;
}

QString DueSections::laterTitle()
{
    return u"その先"_s;
}

QList<DueSections::Section> DueSections::group(const QList<Deadline>& items, const QDateTime& now, bool compact)
{
    const QString today = DueMarker::formatter().format(now);
    // Made local before adding, so that the seven days are calendar days even across a clock
    // change.
    const QString limit = DueMarker::formatter().format(now.toLocalTime().addDays(7));
    QList<Section> sections{{overdueTitle(), {}}, {todayTitle(), {}}, {weekTitle(), {}}, {laterTitle(), {}}};
    for (const Deadline& item : items) {
        const QString day = item.due().value_or(QString());
        // The index must follow the order of `sections`. With today 2024-05-01, 2024-05-08 gives 2
        // and 2024-05-09 gives 3.
        const int index = day < today ? 0 : day == today ? 1 : day <= limit ? 2 : 3;
        if (index == 3 && compact)
            continue;
        sections[index].items << item;
    }
    sections.removeIf([](const Section& s) { return s.items.isEmpty(); });
    return sections;
}

} // namespace tessaly
