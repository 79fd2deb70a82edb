#pragma once

// The lines the application writes into an event's notes for a meeting the
// fake Zoom made (without a passcode line when the meeting has none).

#include "fakes/FakeZoom.h"
#include "meetings/ZoomMeeting.h"

#include <QString>

namespace tessaly::test {

inline QString meetingTextOf(const FakeZoom::Meeting& made)
{
    QString text = QStringLiteral("Zoom ミーティングに参加\n") + made.joinUrl
        + QStringLiteral("\nミーティング ID：") + ZoomMeeting::spaced(made.id);
    if (!made.password.isEmpty())
        text += QStringLiteral("\nパスコード：") + made.password;
    return text;
}

} // namespace tessaly::test
