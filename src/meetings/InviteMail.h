#pragma once

#include "google/EventAttendee.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tessaly {

struct CalendarEvent;

// The e-mail that carries an invitation to an event's other guests: the
// application only builds it and hands it to the user's mail program, which
// sends it.
class InviteMail {
public:
    InviteMail() = delete;

    // The guests that are not the user, in the event's order.
    static QList<EventAttendee> others(const CalendarEvent& event);
    // "【ご案内】" + the event's title.
    static QString subject(const CalendarEvent& event);
    // The mail button's help: "参加者（a@x、b@y）あてのメールを作ります。送るのはメールのアプリで".
    static QString help(const CalendarEvent& event);

    // "mailto:" + the addresses of others() joined by "," + "?subject=…&body=…".
    // Each address, the subject and the body are percent-encoded as UTF-8,
    // leaving only letters, digits, "-._~" (and "@" in addresses), so "+",
    // "&", "=", "#", "?" and "," arrive as they were; line breaks in the body
    // are sent as CR LF. Guests without an address are left out.
    static QUrl mailtoUrl(const CalendarEvent& event, const QString& body);
    // Opens mailtoUrl() with the mail program (UrlOpener); false when that
    // was refused. Nothing is sent by the application.
    static bool compose(const CalendarEvent& event, const QString& body);

private:
    static QStringList addresses(const CalendarEvent& event);
};

} // namespace tessaly
