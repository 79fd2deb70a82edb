#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

class UserDefaults;

// The template of the meeting invitation that goes to an event's guests,
// kept in the settings under "inviteTemplate" and edited in the settings
// window. Its placeholders stand for the meeting's values; nothing fills
// them in yet, as the invitation message itself is not built.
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
};

} // namespace tessaly
