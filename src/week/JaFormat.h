#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tessaly {

// Dates and times as the interface writes them: always in the "ja_JP" locale,
// whatever the user's own locale, in the local time zone.
class JaFormat {
public:
    JaFormat() = delete;

    // A day on a chip: "5月11日(月)".
    static QString day(const QDateTime& moment);
    // A whole date as a screen reader says it: "2026年5月11日 月曜日".
    static QString fullDay(const QDate& day);
    // A time of day in the short style: "9:05", "13:30".
    static QString time(const QDateTime& moment);
    // A month heading: "2026年5月".
    static QString month(const QDate& day);
    // The one-character weekday name; 0 is Sunday … 6 Saturday ("日", "月" …).
    static QString weekdaySymbol(int sundayBased);
};

} // namespace tessaly
