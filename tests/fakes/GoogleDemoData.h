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

    // The Monday to seed from so that the week the application shows around
    // `day` is the demo week: the application's weeks run from Sunday to
    // Saturday (its default first weekday), so this is the Monday after the
    // Sunday that begins `day`'s week. The demo's Sunday evening before that
    // Monday and its Saturday then fall inside the same shown week.
    static QDate mondayOfShownWeek(QDate day);
};

} // namespace tessaly::test
