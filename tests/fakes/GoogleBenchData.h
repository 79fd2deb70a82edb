#pragma once

#include <QDate>
#include <QTimeZone>

namespace tessaly::test {

class FakeGoogle;

// Data for measuring week loads: `calendars` calendars that are all shown
// (the first is the primary one), each with two timed events on every day
// of the weeks from the week before the week of `monday` to twenty weeks
// after it. Times are wall-clock times in `zone`.
class GoogleBenchData {
public:
    static constexpr auto PrimaryId = "bench@tessaly.example";
    static constexpr int WeeksBefore = 1;
    static constexpr int WeeksAfter = 20;

    static void seed(FakeGoogle& google, QDate monday, const QTimeZone& zone, int calendars);
};

} // namespace tessaly::test
