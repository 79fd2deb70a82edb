// The lists of the fake Google's Calendar API: the calendar list and a
// calendar's events, filtered, expanded, ordered and paged as Google does.
#include "fakes/FakeGoogleCalendar.h"

#include "fakes/FakeGoogleTimes.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::test {

using namespace fakegoogle;

namespace {

// The defaults apply when maxResults is absent. A request above a maximum is cut down to it, not
// refused: 5000 events asked for gives pages of 2500.
constexpr int DefaultEventsPage = 250;
constexpr int MaxEventsPage = 2500;
constexpr int DefaultCalendarsPage = 100;
constexpr int MaxCalendarsPage = 250;

FakeResponse listBadRequest(const QString& message, const QString& reason = u"badRequest"_s)
{
    return FakeGoogleCalendar::error(400, message, reason, u"INVALID_ARGUMENT"_s);
}

QString searchText(const QJsonObject& event)
{
    QStringList parts{event.value("summary"_L1).toString(), event.value("description"_L1).toString(),
                      event.value("location"_L1).toString()};
    for (const QJsonValue& a : event.value("attendees"_L1).toArray()) {
        parts << a.toObject().value("displayName"_L1).toString() << a.toObject().value("email"_L1).toString();
    }
    const QJsonObject organizer = event.value("organizer"_L1).toObject();
    parts << organizer.value("displayName"_L1).toString() << organizer.value("email"_L1).toString();
    // The newline keeps a search term from matching across two fields, as when a summary ends in
    // "a" and the description begins with "b".
    return parts.join(u'\n');
}

} // namespace

QString FakeGoogleCalendar::pageToken(int offset)
{
    // Bounds the table by dropping all tokens at once; older ones then answer as invalid. Clearing
    // comes before the insert, so the token returned here still works.
    if (m_pageTokens.size() > 10000)
        m_pageTokens.clear();
    // 24 bytes make exactly 32 base64 characters, and the URL alphabet lets the token go into a
    // query without escaping.
    QByteArray data(24, Qt::Uninitialized);
    QRandomGenerator::global()->generate(data.begin(), data.end());
    const QString token = QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_pageTokens.insert(token, offset);
    return token;
}

FakeResponse FakeGoogleCalendar::page(const FakeRequest& request, QJsonObject reply, const QList<QJsonObject>& all,
                                      int defaultSize, int maxSize)
{
    int start = 0;
    if (const auto token = request.queryValue(u"pageToken"_s)) {
        // A token stands for an offset into the list as rebuilt for this request. Looking it up
        // does not use it up, so a client can ask for the same page again.
        const auto it = m_pageTokens.constFind(*token);
        if (it == m_pageTokens.constEnd())
            return listBadRequest(u"Invalid page token value."_s, u"invalid"_s);
        start = *it;
    }
    int size = defaultSize;
    if (const auto text = request.queryValue(u"maxResults"_s)) {
        bool ok = false;
        size = text->toInt(&ok);
        if (!ok || size <= 0)
            return listBadRequest(u"Invalid value for: maxResults"_s, u"invalidParameter"_s);
        size = std::min(size, maxSize);
    }
    // Zero, the initial value, means no extra cap. This comes last so that it also limits the
    // default size.
    if (m_maxPageSize > 0)
        size = std::min(size, m_maxPageSize);

    QJsonArray items;
    // With 600 events and pages of 250, the ends are 250, 500 and 600; the first two replies carry
    // a nextPageToken, the last a nextSyncToken. If the list has shrunk below `start`, the loop
    // does not run and the reply is an empty last page.
    const int end = std::min<int>(start + size, all.size());
    for (int i = start; i < end; ++i)
        items.append(all[i]);
    if (end < all.size())
        reply.insert(u"nextPageToken"_s, pageToken(end));
    else
        reply.insert(u"nextSyncToken"_s, u"CPjv0vKI_Y8DEhFtZUBleGFtcGxlLmNvbRgBIAA="_s);
    reply.insert(u"items"_s, items);
    return FakeResponse::json(200, reply);
}

FakeResponse FakeGoogleCalendar::calendarList(const FakeRequest& request)
{
    // An unknown minAccessRole ranks -1, which is below no calendar's rank, so it filters nothing
    // out.
    const int minRank = roleRank(request.queryValue(u"minAccessRole"_s).value_or(u"freeBusyReader"_s));
    const bool showHidden = request.queryValue(u"showHidden"_s) == u"true"_s;

    QList<QJsonObject> matching;
    for (const Calendar& c : std::as_const(m_calendars)) {
        if (roleRank(c.entry.value("accessRole"_L1).toString()) < minRank)
            continue;
        if (!showHidden && c.entry.value("hidden"_L1).toBool())
            continue;
        matching.append(c.entry);
    }
    const QJsonObject reply{{u"kind"_s, u"calendar#calendarList"_s}, {u"etag"_s, u"\"p33c9ff5l8mvng0o\""_s}};
    return page(request, reply, matching, DefaultCalendarsPage, MaxCalendarsPage);
}

FakeResponse FakeGoogleCalendar::listEvents(const FakeRequest& request, const Calendar& calendar)
{
    const QTimeZone zone = zoneOf(calendar);
    std::optional<QDateTime> timeMin, timeMax;
    if (const auto text = request.queryValue(u"timeMin"_s)) {
        timeMin = parseInstant(*text);
        if (!timeMin)
            return listBadRequest(u"Bad Request"_s);
    }
    if (const auto text = request.queryValue(u"timeMax"_s)) {
        timeMax = parseInstant(*text);
        if (!timeMax)
            return listBadRequest(u"Bad Request"_s);
    }
    // Equal bounds are refused too, since the range excludes its end.
    if (timeMin && timeMax && *timeMin >= *timeMax)
        return listBadRequest(u"The specified time range is empty."_s, u"timeRangeEmpty"_s);
    const bool singleEvents = request.queryValue(u"singleEvents"_s) == u"true"_s;
    const QString orderBy = request.queryValue(u"orderBy"_s).value_or(QString());
    if (!orderBy.isEmpty() && orderBy != "startTime"_L1 && orderBy != "updated"_L1)
        return listBadRequest(u"Invalid value for: orderBy"_s, u"invalidParameter"_s);
    // An unexpanded series stands for many start times, so ordering by start is offered only for
    // single events.
    if (orderBy == "startTime"_L1 && !singleEvents)
        return listBadRequest(u"The requested ordering is not available for the particular query."_s);
    const bool showDeleted = request.queryValue(u"showDeleted"_s) == u"true"_s;
    // Without a query the list of terms is empty and the all_of test below passes for each event.
    const QStringList terms = request.queryValue(u"q"_s).value_or(QString()).split(u' ', Qt::SkipEmptyParts);

    // The start is kept as a parsed instant so that sorting does not depend on how the event
    // writes its time or zone.
    struct Match {
        QDateTime start;
        QJsonObject event;
    };
    QList<Match> matching;
    // Adds the event if it passes the time and text filters and tells whether it did. An event
    // whose times cannot be read is left out without an error.
    const auto consider = [&](const QJsonObject& event) {
        const auto begin = instantOf(event.value("start"_L1), zone);
        const auto end = instantOf(event.value("end"_L1), zone);
        if (!begin || !end)
            return false;
        // Only events that overlap the range pass: one from 10:00 to 11:00 is left out for a
        // timeMin of 11:00 and also for a timeMax of 10:00, but one already running at timeMin is
        // kept.
        if ((timeMin && !(*end > *timeMin)) || (timeMax && !(*begin < *timeMax)))
            return false;
        const QString text = searchText(event);
        if (!std::all_of(terms.cbegin(), terms.cend(),
                         [&](const QString& t) { return text.contains(t, Qt::CaseInsensitive); }))
            return false;
        matching.append({*begin, event});
        return true;
    };
    // Collected up front because a changed instance may be stored anywhere in the list, before or
    // after its series.
    QSet<QString> stored;
    for (const QJsonObject& event : calendar.events)
        stored.insert(event.value("id"_L1).toString());
    // Without timeMax a series is expanded some years ahead.
    const QDateTime last = timeMax.value_or(QDateTime::currentDateTimeUtc().addYears(2));
    for (const QJsonObject& event : calendar.events) {
        const bool cancelled = event.value("status"_L1).toString() == "cancelled"_L1;
        if (isSeries(event)) {
            if (cancelled && !showDeleted)
                continue;
            if (!singleEvents) {
                // The series itself, when one of its instances falls in the range.
                const qsizetype before = matching.size();
                // One matching instance is enough, so the search stops there.
                for (const QJsonObject& instance : instancesOf(calendar, event, last)) {
                    if (consider(instance))
                        break;
                }
                // consider() has appended the instance, and the series takes its place. The start
                // kept beside it is the instance's, which does no harm because ordering by start
                // was refused above when series are not expanded.
                if (matching.size() > before)
                    matching.last().event = event;
                continue;
            }
            for (const QJsonObject& instance : instancesOf(calendar, event, last)) {
                // A changed or deleted instance is listed as stored.
                if (!stored.contains(instance.value("id"_L1).toString()))
                    consider(instance);
            }
            continue;
        }
        // Google lists cancelled instances of a series without showDeleted
        // when the series is not expanded.
        const bool cancelledInstance = cancelled && event.contains("recurringEventId"_L1) && !singleEvents;
        if (cancelled && !showDeleted && !cancelledInstance)
            continue;
        consider(event);
    }
    if (orderBy == "startTime"_L1) {
        // A stable sort keeps events with equal starts in stored order, so page boundaries do not
        // shift between requests over unchanged data.
        std::stable_sort(matching.begin(), matching.end(), [](const Match& a, const Match& b) { return a.start < b.start; });
    } else if (orderBy == "updated"_L1) {
        std::stable_sort(matching.begin(), matching.end(), [](const Match& a, const Match& b) {
            // Compares the timestamps as text, which gives time order only while they share one
            // fixed-width UTC format; a missing value sorts first.
            return a.event.value("updated"_L1).toString() < b.event.value("updated"_L1).toString();
        });
    }

    QList<QJsonObject> events;
    for (const Match& m : std::as_const(matching))
        events.append(m.event);
    const QJsonObject reply{
        {u"kind"_s, u"calendar#events"_s},
        {u"etag"_s, u"\"%1\""_s.arg(m_etag)},
        {u"summary"_s, calendar.entry.value("summaryOverride"_L1).toString(calendar.entry.value("summary"_L1).toString())},
        {u"description"_s, calendar.entry.value("description"_L1).toString()},
        {u"updated"_s, serverNow()},
        {u"timeZone"_s, calendar.entry.value("timeZone"_L1)},
        {u"accessRole"_s, calendar.entry.value("accessRole"_L1)},
        {u"defaultReminders"_s, calendar.entry.value("defaultReminders"_L1)},
    };
    // Paging comes after filtering and sorting, so offsets count matching events in their final
    // order.
    return page(request, reply, events, DefaultEventsPage, MaxEventsPage);
}

} // namespace tessaly::test
