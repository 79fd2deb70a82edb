// Prints the cost of laying out one day column: DayColumn::layout() (the
// clusters, columns, levels and spans) and DayColumn::arrange() (frames,
// drawing order, with one block hovered so that widening runs), for days
// of 10, 50, 200 and 1000 timed events in three shapes:
//   sparse     events apart from each other, spread over the day
//   overlap    every event overlaps every other (one column each)
//   nested     chains of four nested events, many chains overlapping
#include "week/DayColumn.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

CalendarEvent event(int i, const QDateTime& day, qint64 startSeconds, qint64 endSeconds)
{
    CalendarEvent e;
    e.id = u"bench/%1"_s.arg(i);
    e.calendarID = u"bench"_s;
    e.title = u"予定 %1"_s.arg(i);
    e.start = day.addSecs(startSeconds).toUTC();
    e.end = day.addSecs(endSeconds).toUTC();
    e.colorHex = u"#4285F4"_s;
    return e;
}

QList<CalendarEvent> sparse(int n, const QDateTime& day)
{
    QList<CalendarEvent> out;
    const qint64 slot = 86400 / n;
    for (int i = 0; i < n; ++i)
        out << event(i, day, i * slot, i * slot + std::max<qint64>(slot / 2, 1));
    return out;
}

QList<CalendarEvent> overlapping(int n, const QDateTime& day)
{
    // Starts a second apart, all ending at 17:00: no two can nest.
    QList<CalendarEvent> out;
    for (int i = 0; i < n; ++i)
        out << event(i, day, 9 * 3600 + i, 17 * 3600);
    return out;
}

QList<CalendarEvent> nested(int n, const QDateTime& day)
{
    // Chains of 8:00–14:00, 9:00–13:30, 10:00–13:00, 11:00–12:30 (levels
    // 0 to 3), shifted along the day.
    QList<CalendarEvent> out;
    const int chains = std::max(n / 4, 1);
    const qint64 shift = 18 * 3600 / chains;
    for (int i = 0; i < n; ++i) {
        const qint64 base = (i / 4) * shift;
        const int k = i % 4;
        out << event(i, day, base + k * 3600, base + 6 * 3600 - k * 1800);
    }
    return out;
}

// Median time of one call, in microseconds, over enough runs.
double measure(const std::function<void()>& work)
{
    std::vector<double> runs;
    const auto begin = Clock::now();
    while (runs.size() < 7 || (Clock::now() - begin < std::chrono::milliseconds(300) && runs.size() < 2000)) {
        const auto t0 = Clock::now();
        work();
        runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDateTime day = QDate(2026, 3, 10).startOfDay();
    const qreal width = (1180 - 56) / 7.0; // a day column of the default window

    std::printf("Day-column layout, column width %.1f px (median of repeated runs)\n\n", width);
    std::printf("%-8s %6s %12s %12s %12s %8s %9s %6s\n", "shape", "events", "layout µs", "arrange µs",
                "µs/event", "columns", "max level", "spans");
    const std::vector<std::pair<const char*, QList<CalendarEvent> (*)(int, const QDateTime&)>> shapes{
        {"sparse", sparse}, {"overlap", overlapping}, {"nested", nested}};
    for (const auto& [name, make] : shapes) {
        for (const int n : {10, 50, 200, 1000}) {
            const QList<CalendarEvent> events = make(n, day);
            QList<DayColumn::Placed> placed;
            const double layout = measure([&] { placed = DayColumn::layout(events, day); });

            DayColumn column{day, width, placed[placed.size() / 2].id(), placed.first().id(), std::nullopt};
            QList<DayColumn::Block> blocks;
            const double arrange = measure([&] { blocks = column.arrange(placed); });

            int columns = 0;
            int level = 0;
            int spanning = 0;
            for (const auto& p : placed) {
                columns = std::max(columns, p.columns);
                level = std::max(level, p.level);
                spanning += p.span > 1 ? 1 : 0;
            }
            std::printf("%-8s %6d %12.1f %12.1f %12.3f %8d %9d %6d\n", name, n, layout, arrange,
                        (layout + arrange) / n, columns, level, spanning);
        }
    }
    return 0;
}
