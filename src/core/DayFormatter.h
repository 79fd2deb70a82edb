#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessaly {

// Turns instants into day strings "yyyy-MM-dd" and back, with ASCII digits
// whatever the user's locale. Such strings sort in date order as plain text,
// and the whole application compares days that way.
//
// local(): the day in the system's time zone (issue due days, all-day
// events). utc(): the day in UTC (milestone due dates, which GitHub keeps as
// instants). Both are immutable and safe to use from any thread.
class DayFormatter {
public:
    static const DayFormatter& local();
    static const DayFormatter& utc();

    // The day of `instant` in this formatter's zone; empty for an invalid
    // instant or one outside the years 1 to 9999.
    QString format(const QDateTime& instant) const;
    // The instant at which `day` begins in this formatter's zone; empty when
    // the text is not exactly "yyyy-MM-dd" or names no real date.
    std::optional<QDateTime> parse(QStringView day) const;

    // Whether `text` has the shape "dddd-dd-dd" (ASCII digits), real date or not.
    static bool hasDayShape(QStringView text);

private:
    explicit DayFormatter(Qt::TimeSpec timeSpec) : m_timeSpec(timeSpec) {}
    Qt::TimeSpec m_timeSpec;
};

} // namespace tessaly
