#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

namespace tessaly {

// The ordinal order of texts shown in lists (titles, days, projects): by
// Unicode scalar values, canonically equivalent texts being equal. It is no
// locale's collation: the same texts sort the same everywhere.

// Canonical composition (NFC): canonically equivalent texts become equal.
inline QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Compares two texts already in NFC by scalar values: the UTF-16 code units,
// except that characters above U+FFFF (surrogate pairs) sort after
// U+E000..U+FFFF. Negative, zero or positive, as a < b, a == b, a > b.
inline int compareScalars(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Compares any two texts in the ordinal order.
inline int compareOrdinal(const QString& a, const QString& b)
{
    return compareScalars(nfc(a), nfc(b));
}

} // namespace tessaly
