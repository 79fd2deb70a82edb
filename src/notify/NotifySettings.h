#pragma once

namespace tessaly {

// The notification settings as the settings window stores them. Each reading
// asks the user settings at the moment it is called; a missing value or one
// of another type gives the default. Nothing is cached.
class NotifySettings {
public:
    NotifySettings() = delete;

    // "notifyEvents", default on: reminders before events.
    static bool events();
    // "notifyDues", default on: the morning digests of due items.
    static bool dues();
    // "notifyMinutesBefore", default 10: the lead time of events that use
    // their calendar's default reminders.
    static int minutes();
    // "notifyDueDayBefore", default off: digests also list the next day.
    static bool dayBefore();
    // "notifyDueHour" (default 9) and "notifyDueMinute" (default 0): the
    // time of day of the digests.
    static int dueHour();
    static int dueMinute();
};

} // namespace tessaly
