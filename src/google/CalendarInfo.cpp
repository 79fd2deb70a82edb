#include "google/CalendarInfo.h"

#include "core/Json.h"

using namespace Qt::StringLiterals;

namespace tessaly {

CalendarInfo CalendarInfo::fromJson(const JsonObject& entry)
{
    CalendarInfo c;
    c.id = entry.string("id"_L1);
    c.summary = entry.optString("summary"_L1);
    c.summaryOverride = entry.optString("summaryOverride"_L1);
    c.backgroundColor = entry.optString("backgroundColor"_L1);
    c.selected = entry.optBoolean("selected"_L1);
    c.primary = entry.optBoolean("primary"_L1);
    c.accessRole = entry.optString("accessRole"_L1);
    return c;
}

} // namespace tessaly
