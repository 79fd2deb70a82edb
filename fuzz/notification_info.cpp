// Feeds arbitrary text to the reader of a notification's user info, which
// the click on "参加" acts on. The input's first line is the meeting link an
// event carries (as Google's "hangoutLink"), its second the title, and the
// next two the start and end as a notification holds them (seconds, or
// another text). Nothing may crash; the link opened is only ever a web
// address with a host, the times are valid, and the reminder of an event
// with a meeting opens that very meeting.
#include "FuzzText.h"
#include "google/RawEvent.h"
#include "notify/ReminderResponse.h"
#include "notify/ReminderStage.h"

#include <cstddef>
#include <cstdint>

using namespace tessaly;
using namespace Qt::StringLiterals;
using tessaly::fuzz::check;

namespace {

void checkMeeting(const ReminderResponse::Meeting& meeting)
{
    if (meeting.url) {
        check(meeting.url->isValid() && !meeting.url->host().isEmpty());
        const QString scheme = meeting.url->scheme().toLower();
        check(scheme == u"http"_s || scheme == u"https"_s);
    }
    check(!meeting.start || meeting.start->isValid());
    check(!meeting.end || meeting.end->isValid());
}

QVariant valueOf(const QByteArray& text)
{
    bool number = false;
    const double seconds = text.toDouble(&number);
    if (number)
        return seconds;
    if (text == "-")
        return {};
    return QString::fromUtf8(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = tessaly::fuzz::partsOf(data, size, 5);
    const QString link = QString::fromUtf8(parts[0]);

    QVariantMap info;
    info.insert(u"url"_s, link);
    if (parts[1] != "-")
        info.insert(u"title"_s, QString::fromUtf8(parts[1]));
    info.insert(u"start"_s, valueOf(parts[2]));
    info.insert(u"end"_s, valueOf(parts[3]));
    const ReminderResponse::Meeting meeting = ReminderResponse::meetingOf(info);
    checkMeeting(meeting);
    check(meeting.title == (parts[1] == "-" ? u"会議"_s : QString::fromUtf8(parts[1])));

    // An event whose meeting the calendar found: its reminder's join opens it.
    RawEvent raw;
    raw.id = u"abc"_s;
    raw.summary = QString::fromUtf8(parts[1]);
    raw.hangoutLink = link;
    raw.start = RawEvent::Time{std::nullopt, u"2026-12-09T10:00:00Z"_s};
    raw.end = RawEvent::Time{std::nullopt, u"2026-12-09T10:30:00Z"_s};
    CalendarInfo calendar;
    calendar.id = u"fuzz@example.com"_s;
    const std::optional<CalendarEvent> event = raw.event(calendar);
    if (!event || !event->meetingURL)
        return 0;
    const QDateTime now(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC);
    const QList<NotificationRequest> requests = ReminderStage::requests(now, {*event}, {}, {}, 10);
    check(requests.size() == 1);
    const ReminderResponse::Meeting reminded = ReminderResponse::meetingOf(requests[0].userInfo);
    checkMeeting(reminded);
    // The same address as the browser gets it (a "#" inside a fragment
    // comes back encoded: another QUrl, the same address).
    check(reminded.url.has_value());
    check(reminded.url->toString(QUrl::FullyEncoded) == event->meetingURL->toString(QUrl::FullyEncoded));
    check(reminded.title == event->title);
    check(reminded.start == event->start && reminded.end == event->end);
    return 0;
}
