#include "google/CalendarListPage.h"

#include "core/Json.h"

using namespace Qt::StringLiterals;

namespace tessaly {

CalendarListPage CalendarListPage::parse(const QByteArray& text)
{
    const JsonObject page = JsonObject::parse(text);
    CalendarListPage out;
    if (const auto entries = page.optObjects("items"_L1)) {
        out.items.reserve(entries->size());
        for (const JsonObject& entry : *entries)
            out.items.append(CalendarInfo::fromJson(entry));
    }
    out.nextPageToken = page.optString("nextPageToken"_L1);
    return out;
}

} // namespace tessaly
