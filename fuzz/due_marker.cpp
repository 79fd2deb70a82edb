// Feeds arbitrary text to the due-marker codec. Reading must never crash, and
// writing must keep its promises for every body: the written day reads back,
// writing twice changes nothing, and a body without its day has no marker.
#include "FuzzText.h"
#include "github/DueMarker.h"

#include <cstddef>
#include <cstdint>

using tessaly::DueMarker::read;
using tessaly::DueMarker::write;
using tessaly::fuzz::check;
using tessaly::fuzz::textOf;

namespace {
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
