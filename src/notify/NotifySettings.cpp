/*
 * Reads the notification settings from the user settings, giving each key its type and default:
 * Booleans go through one helper, integers through another that makes sure the stored 64-bit value
 * fits an int.
 */
#include "notify/NotifySettings.h"

#include "platform/UserDefaults.h"

#include <limits>

namespace tessaly {

namespace {

bool flag(const char* key, bool fallback)
{
    return UserDefaults::standard().boolean(QString::fromLatin1(key), fallback);
}

int number(const char* key, int fallback)
{
    const std::optional<qint64> value = UserDefaults::standard().integer(QString::fromLatin1(key));
    // Checked before the cast, which would otherwise wrap: 4294967306 would come out as 10.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(*value);
}

} // namespace

bool NotifySettings::events() { return flag("notifyEvents", true); }
bool NotifySettings::dues() { return flag("notifyDues", true); }
int NotifySettings::minutes() { return number("notifyMinutesBefore", 10); }
bool NotifySettings::dayBefore() { return flag("notifyDueDayBefore", false); }
int NotifySettings::dueHour() { return number("notifyDueHour", 9); }
int NotifySettings::dueMinute() { return number("notifyDueMinute", 0); }

} // namespace tessaly
