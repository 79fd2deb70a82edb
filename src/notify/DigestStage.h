#pragma once

#include "github/Deadline.h"
#include "notify/NotificationRequest.h"

#include <QDateTime>
#include <QList>

namespace tessaly {

// The morning digests of due items: for today and each of the six days after
// it, one request at the chosen time of day (when that is still to come)
// counting and listing what is overdue (today only), due that day and, when
// asked for, due the next day. Days without such items get none.
//
// Identifier "due-<local yyyy-MM-dd>", title "締め切り：期日を過ぎた 1件・今日が期日
// 2件・明日が期日 1件" (only the groups that have items), body the first four
// items as "<label> <title>" lines. No category, no user info.
class DigestStage {
public:
    DigestStage() = delete;

    static constexpr int Days = 7;
    static constexpr int Lines = 4;
    static inline const QString prefix = QStringLiteral("due-");

    static QList<NotificationRequest> requests(const QDateTime& now, const QList<Deadline>& dues, int hour,
                                               int minute, bool dayBefore);

    // `time` on `day` in the local time zone; when the clocks skip it (the
    // start of daylight saving time), the first time after it that exists.
    // Invalid when the day has none.
    static QTime existingTime(const QDate& day, const QTime& time);
};

} // namespace tessaly
