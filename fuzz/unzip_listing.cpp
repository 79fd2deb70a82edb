// Feeds arbitrary listings to the reader of unzip's two listings of a
// release archive: the names one per line ("-Z1"), an empty line, then the
// long listing ("-Zl"). Nothing may crash, and an archive is only let
// through when every name is one that stays inside the folder it is
// unpacked into: relative, no "." or ".." step, no backslash, no control
// character, no empty step but a folder's closing slash.
#include "FuzzText.h"
#include "update/ArchiveUnpacker.h"

#include <cstddef>
#include <cstdint>

using tessaly::fuzz::check;

namespace {
void checkName(const QString& name)
{
    check(!name.isEmpty() && !name.startsWith(u'/') && !name.contains(u'\\'));
    for (const QChar c : name)
        check(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    const QStringList steps = name.split(u'/');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        check(steps[i] != QLatin1String(".") && steps[i] != QLatin1String(".."));
        check(!steps[i].isEmpty() || i == steps.size() - 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype gap = bytes.indexOf("\n\n");
    const QByteArray names = gap < 0 ? bytes : bytes.left(gap + 1);
    const QByteArray details = gap < 0 ? QByteArray() : bytes.mid(gap + 2);
    const std::optional<QStringList> entries = tessaly::ArchiveUnpacker::safeEntries(names, details);
    if (!entries)
        return 0;
    check(!entries->isEmpty() && entries->size() <= 20000);
    for (const QString& name : *entries)
        checkName(name);
    return 0;
}
