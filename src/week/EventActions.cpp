/*
 * Opens an event's meeting, hands it off and drops quick repeats, using a last-join record that
 * copies of the actions share.
 */
#include "week/EventActions.h"

#include "meetings/MeetingJoin.h"
#include "platform/UrlOpener.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessaly {

void EventActions::join(const CalendarEvent& event) const
{
    if (!event.meetingURL)
        return;
    const Clock& time = clock ? *clock : Clock::system();
    const double pause = std::chrono::duration<double>(RepeatPause).count();
    // Joined at 10.0 s, a press at 10.6 is dropped and one at 11.0 goes through. Another URL is
    // never held back.
    if (lastJoin && lastJoin->url == *event.meetingURL && time.monotonic() - lastJoin->at < pause)
        return;
    // Holds its own copy of `failed`, since the opener may report after these actions are gone.
    const auto openFailed = [report = failed] {
        if (report)
            report(joinFailedText());
    };
    if (!UrlOpener::open(*event.meetingURL, openFailed))
        openFailed();
    // Runs even when opening the URL failed.
    if (handOff)
        handOff(event.title, event.start, event.end);
    // From the end of the hand-off: presses that waited for it are repeats.
    if (lastJoin)
        *lastJoin = {*event.meetingURL, time.monotonic()};
}

QString EventActions::joinFailedText()
{
    return QStringLiteral("会議の URL を開けませんでした。URL をコピーして、ブラウザで開いてください。");
}

EventActions EventActions::withNurrel(Failed failed)
{
    EventActions actions;
    actions.handOff = &MeetingJoin::openNurrel;
    actions.failed = std::move(failed);
    return actions;
}

void EventActions::copyMeetingURL(const CalendarEvent& event)
{
    if (!event.meetingURL)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(event.meetingURL->toString(QUrl::FullyEncoded));
}

} // namespace tessaly
