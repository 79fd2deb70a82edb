/*
 * Turns calendar events into the notifications to schedule. requests walks the three lists, makes
 * an Alert for each lead time still ahead, sorts and cuts them, and then has requestOf build the
 * texts, so nothing is formatted for alerts the limit drops. ReminderResponse reads the user info
 * back on a click, so its keys and value types must match there.
 */
#include "notify/ReminderStage.h"

#include "google/EventTexts.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

struct Alert {
    // Points into the caller's lists, so an Alert must not outlive the requests call that made it.
    const CalendarEvent* event;
    int minutes;
    QDateTime fire;
};

QString bodyOf(const Alert& alert, const QLocale& japanese)
{
    const CalendarEvent& event = *alert.event;
    const QDateTime start = event.start.toLocalTime();
    QString body;
    // The day appears when the alert fires on another local date than the start: a 1440-minute
    // lead for 9:00 gets it, a 15-minute lead does not.
    if (alert.fire.toLocalTime().date() != start.date())
        body = japanese.toString(start, u"M月d日(ddd)"_s) + u' ';
    body += shortTime(event.start) + u'\u2013' + shortTime(event.end) + u"・"_s;
    body += alert.minutes == 0 ? u"いまから"_s : remainingText(alert.minutes);
    if (const std::optional<QString> where = place(event))
        body += u"・"_s + *where;
    return body;
}

NotificationRequest requestOf(const Alert& alert, const QLocale& japanese)
{
    const CalendarEvent& event = *alert.event;
    NotificationRequest request;
    // Start and lead keep two reminders of one event apart and give a moved event a new
    // identifier, such as event-abc-1700000000-15.
    request.identifier = ReminderStage::prefix + event.id + u'-' + QString::number(event.start.toSecsSinceEpoch())
                         + u'-' + QString::number(alert.minutes);
    request.title = event.title;
    request.body = bodyOf(alert, japanese);
    if (event.meetingURL) {
        request.category = ReminderStage::meetingCategory;
        request.userInfo = {
            // Fully encoded: the click reads it back strictly, and a
            // decoded "%20" would be a blank no strict address holds.
            {u"url"_s, event.meetingURL->toString(QUrl::FullyEncoded)},
            {u"title"_s, event.title},
            {u"start"_s, event.start.toMSecsSinceEpoch() / 1000.0},
            {u"end"_s, event.end.toMSecsSinceEpoch() / 1000.0},
        };
    } else {
        request.category = ReminderStage::eventCategory;
    }
    const QDateTime fire = alert.fire.toLocalTime();
    request.fireDate = fire.date();
    const QTime time = fire.time();
    request.fireTime = QTime(time.hour(), time.minute(), time.second());
    request.lateUntil = event.end;
    return request;
}

} // namespace

QList<NotificationRequest> ReminderStage::requests(const QDateTime& now, const QList<CalendarEvent>& upcoming,
                                                   const QList<CalendarEvent>& today,
                                                   const QList<CalendarEvent>& week, int defaultMinutes,
                                                   std::optional<qsizetype> limit)
{
    QList<Alert> alerts;
    QSet<QString> seen;
    for (const QList<CalendarEvent>* list : {&upcoming, &today, &week}) {
        for (const CalendarEvent& event : *list) {
            // An event starting exactly now is skipped too. A skipped copy is not marked seen, so
            // a later copy with other times can still count.
            if (event.isAllDay || event.start.secsTo(event.end) >= 86400 || event.start <= now
                || seen.contains(event.id))
                continue;
            seen.insert(event.id);
            // A present but empty list gives no alerts; the default applies when there is no list.
            const QList<int> leads = event.reminders.minutes().value_or(QList<int>{defaultMinutes});
            for (const int minutes : leads) {
                const QDateTime fire = event.start.addSecs(-qint64(minutes) * 60);
                // Each lead is judged alone: at 9:50, a 10:00 event with leads 30 and 5 keeps just
                // the 9:55 alert.
                if (fire > now)
                    alerts.append({&event, minutes, fire});
            }
        }
    }
    // Sorting comes before the cut, so the limit keeps the earliest alerts.
    std::stable_sort(alerts.begin(), alerts.end(), [](const Alert& a, const Alert& b) { return a.fire < b.fire; });
    if (limit && alerts.size() > *limit)
        alerts.resize(std::max<qsizetype>(*limit, 0));

    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QList<NotificationRequest> requests;
    requests.reserve(alerts.size());
    for (const Alert& alert : alerts)
        requests.append(requestOf(alert, japanese));
    return requests;
}

} // namespace tessaly
