/*
 * Decodes an events reply, from text or from an object already parsed; both ways end in
 * fromJson(), where the first event that throws ends the whole read.
 */
#include "google/RawEventPage.h"

#include "core/Json.h"
#include "core/PageLimit.h"

using namespace Qt::StringLiterals;

namespace tessaly {

RawEventPage RawEventPage::parse(const QByteArray& text)
{
    return fromJson(JsonObject::parse(text));
}

RawEventPage RawEventPage::fromJson(const JsonObject& page, qsizetype maxItems)
{
    RawEventPage out;
    // A missing "items" counts as zero, and exactly `maxItems` events still pass.
    if (maxItems >= 0 && page.optArray("items"_L1).value_or(QJsonArray()).size() > maxItems)
        throw PageLimit::Exceeded();
    if (const auto items = page.optObjects("items"_L1)) {
        out.items.reserve(items->size());
        for (const JsonObject& item : *items)
            out.items.append(RawEvent::fromJson(item));
    }
    out.nextPageToken = page.optString("nextPageToken"_L1);
    return out;
}

} // namespace tessaly
