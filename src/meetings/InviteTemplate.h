#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

class UserDefaults;
struct CalendarEvent;

// The meeting invitation that goes to an event's guests: its template, kept
// in the settings under "inviteTemplate" and edited in the settings window,
// and the message it makes for one event.
class InviteTemplate {
public:
    InviteTemplate() = delete;

    static QString key();
    // The nine lines the template starts as (and the settings' reset
    // button writes back), joined by line feeds, none at the end.
    static QString defaultText();
    // "{題名}", "{日時}", "{URL}", "{ミーティングID}", "{パスコード}".
    static QStringList placeholders();
    // The stored template; the default while none is stored or the stored
    // one is blank.
    static QString current(const UserDefaults& defaults);

    // The message for `event` from `templateText`. Each line that holds a
    // placeholder whose value is empty is dropped as a whole; in the other
    // lines every placeholder is replaced by its value. Values are put in
    // as they are and never read again for placeholders (a title reading
    // "{URL}" stays so). Lines without placeholders, empty ones included,
    // are kept. Lines are split at "\n" only.
    static QString render(const CalendarEvent& event, const QString& templateText);

    // The values, each for the local time zone and the ja_JP forms:
    // The day ("2026年12月9日(水)"), with the time span for a timed event
    // ("2026年12月9日(水) 9:05〜10:00"; the end's day is not shown).
    static QString when(const CalendarEvent& event);
    // The meeting link as an absolute URL; empty without one.
    static QString url(const CalendarEvent& event);
    // The "ミーティング ID：" number of the meeting whose link the event
    // shows, with the spaces between its digit groups ("123 4567 8901"):
    // the first one after that link in the place and notes, before any
    // other link (for a Zoom link, only its own meeting number, also when its
    // line stands before the link, and then the pass code after that line);
    // empty when that meeting has none. Without a link, the first one
    // anywhere.
    static QString meetingID(const CalendarEvent& event);
    // The word after "パスコード：" of the same meeting, found the same way.
    static QString passcode(const CalendarEvent& event);
};

} // namespace tessaly
