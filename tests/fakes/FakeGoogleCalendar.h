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
// application's own records. Deleted events stay, cancelled, and answer 410.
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
    // server fields filled in. Returns the stored object.
    QJsonObject addEvent(const QString& calendarId, QJsonObject event);
    // An event by id, cancelled ones included.
    std::optional<QJsonObject> event(const QString& calendarId, const QString& eventId) const;
    // A calendar's events in insertion order.
    QList<QJsonObject> events(const QString& calendarId, bool includeCancelled = false) const;

    // Caps every page of both lists, whatever maxResults asks for.
    void setMaxPageSize(int size) { m_maxPageSize = size; }
    const QList<Write>& writes() const { return m_writes; }

    // `route` is the path after "/calendar/v3/", segment by segment.
    FakeResponse handle(const FakeRequest& request, const QStringList& route);

    // Google's JSON error envelope.
    static FakeResponse error(int code, const QString& message, const QString& reason, const QString& status = {});
    static FakeResponse errorFor(int code);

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
    void stamp(QJsonObject& event, const QString& calendarId);
    // The page of `all` that pageToken and maxResults ask for, in `reply`.
    FakeResponse page(const FakeRequest& request, QJsonObject reply, const QList<QJsonObject>& all, int defaultSize,
                      int maxSize);
    QString pageToken(int offset);

    QList<Calendar> m_calendars;
    QHash<QString, int> m_pageTokens;
    QList<Write> m_writes;
    int m_maxPageSize = 0;
    qint64 m_etag = 3400000000000000;
};

} // namespace tessaly::test
