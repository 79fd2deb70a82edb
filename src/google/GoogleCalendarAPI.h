#pragma once

#include "core/Cancel.h"
#include "core/Http.h"
#include "google/CalendarEvent.h"
#include "google/CalendarInfo.h"
#include "google/EventDraft.h"
#include "google/GoogleAuth.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tessaly {

// The one client of the Google Calendar API v3. Stateless: a small value over
// the shared GoogleAuth, made afresh wherever it is needed and copied into
// each operation, so a temporary client may go away while its call runs.
//
// Reads (the calendar list and event ranges) are repeated once when Google
// answers 401, with a freshly refreshed access token; writes are sent exactly
// once. Failures:
// - GoogleError::eventGone when a change of an existing event finds it gone:
//   404 or 410, or a 200 whose event is "cancelled" (a deleted event, which
//   a patch does not bring back unless it sets the status). A deletion
//   answered 410 (deleted already) succeeds: what was asked holds; one
//   answered 404 fails with GoogleError::api;
// - GoogleError::api for a status the operation does not accept;
// - whatever GoogleAuth::validAccessToken throws (GoogleError::notSignedIn...);
// - NetworkError when there is no answer (60-second idle time-out);
// - JsonError when a page does not decode (JsonBudgetExceeded when it holds
//   more than its JsonBudget), or when the server hands out a page token it
//   gave before (the paging would never end);
// - PageLimit::Exceeded when a listing runs past MaxPages pages or
//   MaxItems entries;
// the last two name Google Calendar and its host. Pages are decoded (and
// events made of them) on a worker thread when they are large.
// - Cancelled when the cancel flag fires or the GoogleAuth is gone.
class GoogleCalendarAPI {
public:
    using QueryItems = QList<QPair<QString, QString>>;

    struct Options {
        CancelFlag cancel; // aborts the request in flight
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
    };

    // Items per page, Google's maximum.
    static constexpr int PageSize = 250;
    // A text search reads at most this many pages per calendar.
    static constexpr int MaxSearchPages = 8;
    // Bounds of any one listing (the calendar list, a calendar's events):
    // pages, and entries of all pages together.
    static constexpr int MaxPages = 100;
    static constexpr qsizetype MaxItems = 25000;

    explicit GoogleCalendarAPI(GoogleAuth* auth);
    GoogleCalendarAPI(GoogleAuth* auth, Options options);

    GoogleAuth* auth() const { return m_auth; }
    const Options& options() const { return m_options; }
    // The same client with another cancel flag.
    GoogleCalendarAPI withCancel(CancelFlag cancel) const;

    // Every entry of every page of the user's calendar list, in Google's order.
    QCoro::Task<QList<CalendarInfo>> calendars() const;
    // The events of `calendar` overlapping [from, to), recurring events
    // expanded, ordered by start as Google orders them; events that are not
    // shown (cancelled, declined) are left out. With a search text (even an
    // empty one) Google filters by it, and at most MaxSearchPages pages are read.
    QCoro::Task<QList<CalendarEvent>> events(CalendarInfo calendar, QDateTime from, QDateTime to,
                                             std::optional<QString> query = std::nullopt) const;

    // Inserts the draft into its calendar; the new event's Google id, or none
    // when the reply does not name it (the event was created all the same).
    QCoro::Task<std::optional<QString>> create(EventDraft draft) const;
    // The new event's id in the reply to an insert: its text "id", none for
    // any other reply.
    static std::optional<QString> createdEventID(const QByteArray& reply);
    // Patches event `eventID` of the draft's calendar with the draft's body.
    QCoro::Task<> update(EventDraft draft, QString eventID, bool notify) const;
    QCoro::Task<> patch(QString calendarID, QString eventID, QJsonObject body, bool notify) const;
    QCoro::Task<> patch(CalendarEvent event, QJsonObject body, bool notify) const;
    // As patch(), giving the event as Google answered it (its JSON text):
    // the newest version, which the next change of it goes on from.
    QCoro::Task<QByteArray> patchReply(QString calendarID, QString eventID, QJsonObject body, bool notify) const;
    // Deletes without notifying guests. An event deleted already (410) is
    // deleted as asked; a 404 fails as any other status would.
    QCoro::Task<> deleteEvent(QString calendarID, QString eventID) const;
    QCoro::Task<> deleteEvent(CalendarEvent event, bool notify) const;
    // Moves the event to [start, end); for an all-day event `end` is the
    // exclusive end: the midnight after the last day.
    QCoro::Task<> move(CalendarEvent event, QDateTime start, QDateTime end, bool notify) const;

    // A calendar or event id as one path segment: ASCII letters, digits and
    // "-._~@" stay, every other UTF-8 byte becomes %XX.
    static QString pathSegment(const QString& part);
    // A query string: names as they are, values with every byte outside
    // ASCII letters, digits and "-._~" written as %XX ("C++" is "C%2B%2B").
    static QString query(const QueryItems& items);
    // The body of move(): dates for all-day events, UTC date-times with the
    // system's time zone name for timed ones.
    static QJsonObject moveBody(const CalendarEvent& event, const QDateTime& start, const QDateTime& end);

private:
    // The URL of `path` below the API root, with `items` as its query.
    static QUrl url(const QString& path, const QueryItems& items = {});
    static QString eventPath(const QString& calendarID, const QString& eventID);
    static QueryItems notifyItem(bool notify);

    // Whether a write changes an existing event, for the answers that say
    // it is gone.
    enum class EventWrite { None, Change };

    // A GET answered 200; one repeat after a first 401.
    static QCoro::Task<HttpResponse> get(GoogleCalendarAPI api, QString path, QueryItems items);
    // A write; the reply body when its status is in `accepted`. A write
    // that makes an event carries what the user is told when it may have
    // been made without an answer (HttpOptions::unknownOutcome).
    static QCoro::Task<QByteArray> send(GoogleCalendarAPI api, QByteArray method, QUrl url,
                                        std::optional<QJsonObject> body, QList<int> accepted,
                                        EventWrite kind = EventWrite::None, QString unknownOutcome = {});
    static QCoro::Task<QString> token(GoogleCalendarAPI api, bool forceRefresh);

    static QCoro::Task<QList<CalendarInfo>> calendarsOf(GoogleCalendarAPI api);
    static QCoro::Task<QList<CalendarEvent>> eventsOf(GoogleCalendarAPI api, CalendarInfo calendar, QDateTime from,
                                                      QDateTime to, std::optional<QString> query);
    static QCoro::Task<std::optional<QString>> createWith(GoogleCalendarAPI api, EventDraft draft);
    static QCoro::Task<> write(GoogleCalendarAPI api, QByteArray method, QUrl url, std::optional<QJsonObject> body,
                               QList<int> accepted, EventWrite kind);

    QPointer<GoogleAuth> m_auth;
    Options m_options;
};

} // namespace tessaly
