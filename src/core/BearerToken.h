#pragma once

#include <QString>

#include <algorithm>

namespace tessaly {

// An access token from outside (a token reply, the keyring) is written into
// an "Authorization: Bearer" header as it is, so it must be one header-safe
// word: 1 to 4096 printable ASCII characters, no blank, no control character
// and no line break that could end the header and start another.
inline bool isUsableBearerToken(const QString& token)
{
    constexpr qsizetype MaxLength = 4096;
    if (token.isEmpty() || token.size() > MaxLength)
        return false;
    return std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

} // namespace tessaly
