#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tessaly::test {

// The recurrence of a Google event, as its "recurrence" lines hold it
// ("RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10", "EXDATE;VALUE=DATE:20261216"):
// the part of RFC 5545 the fakes need. FREQ is DAILY or WEEKLY; INTERVAL,
// COUNT, UNTIL and BYDAY (plain weekdays) are understood, weeks start on
// Monday; EXDATE leaves occurrences out. The series begins with its first
// occurrence (DTSTART), which counts towards COUNT.
class FakeRecurrence {
public:
    // The rules of `lines`; none when a line is not understood, as Google
    // refuses such an event.
    static std::optional<FakeRecurrence> parse(const QJsonArray& lines);

    // The starts of the occurrences of a series whose first one begins at
    // `first` (a wall-clock time in its zone; all-day series at midnight),
    // in order, up to `last` (inclusive) and at most `cap` of them. Each
    // keeps the wall-clock time of `first`, across daylight-saving changes.
    QList<QDateTime> starts(const QDateTime& first, const QDateTime& last, int cap) const;

private:
    enum class Frequency { Daily, Weekly };

    // A DATE or DATE-TIME value of a rule: a day ("20261216"), an instant
    // ("20261216T010000Z", or a local time with a TZID), or a local time in
    // the series' own zone ("20261216T100000").
    struct Value {
        enum class Kind { Day, Instant, Floating } kind = Kind::Day;
        QDate day;
        QDateTime instant;  // Instant
        QTime time;         // Floating
        // <0, 0, >0 as `start` comes before, at or after this value.
        int compare(const QDateTime& start) const;
    };
    static std::optional<Value> readValue(const QString& text, const QByteArray& zone);

    bool onRuleDay(const QDate& day) const;

    Frequency m_frequency = Frequency::Daily;
    int m_interval = 1;
    std::optional<int> m_count;
    std::optional<Value> m_until;
    QSet<int> m_weekdays; // Qt's 1 (Monday) to 7
    QList<Value> m_excluded;
};

} // namespace tessaly::test
