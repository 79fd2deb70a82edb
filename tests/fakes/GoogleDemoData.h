#pragma once

#include <QDate>
#include <QTimeZone>

namespace tessaly::test {

class FakeGoogle;

// A week of believable calendar data for the demo, screenshots and the
// benchmark: five calendars (one read-only, one not shown by default), and
// events that overlap, last all day or several days, cross midnight, carry
// guests, meeting links, reminders and colours. Days count from `monday`,
// times are wall-clock times in `zone`.
class GoogleDemoData {
public:
    static constexpr auto PrimaryId = "demo@tessaly.example";

    static void seed(FakeGoogle& google, QDate monday, const QTimeZone& zone);
};

} // namespace tessaly::test
