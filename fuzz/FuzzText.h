#pragma once

// Helpers shared by the fuzz targets that feed text.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tessaly::fuzz {

// Stops the run, so libFuzzer keeps the input, when a promise is broken.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The first byte picks how the rest becomes text: UTF-8 (invalid sequences
// replaced) or raw UTF-16 code units, which may hold unpaired surrogates.
inline QString textOf(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = static_cast<qsizetype>(size - 1);
    if (data[0] & 1)
        return QString(reinterpret_cast<const QChar*>(rest), length / 2);
    return QString::fromUtf8(rest, length);
}

// The input cut into `count` parts: the first count - 1 lines (without
// their line feed; empty when the input runs out), and all the rest as the
// last part. Seeds stay readable: a status, a header or two, then a body.
inline QList<QByteArray> partsOf(const uint8_t* data, size_t size, int count)
{
    QByteArray rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> parts;
    for (int i = 0; i < count - 1; ++i) {
        const qsizetype end = rest.indexOf('\n');
        if (end < 0) {
            parts.append(rest);
            rest.clear();
            continue;
        }
        parts.append(rest.left(end));
        rest.remove(0, end + 1);
    }
    parts.append(rest);
    return parts;
}

} // namespace tessaly::fuzz
