/*
 * Expands a small part of the iCalendar recurrence rules by walking the calendar day by day.
 * parse() turns RRULE and EXDATE lines into a rule and refuses what it does not support, rather
 * than ignoring it; starts() then applies that rule to a first occurrence. The end date and the
 * excluded dates share one value type, whose compare() decides how exactly a start must match.
 */
#include "fakes/FakeRecurrence.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

std::optional<int> positive(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Zero is refused as well, so an INTERVAL that was read can safely divide in starts().
    return ok && value > 0 ? std::optional(value) : std::nullopt;
}

int weekdayOf(const QString& code)
{
    static const QStringList codes{u"MO"_s, u"TU"_s, u"WE"_s, u"TH"_s, u"FR"_s, u"SA"_s, u"SU"_s};
    // The numbers match QDate::dayOfWeek(), Monday being 1; an unknown code has index -1 and so
    // gives 0.
    return static_cast<int>(codes.indexOf(code)) + 1; // 0: none
}

} // namespace

// Negative when start is before this value, positive when it is after.
int FakeRecurrence::Value::compare(const QDateTime& start) const
{
    const auto order = [](const auto& a, const auto& b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (kind) {
    case Kind::Day:
        // The time is ignored, so an end date of 20240110 still admits a start at 23:00 that day.
        return order(start.date(), day);
    case Kind::Instant:
        return order(start, instant);
    case Kind::Floating:
        // Both clock readings are put in UTC, so the start's own zone has no effect.
        return order(QDateTime(start.date(), start.time(), Qt::UTC), QDateTime(day, time, Qt::UTC));
    }
    return 0;
}

std::optional<FakeRecurrence::Value> FakeRecurrence::readValue(const QString& text, const QByteArray& zone)
{
    static const QRegularExpression pattern(u"^(\\d{8})(?:T(\\d{6})(Z?))?$"_s);
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Value value;
    // The pattern lets 20240230 through; the date check refuses it.
    value.day = QDate::fromString(m.captured(1), u"yyyyMMdd"_s);
    if (!value.day.isValid())
        return std::nullopt;
    // A bare date returns before the zone is looked at.
    if (m.captured(2).isEmpty())
        return value;
    value.time = QTime::fromString(m.captured(2), u"HHmmss"_s);
    if (!value.time.isValid())
        return std::nullopt;
    // A trailing "Z" takes precedence over the zone passed in.
    if (!m.captured(3).isEmpty()) {
        value.kind = Value::Kind::Instant;
        value.instant = QDateTime(value.day, value.time, Qt::UTC);
    } else if (!zone.isEmpty()) {
        const QTimeZone tz(zone);
        if (!tz.isValid())
            return std::nullopt;
        value.kind = Value::Kind::Instant;
        value.instant = QDateTime(value.day, value.time, tz);
    } else {
        value.kind = Value::Kind::Floating;
    }
    return value;
}

// One unsupported part refuses the whole set. EXDATE lines may come before or after the single
// RRULE, and an entry that is not a string reads as empty and fails for want of a colon.
std::optional<FakeRecurrence> FakeRecurrence::parse(const QJsonArray& lines)
{
    FakeRecurrence rule;
    bool haveRule = false;
    for (const QJsonValue& line : lines) {
        const QString text = line.toString();
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QStringList head = text.left(colon).split(u';');
        const QString body = text.mid(colon + 1);
        // A second RRULE, or one with parameters, falls through to the refusal at the end.
        if (head.first() == "RRULE"_L1 && head.size() == 1 && !haveRule) {
            haveRule = true;
            bool frequency = false;
            for (const QString& part : body.split(u';')) {
                const qsizetype eq = part.indexOf(u'=');
                const QString name = part.left(eq);
                const QString value = part.mid(eq + 1);
                if (eq < 0) {
                    return std::nullopt;
                } else if (name == "FREQ"_L1 && (value == "DAILY"_L1 || value == "WEEKLY"_L1)) {
                    rule.m_frequency = value == "DAILY"_L1 ? Frequency::Daily : Frequency::Weekly;
                    frequency = true;
                } else if (name == "INTERVAL"_L1 && positive(value)) {
                    rule.m_interval = *positive(value);
                } else if (name == "COUNT"_L1 && positive(value) && !rule.m_until) {
                    // COUNT and UNTIL exclude each other: whichever comes second fails its
                    // condition and ends in the refusal below.
                    rule.m_count = positive(value);
                } else if (name == "UNTIL"_L1 && !rule.m_count && readValue(value, {})) {
                    rule.m_until = readValue(value, {});
                } else if (name == "BYDAY"_L1) {
                    for (const QString& code : value.split(u',')) {
                        if (weekdayOf(code) == 0)
                            return std::nullopt;
                        rule.m_weekdays.insert(weekdayOf(code));
                    }
                } else if (!(name == "WKST"_L1 && value == "MO"_L1)) {
                    // WKST=MO passes without effect, because starts() counts weeks from Monday
                    // anyway; another week start would change which weeks an interval skips.
                    return std::nullopt;
                }
            }
            if (!frequency)
                return std::nullopt;
        } else if (head.first() == "EXDATE"_L1) {
            QByteArray zone;
            for (const QString& param : head.mid(1)) {
                if (param.startsWith("TZID="_L1))
                    zone = param.mid(5).toUtf8();
                else if (param != "VALUE=DATE"_L1 && param != "VALUE=DATE-TIME"_L1)
                    return std::nullopt;
            }
            for (const QString& item : body.split(u',')) {
                const auto value = readValue(item, zone);
                if (!value)
                    return std::nullopt;
                rule.m_excluded.append(*value);
            }
        } else {
            return std::nullopt;
        }
    }
    if (!haveRule)
        return std::nullopt;
    return rule;
}

bool FakeRecurrence::onRuleDay(const QDate& day) const
{
    // No BYDAY means every weekday fits.
    return m_weekdays.isEmpty() || m_weekdays.contains(day.dayOfWeek());
}

QList<QDateTime> FakeRecurrence::starts(const QDateTime& first, const QDateTime& last, int cap) const
{
    QList<QDateTime> out;
    const QDate firstDay = first.date();
    // Weeks count from the Monday of the first occurrence's week.
    const QDate firstMonday = firstDay.addDays(1 - firstDay.dayOfWeek());
    // A weekly rule without BYDAY repeats on the weekday of the first occurrence.
    QSet<int> weekdays = m_weekdays;
    if (m_frequency == Frequency::Weekly && weekdays.isEmpty())
        weekdays.insert(firstDay.dayOfWeek());
    int produced = 0;
    for (QDate day = firstDay; day <= last.date() && out.size() < cap; day = day.addDays(1)) {
        // The first day is an occurrence even if the rule would not pick it, and it counts towards
        // COUNT.
        if (day != firstDay) {
            // With an interval of 3, a first day of 1 January gives the 1st, 4th and 7th.
            if (m_frequency == Frequency::Daily
                && (firstDay.daysTo(day) % m_interval != 0 || !onRuleDay(day)))
                continue;
            // The division numbers the weeks. From Wednesday 10 January 2024 with an interval of
            // 2, Monday the 15th is 7 / 7 = 1 and skipped, while the 22nd is 14 / 7 = 2 and fits.
            if (m_frequency == Frequency::Weekly
                && ((firstMonday.daysTo(day) / 7) % m_interval != 0 || !weekdays.contains(day.dayOfWeek())))
                continue;
        }
        // Built from the clock time in the zone, so a 09:00 start stays at 09:00 when daylight
        // saving changes.
        const QDateTime start(day, first.time(), first.timeZone());
        // Counted before exclusions are applied, so an excluded date still uses up COUNT: a count
        // of 3 with one exclusion yields two starts. A start equal to UNTIL or to last is kept.
        if ((m_count && ++produced > *m_count) || (m_until && m_until->compare(start) > 0) || start > last)
            break;
        const bool left = std::any_of(m_excluded.cbegin(), m_excluded.cend(),
                                      [&](const Value& v) { return v.compare(start) == 0; });
        if (!left)
            out.append(start);
    }
    return out;
}

} // namespace tessaly::test
