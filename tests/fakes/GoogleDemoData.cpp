/*
 * Fills the fake calendar service with a fixed demo week and a few events on either side. seed()
 * adds the calendars, then builds events as JSON objects through Seeder, which turns day offsets
 * and clock times into dates in the given zone. Optional fields are inserted into the object
 * before add() numbers it and hands it over. Ids count up in the order of the add() calls, so a
 * new event in the middle renumbers those after it.
 */
#include "fakes/GoogleDemoData.h"

#include "fakes/FakeGoogle.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

const QString primary = QString::fromLatin1(GoogleDemoData::PrimaryId);
const QString work = u"c_3k2j4h5g6f7d8s9a@group.calendar.google.com"_s;
const QString family = u"c_9f8e7d6c5b4a3210@group.calendar.google.com"_s;
const QString team = u"team-shared@tessaly.example"_s;
const QString holidays = u"ja.japanese#holiday@group.v.calendar.google.com"_s;

// One guest entry. An empty name leaves `displayName` out altogether, so the guest is known by
// address alone.
QJsonObject person(const QString& email, const QString& name, const QString& response)
{
    QJsonObject a{{u"email"_s, email}, {u"responseStatus"_s, response}};
    if (!name.isEmpty())
        a.insert(u"displayName"_s, name);
    return a;
}

// The user's own guest entry, marked by `self`. It carries the primary address even in events of
// another calendar, such as weekly in `work`. `organizer` is present only when true.
QJsonObject me(const QString& response, bool organizer)
{
    QJsonObject a{{u"email"_s, primary}, {u"responseStatus"_s, response}, {u"self"_s, true}};
    if (organizer)
        a.insert(u"organizer"_s, true);
    return a;
}

// Changes `event` in place, giving it the link both as `hangoutLink` and as the video entry point,
// so it must run before add().
void addMeet(QJsonObject& event, const QString& code)
{
    const QString uri = u"https://meet.google.com/"_s + code;
    event.insert(u"hangoutLink"_s, uri);
    event.insert(u"conferenceData"_s, QJsonObject{
        {u"entryPoints"_s, QJsonArray{
            QJsonObject{{u"entryPointType"_s, u"video"_s}, {u"uri"_s, uri}, {u"label"_s, u"meet.google.com/"_s + code}},
            QJsonObject{{u"entryPointType"_s, u"phone"_s}, {u"uri"_s, u"tel:+81-3-4567-8901"_s},
                        {u"label"_s, u"+81 3-4567-8901"_s}, {u"pin"_s, u"123456789"_s}},
        }},
        {u"conferenceSolution"_s, QJsonObject{{u"key"_s, QJsonObject{{u"type"_s, u"hangoutsMeet"_s}}},
                                              {u"name"_s, u"Google Meet"_s}}},
        {u"conferenceId"_s, code},
    });
}

// Keeps a reference to the fake, which must outlive it, and the running event number. A second
// Seeder on the same fake would start again at demo0001 and repeat ids.
class Seeder {
public:
    Seeder(FakeGoogle& google, QDate monday, const QTimeZone& zone)
        : m_google(google), m_monday(monday), m_zone(zone)
    {
    }

    // A timed event from day `d1` at `t1` to day `d2` at `t2` (days from Monday).
    QJsonObject timed(int d1, const char* t1, int d2, const char* t2, const QString& summary)
    {
        return {{u"summary"_s, summary}, {u"start"_s, at(d1, t1)}, {u"end"_s, at(d2, t2)}};
    }
    // An all-day event over days [d1, d2) from Monday.
    QJsonObject allDay(int d1, int d2, const QString& summary)
    {
        return {{u"summary"_s, summary},
                {u"start"_s, QJsonObject{{u"date"_s, m_monday.addDays(d1).toString(Qt::ISODate)}}},
                {u"end"_s, QJsonObject{{u"date"_s, m_monday.addDays(d2).toString(Qt::ISODate)}}}};
    }
    // Takes the event by value: the id goes into the copy, and changes the caller makes to its own
    // object afterwards do not reach the fake.
    void add(const QString& calendar, QJsonObject event)
    {
        event.insert(u"id"_s, u"demo%1"_s.arg(++m_count, 4, 10, QChar(u'0')));
        m_google.calendar().addEvent(calendar, event);
    }

private:
    QJsonObject at(int day, const char* time)
    {
        // The hour is written with two digits to fit HH:mm, as in "09:30". QDateTime takes
        // midnight for an invalid time, so a mistyped one would move the event without an error.
        const QDateTime t(m_monday.addDays(day), QTime::fromString(QString::fromLatin1(time), u"HH:mm"_s), m_zone);
        return {{u"dateTime"_s, t.toString(Qt::ISODate)}, {u"timeZone"_s, QString::fromUtf8(m_zone.id())}};
    }

    FakeGoogle& m_google;
    QDate m_monday;
    QTimeZone m_zone;
    int m_count = 0;
};

// Only `primary` and `work` get default reminders, a popup ten minutes ahead. `team` is the one
// without `selected`, and `holidays` the one with read access only.
void addCalendars(FakeGoogleCalendar& calendar, const QString& zone)
{
    const QJsonArray popup10{QJsonObject{{u"method"_s, u"popup"_s}, {u"minutes"_s, 10}}};
    calendar.addCalendar({{u"id"_s, primary}, {u"summary"_s, primary}, {u"primary"_s, true}, {u"selected"_s, true},
                          {u"timeZone"_s, zone}, {u"colorId"_s, u"14"_s}, {u"backgroundColor"_s, u"#9fe1e7"_s},
                          {u"accessRole"_s, u"owner"_s}, {u"defaultReminders"_s, popup10}});
    calendar.addCalendar({{u"id"_s, work}, {u"summary"_s, u"仕事"_s}, {u"selected"_s, true}, {u"timeZone"_s, zone},
                          {u"colorId"_s, u"7"_s}, {u"backgroundColor"_s, u"#42d692"_s}, {u"accessRole"_s, u"owner"_s},
                          {u"defaultReminders"_s, popup10}});
    calendar.addCalendar({{u"id"_s, family}, {u"summary"_s, u"family"_s}, {u"summaryOverride"_s, u"家族"_s},
                          {u"selected"_s, true}, {u"timeZone"_s, zone}, {u"colorId"_s, u"4"_s},
                          {u"backgroundColor"_s, u"#fa573c"_s}, {u"accessRole"_s, u"owner"_s}});
    calendar.addCalendar({{u"id"_s, team}, {u"summary"_s, u"チーム共有"_s}, {u"timeZone"_s, zone},
                          {u"colorId"_s, u"5"_s}, {u"backgroundColor"_s, u"#ff7537"_s}, {u"accessRole"_s, u"writer"_s}});
    calendar.addCalendar({{u"id"_s, holidays}, {u"summary"_s, u"日本の祝日"_s}, {u"selected"_s, true},
                          {u"timeZone"_s, zone}, {u"colorId"_s, u"8"_s}, {u"backgroundColor"_s, u"#16a765"_s},
                          {u"accessRole"_s, u"reader"_s}});
}

} // namespace

// The remainder by 7 is the number of days back to Sunday. A Wednesday goes back 3 and gives the
// Monday two days before it; a Sunday goes back 0 and gives the Monday that follows.
QDate GoogleDemoData::mondayOfShownWeek(QDate day)
{
    // dayOfWeek(): Monday 1 … Sunday 7.
    const QDate sunday = day.addDays(-(day.dayOfWeek() % 7));
    return sunday.addDays(1);
}

void GoogleDemoData::seed(FakeGoogle& google, QDate monday, const QTimeZone& zone)
{
    addCalendars(google.calendar(), QString::fromUtf8(zone.id()));
    Seeder s(google, monday, zone);

    // Every weekday: a short stand-up with a Meet link.
    for (int day = 0; day < 5; ++day) {
        // Five separate events, demo0001 to demo0005, not one recurring event, though they share a
        // Meet code.
        QJsonObject standup = s.timed(day, "09:30", day, "09:45", u"朝会"_s);
        addMeet(standup, u"abc-defg-hij"_s);
        standup.insert(u"attendees"_s, QJsonArray{me(u"accepted"_s, false),
                                                  person(u"sato@tessaly.example"_s, u"佐藤 花子"_s, u"accepted"_s),
                                                  person(u"suzuki@tessaly.example"_s, u"鈴木 一郎"_s, u"accepted"_s)});
        standup.insert(u"organizer"_s, QJsonObject{{u"email"_s, u"sato@tessaly.example"_s}, {u"displayName"_s, u"佐藤 花子"_s}});
        s.add(primary, standup);
    }

    // Monday.
    QJsonObject review = s.timed(0, "13:00", 0, "14:30", u"設計レビュー"_s);
    review.insert(u"location"_s, u"本社 3F 会議室A"_s);
    review.insert(u"description"_s, u"資料: <a href=\"https://docs.example.com/design\">設計書</a><br>論点を事前に確認してください。"_s);
    // Includes a guest without a name and a meeting room, which is listed like a person but has a
    // resource address.
    review.insert(u"attendees"_s, QJsonArray{me(u"accepted"_s, true),
                                             person(u"tanaka@tessaly.example"_s, u"田中 健"_s, u"accepted"_s),
                                             person(u"yamada@partner.example"_s, QString(), u"tentative"_s),
                                             person(u"room-a@resource.calendar.google.com"_s, u"会議室A"_s, u"accepted"_s)});
    s.add(primary, review);
    QJsonObject weekly = s.timed(0, "16:00", 0, "17:00", u"週次定例"_s);
    addMeet(weekly, u"wkl-yrev-iew"_s);
    // An invitation the user has not answered yet.
    weekly.insert(u"attendees"_s, QJsonArray{me(u"needsAction"_s, false),
                                             person(u"lead@tessaly.example"_s, u"部長"_s, u"accepted"_s)});
    s.add(work, weekly);
    s.add(primary, s.timed(0, "10:30", 0, "12:00", u"資料作成"_s));

    // Tuesday: four meetings on top of one another.
    QJsonObject client = s.timed(1, "10:00", 1, "11:00", u"顧客打ち合わせ"_s);
    // The Zoom link stands only in the location and the description; unlike the Meet events, this
    // one has no `conferenceData`.
    client.insert(u"location"_s, u"https://us02web.zoom.us/j/81234567890?pwd=dGVzc2FseQ"_s);
    client.insert(u"description"_s, u"Zoom ミーティングに参加\nhttps://us02web.zoom.us/j/81234567890?pwd=dGVzc2FseQ\n"
                                    "ミーティング ID：812 3456 7890\nパスコード：482913"_s);
    client.insert(u"attendees"_s, QJsonArray{me(u"accepted"_s, true),
                                             person(u"kimura@customer.example"_s, u"木村 様"_s, u"accepted"_s),
                                             person(u"ito@customer.example"_s, u"伊藤 様"_s, u"needsAction"_s)});
    s.add(primary, client);
    QJsonObject interview = s.timed(1, "10:30", 1, "12:00", u"採用面接"_s);
    interview.insert(u"colorId"_s, u"11"_s);
    s.add(work, interview);
    s.add(primary, s.timed(1, "10:45", 1, "11:15", u"1on1"_s));
    s.add(primary, s.timed(1, "11:00", 1, "11:30", u"電話: 配送の件"_s));
    s.add(team, s.timed(1, "15:00", 1, "16:00", u"チーム勉強会"_s));

    // Wednesday.
    s.add(primary, s.allDay(2, 3, u"在宅勤務"_s));
    QJsonObject lunch = s.timed(2, "12:00", 2, "13:00", u"ランチ"_s);
    lunch.insert(u"location"_s, u"渋谷"_s);
    s.add(primary, lunch);
    QJsonObject focus = s.timed(2, "14:00", 2, "18:00", u"集中作業"_s);
    // Marks the time as free rather than busy, although the event overlaps the 16:00 one in
    // `work`.
    focus.insert(u"transparency"_s, u"transparent"_s);
    s.add(primary, focus);
    s.add(work, s.allDay(2, 5, u"展示会準備"_s));
    s.add(work, s.timed(2, "16:00", 2, "17:00", u"面談"_s));

    // Thursday into Friday.
    s.add(primary, s.timed(3, "09:00", 3, "09:10", u"確認"_s));
    // Timed, not all-day, though it crosses midnight: 20 hours, running over the declined town
    // hall and Friday's stand-up.
    QJsonObject trip = s.timed(3, "15:00", 4, "11:00", u"出張（大阪）"_s);
    trip.insert(u"location"_s, u"大阪市北区"_s);
    s.add(work, trip);
    QJsonObject townHall = s.timed(3, "16:00", 3, "17:00", u"全社説明会"_s);
    townHall.insert(u"attendees"_s, QJsonArray{me(u"declined"_s, false),
                                               person(u"all@tessaly.example"_s, u"全社"_s, u"needsAction"_s)});
    s.add(primary, townHall);
    s.add(work, s.timed(3, "10:00", 3, "11:30", u"スプリント計画"_s));
    s.add(holidays, s.allDay(3, 4, u"デモの祝日"_s));

    // Friday night past midnight.
    QJsonObject maintenance = s.timed(4, "22:00", 5, "01:30", u"夜間メンテナンス"_s);
    // Takes the place of the calendar's default popup. The values are minutes before the 22:00
    // start, so the email is due at 21:00 and the popup at 21:30.
    maintenance.insert(u"reminders"_s, QJsonObject{
        {u"useDefault"_s, false},
        {u"overrides"_s, QJsonArray{QJsonObject{{u"method"_s, u"popup"_s}, {u"minutes"_s, 30}},
                                    QJsonObject{{u"method"_s, u"email"_s}, {u"minutes"_s, 60}}}}});
    s.add(primary, maintenance);
    QJsonObject retro = s.timed(4, "14:00", 4, "15:00", u"振り返り"_s);
    addMeet(retro, u"rtr-ospe-ctv"_s);
    s.add(work, retro);
    QJsonObject welcome = s.timed(4, "18:30", 4, "21:00", u"歓迎会"_s);
    welcome.insert(u"location"_s, u"新宿の居酒屋"_s);
    welcome.insert(u"colorId"_s, u"6"_s);
    s.add(primary, welcome);

    // The weekend, and a trip that started the weekend before.
    s.add(family, s.allDay(-2, 1, u"家族旅行"_s));
    s.add(family, s.timed(5, "10:00", 5, "12:00", u"習い事"_s));
    s.add(family, s.timed(6, "18:00", 6, "20:00", u"家族で夕食"_s));
    // In a week from Sunday to Saturday this dinner falls on the first day, while the one on day 6
    // belongs to the next week.
    s.add(family, s.timed(-1, "18:00", -1, "20:00", u"家族で夕食"_s));

    // A little of the weeks around it.
    s.add(primary, s.timed(-4, "14:00", -4, "15:00", u"先週の振り返り"_s));
    QJsonObject nextWeek = s.timed(8, "10:00", 8, "11:00", u"来週の打ち合わせ"_s);
    nextWeek.insert(u"attendees"_s, QJsonArray{me(u"accepted"_s, true),
                                               person(u"kimura@customer.example"_s, u"木村 様"_s, u"needsAction"_s)});
    s.add(primary, nextWeek);
    s.add(work, s.allDay(10, 12, u"研修"_s));
}

} // namespace tessaly::test
