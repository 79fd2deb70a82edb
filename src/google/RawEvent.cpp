/*
 * Turns a Google Calendar event from JSON into the app's CalendarEvent, and converts times and
 * note text between the two sides. fromJson() takes the fields over as they came and keeps absent
 * ones absent. event() then makes the decisions: it drops cancelled, declined or undatable events
 * and fills the rest through date(), meetingURL() and plainText(). The date parsers accept fixed
 * layouts and return nothing for other text, whereas a reminder whose minutes do not fit an int
 * throws JsonError.
 */
#include "google/RawEvent.h"

#include "core/Json.h"
#include "google/GoogleEventColor.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// `count` ASCII digits at `pos` as a number; -1 when any is not a digit.
int digits(const QString& text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(pos + i);
        // Compared with the ASCII range, since QChar::isDigit() would also accept digits of other
        // scripts.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "yyyy-MM-dd" as a real Gregorian date of the years 1 to 9999.
QDate readDate(const QString& text, qsizetype pos)
{
    // Needs ten characters from pos on; parseIso() and parseDay() check the length before they
    // call.
    if (text.at(pos + 4) != u'-' || text.at(pos + 7) != u'-')
        return {};
    const int y = digits(text, pos, 4);
    const int m = digits(text, pos + 5, 2);
    const int d = digits(text, pos + 8, 2);
    // Catches the -1 of digits() and the year 0000; a month or day of 0 is left to QDate.
    if (y < 1 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d); // invalid for month 13, 30 February and the like
}

// A link we are willing to open: a well-formed http or https URL with a host.
std::optional<QUrl> webURL(const QString& text)
{
    // Strict mode refuses malformed text instead of repairing it into some other address.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != "https"_L1 && scheme != "http"_L1)
        return std::nullopt;
    return url;
}

std::optional<QUrl> zoomURL(const QString& text)
{
    std::optional<QUrl> url = webURL(text);
    if (!url)
        return std::nullopt;
    // Tests the host as QUrl parsed it, not as the pattern in firstZoomLink() saw it.
    if (!RawEvent::isZoomHost(url->host()))
        return std::nullopt;
    return url;
}

// Removes every "<...>" tag (a "<", at least one character that is not ">",
// then ">"), in one linear pass: hostile text full of "<" and no ">" must not
// cost quadratic time.
QString removeTags(const QString& text)
{
    // Everything before i is already copied or dropped, and each round moves i past a ">". For
    // "a<b>c<d" the first round keeps "a" and sets i to 4; then no ">" follows, so "c<d" is kept
    // and the result is "ac<d".
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break; // no ">" left: no later "<" can start a tag either
        if (close == open + 1) { // "<>" is no tag
            out.append(QStringView(text).mid(i, close + 1 - i));
            i = close + 1;
            continue;
        }
        out.append(QStringView(text).mid(i, open - i));
        i = close + 1;
    }
    // The rest holds no complete tag, so it is kept as it is, an unclosed "<" included.
    out.append(QStringView(text).mid(i));
    return out;
}

RawEvent::Time readTime(const JsonObject& o)
{
    // Both texts are kept; date() decides which one counts.
    return RawEvent::Time{o.optString("date"_L1), o.optString("dateTime"_L1)};
}

RawEvent::Attendee readAttendee(const JsonObject& o)
{
    RawEvent::Attendee a;
    // Absent flags stay absent here; event() compares with true, so absence counts as false there.
    a.isSelf = o.optBoolean("self"_L1);
    a.responseStatus = o.optString("responseStatus"_L1);
    a.email = o.optString("email"_L1);
    a.displayName = o.optString("displayName"_L1);
    a.organizer = o.optBoolean("organizer"_L1);
    a.resource = o.optBoolean("resource"_L1);
    return a;
}

RawEvent::Override readOverride(const JsonObject& o)
{
    RawEvent::Override r;
    r.method = o.optString("method"_L1);
    if (const auto minutes = o.optInteger("minutes"_L1)) {
        // Checked before the cast, which would turn a value such as 3000000000 into a different
        // number. Nothing here catches the error, so it ends the whole fromJson() call.
        if (*minutes < std::numeric_limits<int>::min() || *minutes > std::numeric_limits<int>::max())
            throw JsonError(o.pathOf("minutes"_L1), u"minutes out of range"_s);
        r.minutes = static_cast<int>(*minutes);
    }
    return r;
}

} // namespace

bool RawEvent::isZoomHost(const QString& host)
{
    const QString h = host.toLower();
    // The added dot makes the suffix start at a whole label, so subdomains pass but a longer name
    // with the same ending does not.
    return h == zoomDomain || h.endsWith(u'.' + zoomDomain);
}

// The host part must be Zoom's domain or one of its subdomains, so
// "https://evilzoom.us/..." is no Zoom link.
std::optional<QString> RawEvent::firstZoomLink(const QString& text)
{
    // The group takes any number of subdomain labels, and escape() makes the dots of the domain
    // literal. The path ends at white space, a quote or an angle bracket, so a link inside an HTML
    // attribute stops where it should. With Unicode properties on, a full-width space ends it too.
    static const QRegularExpression pattern(u"https://(?:[A-Za-z0-9-]+\\.)*"_s + QRegularExpression::escape(zoomDomain)
                                                + u"/[^\\s\"<>]+"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0);
}

RawEvent RawEvent::fromJson(const JsonObject& item)
{
    RawEvent e;
    // Read with string(), unlike the optional fields below, because event() builds the app's id
    // from it.
    e.id = item.string("id"_L1);
    e.status = item.optString("status"_L1);
    e.summary = item.optString("summary"_L1);
    e.description = item.optString("description"_L1);
    e.location = item.optString("location"_L1);
    e.htmlLink = item.optString("htmlLink"_L1);
    e.hangoutLink = item.optString("hangoutLink"_L1);
    if (const auto o = item.optObject("start"_L1))
        e.start = readTime(*o);
    if (const auto o = item.optObject("end"_L1))
        e.end = readTime(*o);
    // An absent list stays distinct from an empty one.
    if (const auto list = item.optObjects("attendees"_L1)) {
        QList<Attendee> attendees;
        attendees.reserve(list->size());
        for (const JsonObject& o : *list)
            attendees.append(readAttendee(o));
        e.attendees = attendees;
    }
    if (const auto conference = item.optObject("conferenceData"_L1)) {
        ConferenceData data;
        if (const auto list = conference->optObjects("entryPoints"_L1)) {
            QList<EntryPoint> points;
            points.reserve(list->size());
            for (const JsonObject& o : *list)
                points.append(EntryPoint{o.optString("entryPointType"_L1), o.optString("uri"_L1)});
            data.entryPoints = points;
        }
        // Set even when there are no entry points, so meetingURL() has to test both levels.
        e.conferenceData = data;
    }
    e.colorId = item.optString("colorId"_L1);
    if (const auto o = item.optObject("reminders"_L1)) {
        Reminders r;
        r.useDefault = o->optBoolean("useDefault"_L1);
        if (const auto list = o->optObjects("overrides"_L1)) {
            QList<Override> overrides;
            overrides.reserve(list->size());
            for (const JsonObject& entry : *list)
                overrides.append(readOverride(entry));
            r.overrides = overrides;
        }
        e.reminders = r;
    }
    return e;
}

std::optional<CalendarEvent> RawEvent::event(const CalendarInfo& calendar) const
{
    if (status == "cancelled"_L1)
        return std::nullopt;
    if (attendees) {
        for (const Attendee& a : *attendees) {
            // The first attendee marked as self decides, and the search stops there. The event is
            // hidden only if that entry says "declined"; a missing or other response keeps it.
            if (a.isSelf == true) {
                if (a.responseStatus == "declined"_L1)
                    return std::nullopt;
                break;
            }
        }
    }
    if (!start || !end)
        return std::nullopt;
    const std::optional<QDateTime> startAt = date(*start);
    const std::optional<QDateTime> endAt = date(*end);
    // A time that cannot be read drops the event just like a missing one.
    if (!startAt || !endAt)
        return std::nullopt;

    CalendarEvent e;
    // The calendar's id in front keeps equal event ids of different calendars apart: "abc" in
    // "work" becomes "work/abc".
    e.id = calendar.id + u'/' + id;
    e.calendarID = calendar.id;
    e.title = summary && !summary->isEmpty() ? *summary : CalendarEvent::untitled;
    e.start = *startAt;
    e.end = *endAt;
    // Follows date(), which prefers dateTime, so a start with a clock time is never taken for a
    // whole day.
    e.isAllDay = !start->dateTime.has_value();
    if (colorId) {
        const auto& palette = GoogleEventColor::palette();
        const auto it = palette.constFind(*colorId);
        // A colour id missing from the palette falls back to the calendar's colour, as an event
        // without one does.
        e.colorHex = it != palette.constEnd() ? std::optional<QString>(*it) : calendar.backgroundColor;
    } else {
        e.colorHex = calendar.backgroundColor;
    }
    e.calendarName = calendar.shownName();
    e.location = location;
    e.meetingURL = meetingURL();
    e.link = htmlLink ? webURL(*htmlLink) : std::nullopt;
    e.notes = plainText(description);
    // plainText() loses the markup, so the original is kept beside it.
    e.rawNotes = description;

    if (attendees) {
        for (const Attendee& a : *attendees) {
            // The address stands in only when there is no display name; with neither, the name is
            // empty.
            const QString name = a.displayName ? *a.displayName : a.email ? *a.email : QString();
            // Resources become rooms and never guests. One that declined the booking or has no
            // name is left out altogether.
            if (a.resource == true) {
                if (a.responseStatus != "declined"_L1 && !name.isEmpty())
                    e.rooms.append(name);
                continue;
            }
            EventAttendee guest;
            guest.name = name;
            guest.email = a.email.value_or(QString());
            guest.response = a.responseStatus.value_or(u"needsAction"_s);
            guest.isSelf = a.isSelf == true;
            guest.isOrganizer = a.organizer == true;
            e.attendees.append(guest);
        }
    }

    if (reminders) {
        // A missing flag counts as true. Without a reminders object the defaults of CalendarEvent
        // stay untouched.
        e.reminders.useDefault = reminders->useDefault.value_or(true);
        if (reminders->overrides) {
            for (const Override& o : *reminders->overrides) {
                // An override without minutes has no moment to fire at, so it is skipped.
                if (!o.minutes)
                    continue;
                e.reminders.overrides.append({o.method.value_or(u"popup"_s), *o.minutes});
            }
        }
    }
    return e;
}

std::optional<QUrl> RawEvent::meetingURL() const
{
    // Sources are tried in a fixed order: the conference's video entry, the hangout link, then a
    // Zoom link in the location and last in the description.
    if (conferenceData && conferenceData->entryPoints) {
        for (const EntryPoint& point : *conferenceData->entryPoints) {
            if (!point.entryPointType)
                continue;
            if (*point.entryPointType == "video"_L1) {
                // The first video entry with a uri settles the result, even when webURL() refuses
                // it. One without a uri ends the loop and leaves the choice to the sources below.
                if (point.uri)
                    return webURL(*point.uri);
                break;
            }
        }
    }
    if (hangoutLink)
        return webURL(*hangoutLink);
    // Pointers spare copying the texts. With "Room 5" as location and a Zoom link in the
    // description, the first round finds nothing and the second returns the link.
    for (const std::optional<QString>* text : {&location, &description}) {
        if (!*text)
            continue;
        if (const auto link = RawEvent::firstZoomLink(**text))
            return zoomURL(*link);
    }
    return std::nullopt;
}

namespace {

// Steps of plainText() before the trimming: breaks and tags out, the
// entities it knows decoded, runs of blank lines made one.
QString untrimmedPlainText(const QString& description)
{
    static const QRegularExpression breaks(u"<br\\s*/?>|</p>|</div>|</li>"_s,
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression blankLines(u"\n{3,}"_s);

    QString text = description;
    // Must run before removeTags(), which would drop these tags without a trace:
    // "<p>A</p><p>B</p>" becomes "A", a line break, "B" and a line break, rather than "AB".
    text.replace(breaks, u"\n"_s);
    // Must run before the entities are decoded, or a written "&lt;b&gt;" would turn into a tag and
    // vanish.
    text = removeTags(text);
    // "&amp;" goes last, so an escaped entity ("&amp;lt;") stays the entity
    // as written ("&lt;") instead of being decoded twice.
    text.replace("&nbsp;"_L1, " "_L1);
    text.replace("&lt;"_L1, "<"_L1);
    text.replace("&gt;"_L1, ">"_L1);
    text.replace("&quot;"_L1, "\""_L1);
    text.replace("&#39;"_L1, "'"_L1);
    text.replace("&amp;"_L1, "&"_L1);
    // Done late because removing a tag can bring line breaks together. Three or more shrink to
    // two, which leaves one blank line.
    text.replace(blankLines, u"\n\n"_s);
    return text;
}

} // namespace

std::optional<QString> RawEvent::plainText(const std::optional<QString>& description)
{
    if (!description || description->isEmpty())
        return std::nullopt;
    const QString text = untrimmedPlainText(*description).trimmed();
    // Markup alone can leave nothing: "<br>&nbsp;" becomes a line break and a space, and trimming
    // removes both.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString RawEvent::editableText(const std::optional<QString>& description)
{
    if (!description)
        return {};
    // Compared before trimming, so a text without markup keeps its outer spaces: " a" comes back
    // unchanged, while "<b>a</b> " goes through plainText() and gives "a".
    if (untrimmedPlainText(*description) == *description)
        return *description;
    return plainText(description).value_or(QString());
}

std::optional<QDateTime> RawEvent::date(const Time& time)
{
    // When dateTime is present its result is final; an unreadable one does not fall back to date.
    if (time.dateTime)
        return parseIso(*time.dateTime);
    if (time.date)
        return parseDay(*time.date);
    return std::nullopt;
}

QString RawEvent::iso(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    // Converted first because the format ends in a literal "Z". 10:00:00.900 at +09:00 is written
    // as 01:00:00Z, with the fraction cut off.
    const QDateTime utc = instant.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second());
}

std::optional<QDateTime> RawEvent::parseIso(const QString& text)
{
    // 2024-05-01T10:00:00Z or 2024-05-01T10:00:00+09:00
    const qsizetype n = text.size();
    // 20 characters is the form with "Z", 25 the one with an offset; fractional seconds are
    // refused. The check also makes every fixed index below valid.
    if (n != 20 && n != 25)
        return std::nullopt;
    const QDate d = readDate(text, 0);
    if (!d.isValid() || text.at(10) != u'T' || text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    const int h = digits(text, 11, 2);
    const int m = digits(text, 14, 2);
    const int s = digits(text, 17, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    int offset = 0; // seconds east of UTC
    if (n == 20) {
        if (text.at(19) != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text.at(19);
        const int oh = digits(text, 20, 2);
        const int om = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text.at(22) != u':' || oh < 0 || oh > 23 || om < 0 || om > 59)
            return std::nullopt;
        // "+09:00" gives 32400 and "-05:30" gives -19800.
        offset = (oh * 3600 + om * 60) * (sign == u'-' ? -1 : 1);
    }
    // The clock reading is taken as UTC and the offset then subtracted: 10:00 at +09:00 becomes
    // 01:00 UTC, and 10:00 at -05:30 becomes 15:30.
    return QDateTime(d, QTime(h, m, s), Qt::UTC).addSecs(-offset);
}

QString RawEvent::day(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString RawEvent::day(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    // The day is the one on the user's clock: 15:00 UTC on 30 April is already 1 May in Japan.
    return day(instant.toLocalTime().date());
}

std::optional<QDateTime> RawEvent::parseDay(const QString& text)
{
    if (text.size() != 10)
        return std::nullopt;
    const QDate d = readDate(text, 0);
    if (!d.isValid())
        return std::nullopt;
    // The first moment of the day, also where a zone skips midnight.
    const QDateTime start = d.startOfDay();
    if (!start.isValid())
        return std::nullopt;
    // Handed out in UTC like the result of parseIso(). In Japan "2024-05-01" becomes 15:00 UTC on
    // 30 April, which day() turns back into the same date.
    return start.toUTC();
}

QString RawEvent::timeZoneName()
{
    // Google refuses a "timeZone" it does not know, which would fail every
    // save; a zone given as a POSIX rule ("JST-9") is sent as UTC instead,
    // which changes nothing about the instants (they are written in UTC).
    // Qt's own list leaves out the IANA links ("Japan", "Etc/UTC"), so the
    // zone database is asked as well.
    const QString id = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    if (id.isEmpty())
        return u"UTC"_s;
    if (QTimeZone::isTimeZoneIdAvailable(id.toLatin1()))
        return id;
    // The id becomes part of a file path below, so the pattern lets in neither dots nor a leading
    // slash. "JST-9" still fits it; the file test is what turns that one away.
    static const QRegularExpression ianaName(u"^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*$"_s);
    // TZDIR is the usual variable for a zone database kept elsewhere.
    const QString zoneDir = qEnvironmentVariable("TZDIR", u"/usr/share/zoneinfo"_s);
    if (ianaName.match(id).hasMatch() && QFileInfo(zoneDir + u'/' + id).isFile())
        return id;
    return u"UTC"_s;
}

} // namespace tessaly
