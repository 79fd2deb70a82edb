#pragma once

// Helpers of the calendar model's write tests: events with guests, notes and
// places in the fake Google, the event as the model shows it, and the writes
// the fake received. Header-only.

#include "model/ModelTestBed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace tessaly::test {

using namespace Qt::StringLiterals;

inline const QString GuestMail = QStringLiteral("guest@example.com");

// A timed event in `calendarId` with the members of `extra` on top.
inline QJsonObject addEvent(ModelTestBed& bed, const QString& calendarId, const QString& title, const QDateTime& start,
                            const QDateTime& end, const QJsonObject& extra = {})
{
    QJsonObject event{{u"summary"_s, title},
                      {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(start)}}},
                      {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(end)}}}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        event.insert(it.key(), *it);
    return bed.google.calendar().addEvent(calendarId, event);
}

// The attendees member: the calendar's owner, and a guest when asked for.
inline QJsonObject attendees(bool withGuest)
{
    QJsonArray list{QJsonObject{{u"email"_s, ModelTestBed::Primary}}};
    if (withGuest)
        list.append(QJsonObject{{u"email"_s, GuestMail}});
    return {{u"attendees"_s, list}};
}

// The shown event with this title; fails the test when there is none.
inline CalendarEvent shown(const CalendarModel& model, const QString& title)
{
    for (const CalendarEvent& e : model.weekEvents()) {
        if (e.title == title)
            return e;
    }
    qWarning("no shown event titled %s", qPrintable(title));
    return {};
}

inline bool isShown(const CalendarModel& model, const QString& title)
{
    const auto& events = model.weekEvents();
    return std::any_of(events.cbegin(), events.cend(), [&](const CalendarEvent& e) { return e.title == title; });
}

inline QString eventPath(const CalendarEvent& event)
{
    return ModelTestBed::eventsPath(event.calendarID) + u'/' + event.googleEventID();
}

// The event as the fake Google holds it now.
inline QJsonObject stored(ModelTestBed& bed, const CalendarEvent& event)
{
    return bed.google.calendar().event(event.calendarID, event.googleEventID()).value_or(QJsonObject());
}

// The bodies of the PATCH requests for the event, oldest first.
inline QList<QJsonObject> patches(ModelTestBed& bed, const CalendarEvent& event)
{
    QList<QJsonObject> out;
    for (const FakeRequest& r : bed.google.requests(eventPath(event), "PATCH"))
        out.append(QJsonDocument::fromJson(r.body).object());
    return out;
}

// Deleted on another device: Google keeps it, cancelled.
inline void deleteElsewhere(ModelTestBed& bed, const CalendarEvent& event)
{
    QVERIFY(bed.google.calendar().changeEvent(event.calendarID, event.googleEventID(),
                                              {{u"status"_s, u"cancelled"_s}}));
}

// The methods of the requests that would change the event, oldest first.
inline QStringList writesTo(const ModelTestBed& bed, const CalendarEvent& event)
{
    QStringList out;
    for (const FakeRequest& r : bed.google.requests(eventPath(event)))
        if (r.method != "GET")
            out.append(QString::fromLatin1(r.method));
    return out;
}

// The sendUpdates values of the fake's recorded writes, oldest first.
inline QStringList sendUpdates(ModelTestBed& bed)
{
    QStringList out;
    for (const auto& w : bed.google.calendar().writes())
        out.append(QString::fromLatin1(w.method) + u' ' + w.sendUpdates.value_or(u"-"_s));
    return out;
}

} // namespace tessaly::test
