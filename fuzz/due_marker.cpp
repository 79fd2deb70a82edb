// Feeds arbitrary text to the due-marker codec. Reading must never crash, and
// writing must keep its promises for every body: the written day reads back,
// writing twice changes nothing, and a body without its day has no marker.
#include "github/DueMarker.h"

#include <cstddef>
#include <cstdint>

using tessaly::DueMarker::read;
using tessaly::DueMarker::write;

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The first byte picks how the rest becomes text: UTF-8 (invalid sequences
// replaced) or raw UTF-16 code units, which may hold unpaired surrogates.
QString textOf(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = static_cast<qsizetype>(size - 1);
    if (data[0] & 1)
        return QString(reinterpret_cast<const QChar*>(rest), length / 2);
    return QString::fromUtf8(rest, length);
}

// A day-shaped text taken from the input, real date or not.
QString dayOf(const uint8_t* data, size_t size)
{
    QString day = QStringLiteral("2025-03-07");
    for (int i = 0, d = 0; i < 10 && static_cast<size_t>(i) < size; ++i) {
        if (i == 4 || i == 7)
            continue;
        day[i] = QLatin1Char(static_cast<char>('0' + data[size - 1 - d++] % 10));
    }
    return day;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString body = textOf(data, size);
    (void)read(body);

    const QString day = dayOf(data, size);
    const QString withDay = write(body, day);
    check(read(withDay) == day);
    check(withDay.endsWith(tessaly::DueMarker::marker(day)));
    check(write(withDay, day) == withDay);

    const QString plain = write(body, std::nullopt);
    check(!read(plain).has_value());
    check(write(plain, std::nullopt) == plain);
    check(write(plain, day) == withDay);
    return 0;
}
