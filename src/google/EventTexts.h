#pragma once

#include "google/CalendarEvent.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tessaly {

// The texts and the colour every event view shows. Pure functions: the
// same event gives the same text (under the same time zone).

// "終日" for an all-day event, else start and end as 9:05–14:30 (local
// time, ja_JP, an en dash between, never a date).
QString timeText(const CalendarEvent& event);

// The time of day as the interface writes it: 9:05, 14:30.
QString shortTime(const QDateTime& at);

// Time left, in whole minutes: あと1分 (also for 0 and below), あと59分,
// あと1時間, あと2時間15分.
QString remainingText(int minutes);

// A colour from six hex digits with an optional leading "#" (blanks and
// tabs around it are ignored); none for anything else.
std::optional<QColor> colorFromHex(const std::optional<QString>& hex);

// Where the event takes place: the location unless it is empty or a web
// address, else the rooms joined by "・", else none.
std::optional<QString> place(const CalendarEvent& event);

// The caption of the join button: "Zoom に参加", "Meet に参加" or "会議に参加",
// chosen by the meeting URL's host.
QString joinTitle(const CalendarEvent& event);

// The join caption of a Zoom meeting, which some views test for.
inline const QString zoomJoinTitle = QStringLiteral("Zoom に参加");

} // namespace tessaly
