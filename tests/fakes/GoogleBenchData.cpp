/*
 * Fills the fake calendar service with evenly spread events for measuring. seed() adds a calendar
 * first and then its events, two for each day. The volume follows from the constants: days -7 to
 * 146 are 154 days, so a calendar gets 308 events.
 */
#include "fakes/GoogleBenchData.h"

#include "fakes/FakeGoogle.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

QJsonObject at(const QDateTime& t)
{
    return {{u"dateTime"_s, t.toString(Qt::ISODate)}};
}

} // namespace

void GoogleBenchData::seed(FakeGoogle& google, QDate monday, const QTimeZone& zone, int calendars)
{
    const QString zoneName = QString::fromUtf8(zone.id());
    for (int c = 0; c < calendars; ++c) {
        const QString id = c == 0 ? QString::fromLatin1(PrimaryId) : u"bench-%1@group.calendar.google.com"_s.arg(c);
        google.calendar().addCalendar({{u"id"_s, id},
                                       {u"summary"_s, u"カレンダー %1"_s.arg(c + 1)},
                                       {u"primary"_s, c == 0},
                                       {u"selected"_s, true},
                                       {u"timeZone"_s, zoneName}});
        int n = 0;
        for (int day = -7 * WeeksBefore; day < 7 * (WeeksAfter + 1); ++day) {
            const QDate date = monday.addDays(day);
            for (const int hour : {10, 15}) {
                // Calendars are shifted by up to two hours: c = 1 and c = 4 both start at 11:00
                // and 16:00.
                const QDateTime start(date, QTime(hour + c % 3, 0), zone);
                // Braced initialisers run left to right, so the summary shows the number that ++n
                // just gave the id.
                google.calendar().addEvent(id, {{u"id"_s, u"bench%1x%2"_s.arg(c).arg(++n, 5, 10, QChar(u'0'))},
                                                {u"summary"_s, u"予定 %1-%2"_s.arg(c + 1).arg(n)},
                                                {u"start"_s, at(start)},
                                                {u"end"_s, at(start.addSecs(45 * 60))}});
            }
        }
    }
}

} // namespace tessaly::test
