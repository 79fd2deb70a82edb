#include "google/CalendarListPage.h"

#include "core/Json.h"
#include "core/PageLimit.h"

using namespace Qt::StringLiterals;

namespace tessaly {

CalendarListPage CalendarListPage::parse(const QByteArray& text)
{
    return fromJson(JsonObject::parse(text));
}

CalendarListPage CalendarListPage::fromJson(const JsonObject& page, qsizetype maxItems)
{
    CalendarListPage out;
    if (maxItems >= 0 && page.optArray("items"_L1).value_or(QJsonArray()).size() > maxItems)
        throw PageLimit::Exceeded();
    if (const auto entries = page.optObjects("items"_L1)) {
        out.items.reserve(entries->size());
        for (const JsonObject& entry : *entries)
            out.items.append(CalendarInfo::fromJson(entry));
    }
    out.nextPageToken = page.optString("nextPageToken"_L1);
    return out;
}

} // namespace tessaly
