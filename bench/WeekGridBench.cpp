// Prints the cost of the whole week table (titles, due band, hour area) at
// the default window size, 1180 × 760, with a busy week: 21 shown calendars
// with two events a day each (294 timed events), against a fake Google and
// a fake GitHub in this process.
//   paint           one full paint of the grid into an image
//   selection       a click's worth of work: the model's selection changes,
//                   the grid passes it on and repaints
//   week step       a step to the next or the previous week, answered from
//                   the model's week cache, until the grid has repainted
//                   (mostly the hour area's layout and first paint of the
//                   new week's blocks, as HourAreaBench's "new week" shows)
//   key to painted week
//                   the step as a user makes it: Ctrl+→ or Ctrl+← through
//                   the window system (the X server when there is a
//                   display) to the main window (toolbar, sidebar, grid),
//                   until the end of the event loop pass that painted the
//                   new week, the first step included; target one frame,
//                   under 16 ms, beside a bare Qt window's key to frame
// The hour area's own figures (hover and drag moves) are in HourAreaBench;
// the whole application's week step, against the fakes in their own
// process, is in GitHubTabBench. Runs on the display when DISPLAY is set
// (under `xvfb-run -a` say), else offscreen.
#include "BenchScreen.h"

#include "app/MainView.h"
#include "design/OrbanaAppearance.h"
#include "fakes/FakeGitHub.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleBenchData.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

using Steady = std::chrono::steady_clock;

constexpr int Calendars = 21;

double msSince(Steady::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

double mean(int runs, const std::function<void(int)>& work)
{
    work(0);
    const auto t0 = Steady::now();
    for (int i = 1; i <= runs; ++i)
        work(i);
    return msSince(t0) / runs;
}

} // namespace

int main(int argc, char** argv)
{
    // The temporary home sets the offscreen platform; the display's wins.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty())
        platform = qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb";
    TestHome home;
    qputenv("QT_QPA_PLATFORM", platform);
    for (const char* name : {"TESSALY_PERF", "TESSALY_BENCH"})
        qunsetenv(name);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);

    const QDate monday(2026, 12, 7);
    ManualClock clock(QDateTime(monday.addDays(2), QTime(13, 0)));
    FakeGoogle google;
    google.oauth().setAcceptAnyClient(true);
    GoogleBenchData::seed(google, monday, QTimeZone::systemTimeZone(), Calendars);
    FakeGitHub github;
    github.seedDemo(monday.addDays(2));
    if (!google.listen() || !github.listen()) {
        std::fprintf(stderr, "WeekGridBench: the fakes cannot listen\n");
        return 1;
    }
    google.exportEnvironment();
    github.useForApp();
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"bench.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"bench-secret"_s}});
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
    Keychain::write(GitHubAuth::tokenAccount, github.token);

    CalendarModel model(clock);
    GitHubModel githubModel(clock);
    if (!bench::settle([&] { return !model.weekEvents().isEmpty() && !model.loading() && !githubModel.loading(); },
                       std::chrono::seconds(30))) {
        std::fprintf(stderr, "WeekGridBench: the week did not load\n");
        return 1;
    }
    // Let the prefetches of the weeks around end: steps come from the cache.
    bench::settle(1500);

    auto grid = std::make_unique<WeekGrid>(model, githubModel);
    grid->setReduceMotion(true);
    grid->resize(1180, 760);
    grid->show();
    QApplication::processEvents();

    std::printf("Week grid, 1180 × 760 from 7:00, %lld events in the week\n\n",
                static_cast<long long>(model.weekEvents().size()));
    QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
    const double paint = mean(50, [&](int) { grid->render(&image); });
    std::printf("%-38s %8.3f ms\n", "full paint of the grid", paint);

    const QList<CalendarEvent> events = model.weekEvents();
    const double selection = mean(200, [&](int i) {
        model.setSelected(Selected(events[i % events.size()]));
        QApplication::processEvents();
    });
    std::printf("%-38s %8.3f ms\n", "selection change (grid + repaint)", selection);

    double steps = 0;
    constexpr int Steps = 20;
    for (int i = 0; i < Steps; ++i) {
        const QDateTime before = model.weekRange().start;
        const auto t0 = Steady::now();
        model.move(i % 2 == 0 ? 1 : -1);
        if (!bench::settle([&] {
                return model.weekRange().start != before && !model.loading()
                    && !model.weekEvents().isEmpty()
                    && grid->hourArea()->days().constFirst().start == model.weekDays().constFirst();
            }, std::chrono::seconds(30))) {
            std::fprintf(stderr, "WeekGridBench: a week step did not finish\n");
            return 1;
        }
        grid->repaint();
        steps += msSince(t0);
    }
    std::printf("%-38s %8.3f ms\n", "week step from the cache (all of it)", steps / Steps);

    // The same steps by key in the main window, until the painted frame.
    // The grid alone goes: it would follow the steps too.
    grid.reset();
    model.setSelected(std::nullopt);
    MainView window(model, githubModel);
    window.resize(1180, 760);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "WeekGridBench: the main window did not become active\n");
        return 1;
    }
    auto* mainGrid = qobject_cast<WeekGrid*>(window.centre());
    bench::WindowKeys keys;
    const double bare = bench::bareKeyFrame(keys, window.size());
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "WeekGridBench: the main window did not become active again\n");
        return 1;
    }
    bench::settle(300);
    bench::FrameTimer frames(&window);
    std::vector<double> keySteps;
    for (int i = 0; i <= Steps; ++i) {
        const QDateTime before = model.weekRange().start;
        const double step = frames.time(
            [&] { keys.click(window.windowHandle(), i % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier); },
            [&] {
                return model.weekRange().start != before
                    && mainGrid->hourArea()->days().constFirst().start == model.weekDays().constFirst();
            });
        if (step < 0) {
            std::fprintf(stderr, "WeekGridBench: a week step by key was not painted\n");
            return 1;
        }
        keySteps.push_back(step);
        bench::settle(100);
    }
    const double mid = bench::median(keySteps);
    std::printf("%-38s %8.3f ms (first %.1f, worst %.1f ms; target < 16 ms: %s; bare Qt window %.1f ms; %s)\n",
                "key to painted week (Ctrl+→/←)", mid, keySteps.front(), bench::maximum(keySteps),
                mid < 16 && bench::maximum(keySteps) < 16 ? "met" : "NOT met", bare, keys.path());
    return 0;
}
