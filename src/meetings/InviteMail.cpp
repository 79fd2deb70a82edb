/*
 * Builds the mailto URL for an event's guests and hands it to UrlOpener. Guests are narrowed in
 * two steps, first the user, then those without an address, and both the help text and the URL
 * read that same list. No state is kept between calls.
 */
#include "meetings/InviteMail.h"

#include "google/CalendarEvent.h"
#include "platform/UrlOpener.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QList<EventAttendee> InviteMail::others(const CalendarEvent& event)
{
    QList<EventAttendee> list;
    for (const EventAttendee& attendee : event.attendees) {
        if (!attendee.isSelf)
            list.append(attendee);
    }
    return list;
}

QStringList InviteMail::addresses(const CalendarEvent& event)
{
    QStringList list;
    for (const EventAttendee& attendee : others(event)) {
        if (!attendee.email.isEmpty())
            list.append(attendee.email);
    }
    return list;
}

QString InviteMail::subject(const CalendarEvent& event)
{
    return u"【ご案内】"_s + event.title;
}

QString InviteMail::help(const CalendarEvent& event)
{
    return u"参加者（"_s + addresses(event).join(u"、"_s) + u"）あてのメールを作ります。送るのはメールのアプリで"_s;
}

QUrl InviteMail::mailtoUrl(const CalendarEvent& event, const QString& body)
{
    QByteArrayList to;
    for (const QString& address : addresses(event))
        to.append(address.toUtf8().toPercentEncoding("@"));
    QString text = body;
    // CR LF pairs shrink to LF first; otherwise the next step would turn "a\r\nb" into "a\r\r\nb".
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\n', u"\r\n"_s);
    // Only the commas between addresses stay bare; one inside an address becomes "%2C". With no
    // address left the URL starts "mailto:?subject=".
    const QByteArray encoded = "mailto:" + to.join(',') + "?subject=" + subject(event).toUtf8().toPercentEncoding()
        + "&body=" + text.toUtf8().toPercentEncoding();
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool InviteMail::compose(const CalendarEvent& event, const QString& body)
{
    const QUrl url = mailtoUrl(event, body);
    return url.isValid() && UrlOpener::open(url);
}

} // namespace tessaly
