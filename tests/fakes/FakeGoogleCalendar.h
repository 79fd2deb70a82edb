#pragma once

#include "fakes/FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tessaly::test {

// The Calendar API v3 surface the application uses: the calendar list and,
// per calendar, events list, insert, patch and delete. Events are kept as
// the raw JSON objects Google would hold, so the fake knows nothing of the
// application's own records. Deleted events stay, cancelled: a second
// delete answers 410, a patch with "status": "confirmed" brings them back.
// Recurring events ("recurrence" with RRULE lines) are expanded into their
// instances when a list asks for singleEvents, and one instance can be
// moved or deleted by its id, as at Google. Date-times come back in the
// calendar's zone with its offset ("+09:00"), as Google writes them.
class FakeGoogleCalendar {
public:
    // A write as received, for tests of the guest-notification choice.
    struct Write {
        QByteArray method;
        QString calendarId;
        QString eventId;
        std::optional<QString> sendUpdates;
    };

    // Adds a calendarListEntry ("id" required). Missing "kind", "etag",
    // "summary" (the id), "timeZone" ("Asia/Tokyo"), "accessRole" ("owner"),
    // colours and "defaultReminders" are filled in. The first calendar with
    // "primary": true is what "primary" in a path means.
    void addCalendar(QJsonObject entry);
    void removeCalendar(const QString& id);
    QStringList calendarIds() const;
    std::optional<QJsonObject> calendarEntry(const QString& id) const;

    // Stores an event as Google would after an insert: "id" generated when
    // missing (any id is taken here, also ones Google would not issue),
    // server fields filled in, a timed series given the calendar's zone when
    // it names none. Returns the stored object.
    QJsonObject addEvent(const QString& calendarId, QJsonObject event);
    // An edit made elsewhere (on the web, on a phone): the members of
    // `changes` replace the stored event's, which is stamped anew. False
    // when there is no such event.
    bool changeEvent(const QString& calendarId, const QString& eventId, const QJsonObject& changes);
    // An event by id, cancelled ones included.
    std::optional<QJsonObject> event(const QString& calendarId, const QString& eventId) const;
    // A calendar's events in insertion order.
    QList<QJsonObject> events(const QString& calendarId, bool includeCancelled = false) const;

    // Caps every page of both lists, whatever maxResults asks for.
    void setMaxPageSize(int size) { m_maxPageSize = size; }
    const QList<Write>& writes() const { return m_writes; }

    // `route` is the path after "/calendar/v3/", segment by segment.
    FakeResponse handle(const FakeRequest& request, const QStringList& route);

    // Google's JSON error envelope, with the domain Google gives `reason`
    // ("usageLimits" for rateLimitExceeded and quotaExceeded, "calendar" for
    // timeRangeEmpty, "global" for most).
    static FakeResponse error(int code, const QString& message, const QString& reason, const QString& status = {});
    // Google's error for a status, or for a status and reason
    // ("rateLimitExceeded", "userRateLimitExceeded", "quotaExceeded",
    // "insufficientPermissions", ...).
    static FakeResponse errorFor(int code, const QString& reason = {});
    static QString domainOf(const QString& reason);

private:
    struct Calendar {
        QJsonObject entry;
        QList<QJsonObject> events;
    };

    Calendar* find(const QString& id);
    const Calendar* find(const QString& id) const;
    QTimeZone zoneOf(const Calendar& calendar) const;
    QString primaryId() const;

    FakeResponse calendarList(const FakeRequest& request);
    FakeResponse listEvents(const FakeRequest& request, const Calendar& calendar);
    FakeResponse insertEvent(const FakeRequest& request, Calendar& calendar);
    FakeResponse patchEvent(const FakeRequest& request, const Calendar& calendar, QJsonObject& stored);
    FakeResponse deleteEvent(const FakeRequest& request, const Calendar& calendar, QJsonObject& stored);
    FakeResponse getEvent(Calendar& calendar, const QString& eventId);

    static QList<QJsonObject>::iterator findEvent(Calendar& calendar, const QString& eventId);
    void recordWrite(const FakeRequest& request, const Calendar& calendar, const QString& eventId);
    std::optional<FakeResponse> checkTimes(const QJsonObject& event, const Calendar& calendar) const;
    // Fills in what Google adds to a stored event: server fields, the
    // organizer, attendees marked self, organizer and (rooms) resource, and
    // date-times written in the calendar's zone with its offset.
    void stamp(QJsonObject& event, const Calendar& calendar);

    // Recurring series, in FakeGoogleSeries.cpp. Google lists a recurring
    // event with singleEvents=true as its instances: ids "<id>_<UTC start>"
    // ("<id>_20261214T010000Z"; all-day "<id>_20261214"), each with
    // "recurringEventId" and "originalStartTime". A changed or deleted
    // instance is stored as an event of its own under the instance's id (an
    // exception of the series), and stands for that instance.
    static bool isSeries(const QJsonObject& event);
    // The instances of the series `master` as Google lists them before any
    // change, starting up to `last` (at most a few hundred); none when its
    // rules are not understood.
    QList<QJsonObject> instancesOf(const Calendar& calendar, const QJsonObject& master, const QDateTime& last) const;
    // The instance `eventId` of one of the calendar's series, unchanged;
    // none when no series has it.
    std::optional<QJsonObject> instance(const Calendar& calendar, const QString& eventId) const;
    // Whether a series' rules are ones Google accepts (and the fake knows).
    std::optional<FakeResponse> checkRecurrence(const QJsonObject& event) const;
    // The page of `all` that pageToken and maxResults ask for, in `reply`.
    FakeResponse page(const FakeRequest& request, QJsonObject reply, const QList<QJsonObject>& all, int defaultSize,
                      int maxSize);
    QString pageToken(int offset);

    static QString htmlLink(const QString& eventId, const QString& calendarId);
    // The order of access roles: freeBusyReader < reader < writer < owner.
    static int roleRank(const QString& role);

    QList<Calendar> m_calendars;
    QHash<QString, int> m_pageTokens;
    QList<Write> m_writes;
    int m_maxPageSize = 0;
    qint64 m_etag = 3400000000000000;
};

} // namespace tessaly::test
