// Feeds arbitrary bytes to the reader of os-release's PRETTY_NAME, whose
// text goes into reports. Nothing may crash, and the name keeps its
// promises: at most 200 characters, no control or format characters, no
// white space but single blanks, and no half of a surrogate pair cut off
// at its end.
#include "FuzzText.h"
#include "platform/SystemVersion.h"

#include <cstddef>
#include <cstdint>

using tessaly::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString name = tessaly::SystemVersion::prettyName(bytes);
    check(name.size() <= 200);
    check(!name.contains(QLatin1String("  ")));
    check(name.isEmpty() || !name.back().isHighSurrogate());
    for (const QChar c : name) {
        check(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
        check(!c.isSpace() || c == u' ');
    }
    return 0;
}
