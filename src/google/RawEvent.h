#pragma once

#include "google/CalendarEvent.h"
#include "google/CalendarInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

class JsonObject;

// One event exactly as the Calendar API sends it (the keys this program
// reads), and the conversion into the CalendarEvent the rest of the program
// uses. Also home of the time and day formats every Calendar request shares.
struct RawEvent {
    // A start or an end: "date" ("yyyy-MM-dd") for all-day events, "dateTime"
    // (ISO 8601 with "Z" or an offset) for timed ones.
    struct Time {
        std::optional<QString> date;
        std::optional<QString> dateTime;
    };
    struct Attendee {
        std::optional<bool> isSelf; // the JSON key "self"
        std::optional<QString> responseStatus;
        std::optional<QString> email;
        std::optional<QString> displayName;
        std::optional<bool> organizer;
        std::optional<bool> resource;
    };
    struct EntryPoint {
        std::optional<QString> entryPointType;
        std::optional<QString> uri;
    };
    struct ConferenceData {
        std::optional<QList<EntryPoint>> entryPoints;
    };
    struct Override {
        std::optional<QString> method;
        std::optional<int> minutes;
    };
    struct Reminders {
        std::optional<bool> useDefault;
        std::optional<QList<Override>> overrides;
    };

    QString id;
    std::optional<QString> status;
    std::optional<QString> summary;
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<QString> htmlLink;
    std::optional<QString> hangoutLink;
    std::optional<Time> start;
    std::optional<Time> end;
    std::optional<QList<Attendee>> attendees;
    std::optional<ConferenceData> conferenceData;
    std::optional<QString> colorId;
    std::optional<Reminders> reminders;

    // The domain of Zoom's meeting links.
    static inline const QString zoomDomain = QStringLiteral("zoom.us");
    // Whether a host is Zoom's domain or one of its subdomains (so
    // "evilzoom.us" is not), compared without regard to case.
    static bool isZoomHost(const QString& host);
    // The first https Zoom meeting link in a text, up to white space, a quote
    // or an angle bracket.
    static std::optional<QString> firstZoomLink(const QString& text);

    // One element of an events page's "items". Throws JsonError when "id" is
    // missing or not a string, or when a key read here has the wrong JSON type.
    static RawEvent fromJson(const JsonObject& item);

    // The event as shown in `calendar`, or nothing for an event that is not
    // shown: cancelled, declined by the user, or without a readable start/end.
    std::optional<CalendarEvent> event(const CalendarInfo& calendar) const;

    // The link that joins the event's online meeting: the conference's video
    // entry point, else the Meet link, else the first Zoom link in the
    // location or the description. Only http(s) links are kept.
    std::optional<QUrl> meetingURL() const;

    // A description (plain or HTML) as plain text; nothing when it is empty.
    static std::optional<QString> plainText(const std::optional<QString>& description);
    // A description as an editor shows it to be changed: exactly as stored
    // when it is plain text (nothing in it that plainText() would change but
    // the white space at its ends), else plainText() of it; empty for none.
    static QString editableText(const std::optional<QString>& description);

    // The instant of a start or end: "dateTime" wins over "date"; an all-day
    // "date" gives local midnight of that day. Nothing when unreadable.
    static std::optional<QDateTime> date(const Time& time);

    // ISO 8601 internet date-time in UTC with whole seconds and "Z", as every
    // Calendar request writes it: "2024-05-01T01:00:00Z". Empty for an invalid instant.
    static QString iso(const QDateTime& instant);
    // Reads "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "+HH:mm"/"-HH:mm"
    // (no fractional seconds); the result is in UTC.
    static std::optional<QDateTime> parseIso(const QString& text);

    // The local calendar day of an instant as "yyyy-MM-dd".
    static QString day(const QDateTime& instant);
    static QString day(const QDate& date);
    // The instant at which a local "yyyy-MM-dd" day begins (in UTC).
    static std::optional<QDateTime> parseDay(const QString& text);

    // The IANA name of the system's time zone, for the "timeZone" members of
    // request bodies; "UTC" when the system names no known zone.
    static QString timeZoneName();
};

} // namespace tessaly
