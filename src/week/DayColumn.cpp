#include "week/DayColumn.h"

#include "week/LocalCalendar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessaly {

namespace {

constexpr qreal pixelsPerMs = DayColumn::hourHeight / 3'600'000.0;
constexpr qint64 msPerDay = 86'400'000;

// Readings of the local wall clock in the column of one day, in
// milliseconds from the column's top. Outside the day they run on in
// elapsed time, from the day's start upwards and from its end downwards.
class WallClock {
public:
    explicit WallClock(const QDateTime& day)
    {
        const QDateTime local = day.toLocalTime();
        m_date = local.date();
        m_startMs = local.toMSecsSinceEpoch();
        m_end = local.addDays(1);
        m_endMs = m_end.toMSecsSinceEpoch();
        m_startReading = local.time().msecsSinceStartOfDay();
        // A day of 24 hours from midnight to midnight reads like a stopwatch.
        m_plain = m_startReading == 0 && m_endMs - m_startMs == msPerDay;
    }

    qint64 startMs() const { return m_startMs; }
    qint64 endMs() const { return m_endMs; }
    const QDateTime& end() const { return m_end; }

    qint64 reading(qint64 ms) const
    {
        if (ms >= m_endMs)
            return msPerDay + (ms - m_endMs);
        if (ms < m_startMs || m_plain)
            return m_startReading + (ms - m_startMs);
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        if (local.date() != m_date) // not expected within the day
            return m_startReading + (ms - m_startMs);
        return local.time().msecsSinceStartOfDay();
    }

private:
    QDate m_date;
    QDateTime m_end;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    qint64 m_startReading = 0;
    bool m_plain = true;
};

// The records of the cluster being built, column by column.
struct Cluster {
    std::vector<std::vector<int>> members; // per column, in sorted order
    std::vector<std::vector<int>> active;  // per column: may still overlap what comes
    std::vector<int> order;                // every record, in sorted order

    bool empty() const { return order.empty(); }
};

// Finishes a cluster: its column count, and how far each block may reach
// to the right before a column holds something overlapping it in time.
void closeCluster(Cluster& cluster, QList<DayColumn::Placed>& records)
{
    const int columns = int(cluster.members.size());
    for (const int i : cluster.order) {
        DayColumn::Placed& p = records[i];
        p.columns = columns;
        p.span = columns - p.column;
        for (int k = p.column + 1; k < columns; ++k) {
            bool blocked = false;
            for (const int o : cluster.members[size_t(k)]) {
                const DayColumn::Placed& other = records[o];
                if (other.startMs >= p.endMs)
                    break; // sorted by start: nothing further overlaps
                if (p.overlaps(other)) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) {
                p.span = k - p.column;
                break;
            }
        }
    }
    cluster = Cluster{};
}

} // namespace

QList<DayColumn::Placed> DayColumn::layout(const QList<CalendarEvent>& events, const QDateTime& day)
{
    // The calendar's next day: 23 or 25 hours later across a clock change.
    const WallClock clock(day);
    const QDateTime& dayEnd = clock.end();
    const qint64 dayStartMs = clock.startMs();
    const qint64 dayEndMs = clock.endMs();

    QList<Placed> records;
    records.reserve(events.size());
    for (const CalendarEvent& e : events) {
        Placed p;
        p.event = e;
        const qint64 s = e.start.toMSecsSinceEpoch();
        const qint64 t = e.end.toMSecsSinceEpoch();
        p.startMs = std::max(s, dayStartMs);
        p.endMs = std::min(t, dayEndMs);
        p.start = s >= dayStartMs ? e.start : day;
        p.end = t <= dayEndMs ? e.end : dayEnd;
        // On the wall clock: an event in a repeated hour may end above its
        // start, and is then as short as a block can be.
        const qint64 top = clock.reading(p.startMs);
        p.top = qreal(top) * pixelsPerMs;
        p.height = std::max(qreal(clock.reading(p.endMs) - top) * pixelsPerMs, minimumHeight);
        records.append(std::move(p));
    }

    std::stable_sort(records.begin(), records.end(), [](const Placed& a, const Placed& b) {
        if (a.startMs != b.startMs)
            return a.startMs < b.startMs;
        return a.endMs > b.endMs;
    });

    Cluster cluster;
    qint64 clusterEnd = std::numeric_limits<qint64>::min();
    for (int i = 0; i < records.size(); ++i) {
        Placed& p = records[i];
        // Touching events (one ends as the next starts) part clusters.
        if (p.startMs >= clusterEnd && !cluster.empty())
            closeCluster(cluster, records);

        const int n = int(cluster.members.size());
        int column = n;
        int level = 0;
        for (int c = 0; c < n; ++c) {
            // Records of this column that end after p starts. Starts only
            // grow along the sweep, so a record that ended is dropped for good.
            auto& live = cluster.active[size_t(c)];
            std::erase_if(live, [&](int o) { return records[o].endMs <= p.startMs; });
            if (live.empty()) {
                column = c;
                level = 0;
                break;
            }
            bool longBefore = true;
            int deepest = 0;
            for (const int o : live) {
                longBefore = longBefore && p.startMs - records[o].startMs >= nestingGapSeconds * 1000;
                deepest = std::max(deepest, records[o].level);
            }
            if (longBefore && deepest < maximumLevel) {
                column = c;
                level = deepest + 1;
                break;
            }
        }
        if (column == n) {
            cluster.members.emplace_back();
            cluster.active.emplace_back();
        }
        p.column = column;
        p.level = level;
        cluster.members[size_t(column)].push_back(i);
        cluster.active[size_t(column)].push_back(i);
        cluster.order.push_back(i);
        clusterEnd = std::max(clusterEnd, p.endMs);
    }
    if (!cluster.empty())
        closeCluster(cluster, records);
    return records;
}

int DayColumn::minutes(qreal y, int step)
{
    step = std::max(step, 1);
    const int last = std::max(0, 24 * 60 - step);
    if (std::isnan(y))
        return 0;
    // Bounded before the integer conversion, so any input is safe.
    const qreal q = std::clamp(y / hourHeight * 60.0 / step, -1e6, 1e6);
    const int m = int(std::trunc(q)) * step;
    return std::clamp(m, 0, last);
}

qreal DayColumn::y(const QDateTime& at, const QDateTime& day)
{
    return qreal(WallClock(day).reading(at.toMSecsSinceEpoch())) * pixelsPerMs;
}

int DayColumn::wallMinutes(const QDateTime& at, const QDateTime& day)
{
    const qint64 reading = WallClock(day).reading(at.toMSecsSinceEpoch());
    const qint64 m = reading >= 0 ? reading / 60'000 : -((-reading + 59'999) / 60'000);
    return int(std::clamp<qint64>(m, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QDateTime DayColumn::instant(const QDateTime& day, int minutes)
{
    const QDateTime local = day.toLocalTime();
    minutes = std::clamp(minutes, 0, 24 * 60);
    if (minutes == 24 * 60)
        return local.addDays(1);
    const std::optional<QDateTime> t = LocalCalendar::at(local.date(), QTime(minutes / 60, minutes % 60));
    return t.value_or(local.addSecs(qint64(minutes) * 60));
}

DayColumn::Span DayColumn::baseFrame(const Placed& p) const
{
    const qreal cw = width / std::max(p.columns, 1);
    const qreal x = p.level * 10 + cw * p.column + 3;
    const qreal w = std::max(cw * p.span - p.level * 10 - 5, qreal(12));
    return {x, w};
}

std::optional<DayColumn::Span> DayColumn::expandedFrame(const Placed& p, const QList<Placed>& among) const
{
    const Span base = baseFrame(p);
    const qreal x = base.x;
    const qreal r = base.x + base.width;
    qreal left = 5;
    qreal right = width - 5;
    for (const Placed& o : among) {
        if (o.id() == p.id() || !p.overlaps(o))
            continue;
        const Span other = baseFrame(o);
        if (r <= other.x + 1)
            right = std::min(right, other.x + other.width - 24); // o lies to the right
        else if (other.x < x)
            left = std::max(left, std::min(other.x + 24, x)); // o lies to the left
        // else o begins inside p's range: it does not limit the widening
    }
    const qreal newX = std::min(left, x);
    const qreal newRight = std::max(right, r);
    const qreal newWidth = newRight - newX;
    if (newWidth > base.width + 8)
        return Span{newX, newWidth};
    return std::nullopt;
}

QList<DayColumn::Block> DayColumn::arrange(const QList<Placed>& placed) const
{
    const Placed* hoveredRecord = nullptr;
    if (hovered) {
        for (const Placed& p : placed)
            if (p.id() == *hovered) {
                hoveredRecord = &p;
                break;
            }
    }
    const Span hoveredBase = hoveredRecord ? baseFrame(*hoveredRecord) : Span{};

    QList<Block> blocks;
    blocks.reserve(placed.size());
    for (int i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const Span base = baseFrame(p);
        Block b;
        b.dragged = drag && drag->id == p.id();
        std::optional<Span> wide;
        if (hovered && *hovered == p.id() && !drag)
            wide = expandedFrame(p, placed);
        b.widened = wide.has_value();
        const Span h = wide.value_or(base);

        qreal x = h.x;
        qreal yOffset = 0;
        if (b.dragged) {
            x += width * drag->days;
            yOffset = drag->minutes / 60.0 * hourHeight;
        }
        b.frame = QRectF(x, p.top + 1 + yOffset, h.width, std::max(p.height - 2, qreal(18)));

        const bool nestedInHovered = hoveredRecord && hoveredRecord->id() != p.id()
            && p.startMs > hoveredRecord->startMs && p.startMs < hoveredRecord->endMs && base.x > hoveredBase.x
            && base.x < hoveredBase.x + hoveredBase.width;
        if (b.dragged)
            b.z = draggedZ;
        else if (nestedInHovered)
            b.z = nestedInHoveredZ;
        else if (b.widened)
            b.z = widenedZ;
        else if (selectedID && *selectedID == p.id())
            b.z = selectedZ;
        else
            b.z = i;
        b.shadowOpacity = b.widened || b.dragged ? 0.18 : 0.0;
        blocks.append(b);
    }
    return blocks;
}

} // namespace tessaly
