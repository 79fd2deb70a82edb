// Prints the cost of the week's hour area with a busy week of 300 timed
// events at the default window width (1180 × 760 shown, scrolled to 7:00):
//   paint          one full paint of the visible area into an image
//   new week       a week's layout and first paint, the first one (cold
//                  fonts and glyphs) and the mean of later ones
//   hover move     one mouse move that hovers another block (the event
//                  alone, and with the repaint it causes)
//   drag move      one mouse move of a dragged block by a quarter hour or
//                  a day (the same two figures)
// Targets on the reference machine: a full paint under 4 ms, a mouse move
// under 1 ms.
#include "design/OrbanaAppearance.h"
#include "week/HourArea.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// A working week: meetings between 7:00 and 22:00 in many lengths, some
// overlapping, some with a place or a meeting link, a few across midnight.
QList<HourArea::Day> busyWeek(const QDate& monday, int count)
{
    static const QStringList titles{u"定例ミーティング"_s, u"設計レビュー"_s, u"1on1"_s, u"採用面接"_s,
                                    u"顧客打ち合わせ"_s, u"開発作業"_s, u"ランチ"_s, u"週次振り返り"_s,
                                    u"Sprint planning"_s, u"移動"_s};
    static const QStringList colours{u"#4285F4"_s, u"#0B8043"_s, u"#8E24AA"_s, u"#F4511E"_s,
                                     u"#E67C73"_s, u"#039BE5"_s, u"#33B679"_s, u"#F6BF26"_s};
    QRandomGenerator random(20260309);
    QList<HourArea::Day> days;
    for (int d = 0; d < 7; ++d)
        days << HourArea::Day{monday.addDays(d).startOfDay(), {}};
    for (int i = 0; i < count; ++i) {
        const int d = i % 7;
        const QDateTime day = days[d].start;
        const bool late = i % 37 == 0;
        const int startMinute = late ? 23 * 60 : 7 * 60 + 15 * int(random.bounded(60));
        const int length = late ? 120 : 15 * int(1 + random.bounded(12));
        CalendarEvent e;
        e.id = u"bench/%1"_s.arg(i);
        e.calendarID = u"bench"_s;
        e.title = titles[i % titles.size()];
        e.calendarName = u"仕事"_s;
        e.start = day.addSecs(startMinute * 60).toUTC();
        e.end = day.addSecs((startMinute + length) * 60).toUTC();
        e.colorHex = colours[i % colours.size()];
        if (i % 3 == 0)
            e.location = u"会議室 %1"_s.arg(i % 9);
        if (i % 4 == 0)
            e.meetingURL = QUrl(u"https://zoom.us/j/%1"_s.arg(1000 + i));
        days[d].events << e;
        if (late && d + 1 < 7)
            days[d + 1].events << e;
    }
    return days;
}

// Mean time of one call in milliseconds, after a warm-up.
double mean(int runs, const std::function<void(int)>& work)
{
    work(0);
    const auto t0 = Clock::now();
    for (int i = 1; i <= runs; ++i)
        work(i);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

void send(HourArea& area, QEvent::Type type, const QPointF& pos, Qt::MouseButtons buttons,
          Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, pos, area.mapToGlobal(pos), button, buttons, {});
    QApplication::sendEvent(&area, &event);
}

void line(const char* what, double ms, double target)
{
    std::printf("%-34s %8.3f ms   (target < %.0f ms: %s)\n", what, ms, target, ms < target ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Tokyo");
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);

    const QDate monday(2026, 3, 9);
    const QList<HourArea::Day> days = busyWeek(monday, 300);
    int timed = 0;
    for (const auto& d : days)
        timed += int(d.events.size());

    HourArea area;
    area.setReduceMotion(true);
    area.resize(1180, int(HourArea::contentHeight));
    area.setDays(days);
    area.setNow(monday.addDays(2).startOfDay().addSecs(13 * 3600));
    area.setSelectedID(days[2].events.first().id);
    area.show();
    QApplication::processEvents();

    const int top = int(HourArea::hourY(7));
    const QRegion visible(0, top, 1180, 760);
    QImage image(1180, 760, QImage::Format_ARGB32_Premultiplied);

    std::printf("Hour area, 1180 × 760 shown from 7:00, %d events (%d blocks across the days)\n\n", 300, timed);

    // First paint after the week arrives: layout and text made afresh.
    const auto c0 = Clock::now();
    area.setDays(busyWeek(monday.addDays(7), 300));
    area.render(&image, QPoint(), visible);
    const double cold = std::chrono::duration<double, std::milli>(Clock::now() - c0).count();
    // The same for weeks never shown, once fonts and glyphs are warm: what a
    // step to a week not in the area's recent columns costs.
    const double fresh = mean(20, [&](int i) {
        area.setDays(busyWeek(monday.addDays(14 * (i + 1)), 300));
        area.render(&image, QPoint(), visible);
    });
    area.setDays(days);

    const double paint = mean(100, [&](int) { area.render(&image, QPoint(), visible); });
    QImage whole(1180, int(HourArea::contentHeight), QImage::Format_ARGB32_Premultiplied);
    const double paintWhole = mean(50, [&](int) { area.render(&whole); });
    line("full paint (visible area)", paint, 4);
    std::printf("%-34s %8.3f ms\n", "full paint (all 24 hours)", paintWhole);
    std::printf("%-34s %8.3f ms\n", "new week: layout + first paint", cold);
    std::printf("%-34s %8.3f ms\n", "another new week (warm)", fresh);

    // Hovering: the pointer goes from block to block across the week. The
    // first visit draws the block's widened look; later ones reuse it.
    QList<QPointF> targets;
    for (int d = 0; d < 7; ++d)
        for (const auto& e : days[d].events.mid(0, 8))
            if (const auto frame = area.blockFrame(d, e.id))
                targets << frame->center();
    const auto hover = [&](int i) {
        send(area, QEvent::MouseMove, targets[i % targets.size()], Qt::NoButton);
        QApplication::processEvents(); // the repaint it asked for
    };
    const auto t1 = Clock::now();
    for (int i = 0; i < targets.size(); ++i)
        hover(i);
    const double hoverFirst = std::chrono::duration<double, std::milli>(Clock::now() - t1).count() / targets.size();
    const double hoverEvent = mean(400, [&](int i) {
        send(area, QEvent::MouseMove, targets[i % targets.size()], Qt::NoButton);
    });
    const double hoverFull = mean(400, hover);
    line("hover move (event)", hoverEvent, 1);
    line("hover move (event + repaint)", hoverFull, 1);
    line("hover move, first visit of a block", hoverFirst, 1);
    send(area, QEvent::MouseMove, QPointF(20, 20), Qt::NoButton);

    // Dragging a block on Wednesday by quarter hours and across days: every
    // move changes its place and the date and time it shows.
    const QPointF grab = area.blockFrame(2, days[2].events[3].id)->topLeft();
    const QPointF from = grab + QPointF(10, 8);
    send(area, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const qreal column = area.columnWidth();
    const auto step = [&](int i) {
        return from + QPointF((i % 5 - 2) * column, (i % 7 - 3) * 13.0);
    };
    const double dragEvent = mean(400, [&](int i) { send(area, QEvent::MouseMove, step(i), Qt::LeftButton); });
    const double dragFull = mean(400, [&](int i) {
        send(area, QEvent::MouseMove, step(i), Qt::LeftButton);
        QApplication::processEvents();
    });
    send(area, QEvent::MouseButtonRelease, from, Qt::NoButton, Qt::LeftButton);
    line("drag move (event)", dragEvent, 1);
    line("drag move (event + repaint)", dragFull, 1);

    // Dragging out a new event in the empty evening of Sunday.
    const QPointF evening(HourArea::gutterWidth + 6.5 * column, HourArea::hourY(19));
    send(area, QEvent::MouseButtonPress, evening, Qt::LeftButton, Qt::LeftButton);
    const double createFull = mean(400, [&](int i) {
        send(area, QEvent::MouseMove, evening + QPointF(0, 20 + (i % 9) * 13.0), Qt::LeftButton);
        QApplication::processEvents();
    });
    send(area, QEvent::MouseButtonRelease, evening, Qt::NoButton, Qt::LeftButton);
    line("create-drag move (event + repaint)", createFull, 1);
    return 0;
}
