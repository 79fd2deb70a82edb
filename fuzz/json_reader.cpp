// Feeds arbitrary bytes to the strict JSON reader: it must either decode or
// throw JsonError, never crash.
#include "core/Json.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const tessaly::JsonObject o = tessaly::JsonObject::parse(bytes);
        for (const QString& key : o.raw().keys()) {
            const QLatin1StringView k("id");
            (void)key;
            try { (void)o.optString(k); } catch (const tessaly::JsonError&) {}
            try { (void)o.optInteger("n"_L1); } catch (const tessaly::JsonError&) {}
            try { (void)o.optObjects("items"_L1); } catch (const tessaly::JsonError&) {}
        }
    } catch (const tessaly::JsonError&) {
    }
    return 0;
}
