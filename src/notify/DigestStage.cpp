/*
 * Works out the digest requests for the days ahead from one list of due items, each day on its
 * own. The day's time is settled first, since a day whose time has passed is skipped; then the
 * items are sorted into groups, and a day whose groups are all empty yields nothing. No state is
 * kept between calls.
 */
#include "notify/DigestStage.h"

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

QString titleOf(const Deadline& item)
{
    if (const GitHubIssue* issue = item.issue())
        return issue->title;
    return item.milestone()->title;
}

QString dayText(const QDate& day)
{
    // Fixed width with the year first, so that comparing such strings as text compares the days,
    // as requests() does for overdue items.
    return day.toString(u"yyyy-MM-dd"_s);
}

} // namespace

QTime DigestStage::existingTime(const QDate& day, const QTime& time)
{
    if (!day.isValid() || !time.isValid())
        return {};
    // Clocks move on whole minutes; a gap lasts at most a few hours.
    const QTime start(time.hour(), time.minute());
    // If the clocks go from 02:00 to 03:00, a wanted 02:30 is stepped on to 03:00. From 23:30 the
    // thirtieth step wraps to 00:00 and ends the search.
    for (int minutes = 0; minutes < 24 * 60; ++minutes) {
        const QTime candidate = start.addSecs(minutes * 60);
        if (minutes > 0 && candidate <= start)
            break; // past midnight: not on this day
        const QDateTime at(day, candidate);
        // QDateTime may move a skipped time instead of being invalid, so what it holds is compared
        // with what was asked.
        if (at.isValid() && at.date() == day && at.time() == candidate)
            return candidate;
    }
    return {};
}

QList<NotificationRequest> DigestStage::requests(const QDateTime& now, const QList<Deadline>& dues, int hour,
                                                 int minute, bool dayBefore)
{
    QList<NotificationRequest> requests;
    const QDate today = now.toLocalTime().date();
    const QTime wanted(hour, minute);
    for (int offset = 0; offset < Days; ++offset) {
        const QDate day = today.addDays(offset);
        const QTime time = existingTime(day, wanted);
        if (!time.isValid() || QDateTime(day, time) <= now)
            continue;
        const QString thisDay = dayText(day);
        const QString nextDay = dayText(day.addDays(1));

        QList<const Deadline*> overdue, dueThatDay, dueNextDay;
        for (const Deadline& item : dues) {
            const std::optional<QString> due = item.due();
            if (!due)
                continue;
            // The first match wins, so an item is in at most one group per digest, though it can
            // be due tomorrow in one digest and due today in the next.
            if (*due == thisDay)
                dueThatDay.append(&item);
            else if (dayBefore && *due == nextDay)
                dueNextDay.append(&item);
            else if (offset == 0 && *due < thisDay)
                overdue.append(&item);
        }
        if (overdue.isEmpty() && dueThatDay.isEmpty() && dueNextDay.isEmpty())
            continue;

        QStringList parts;
        if (!overdue.isEmpty())
            parts << u"期日を過ぎた "_s + QString::number(overdue.size()) + u"件"_s;
        if (!dueThatDay.isEmpty())
            parts << u"今日が期日 "_s + QString::number(dueThatDay.size()) + u"件"_s;
        if (!dueNextDay.isEmpty())
            parts << u"明日が期日 "_s + QString::number(dueNextDay.size()) + u"件"_s;
        QStringList lines;
        // The limit runs across the groups: with three overdue and two due that day, three and one
        // are listed, while the title still counts 3 and 2.
        for (const QList<const Deadline*>* group : {&overdue, &dueThatDay, &dueNextDay})
            for (const Deadline* item : *group)
                if (lines.size() < Lines)
                    lines << item->label() + u' ' + titleOf(*item);

        NotificationRequest request;
        // Made from the day alone, so a digest built again for that day, even with other items,
        // keeps its identifier.
        request.identifier = prefix + thisDay;
        request.title = u"締め切り："_s + parts.join(u"・"_s);
        request.body = lines.join(u'\n');
        request.fireDate = day;
        request.fireTime = time;
        request.lateUntil = QDateTime(day.addDays(1), QTime(0, 0));
        requests.append(request);
    }
    return requests;
}

} // namespace tessaly
