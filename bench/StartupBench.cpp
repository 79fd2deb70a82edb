// Start-up of the whole application as a user gets it, signed in to Google
// and past the onboarding, with a week of 308 events (22 shown calendars,
// two events a day each):
//   - the QApplication's own construction;
//   - from building the main window to its first painted main view;
//   - from there to the first paint with the whole week loaded;
//   - the process's peak memory.
// With --github-issues N the fakes also hold a GitHub account of N open
// issues (N/20 milestones): GitHub is connected and its first sync (timed)
// fills the cache, in a process of its own (this program again, with
// --fill-github-cache), so that the measured start-up is this process's
// first, as a user's is; then the start-up is measured to the first painted
// main window, to the N cached issues shown and to the end of the sync it
// starts.
// With --github-first-sync N the account is connected but nothing is
// cached yet, as after a sign-in on another device: the start-up runs the
// first sync of the N issues, which lands while the window is being made
// and the week loads, and the user steps through the weeks by key
// (Ctrl+→/←, one every 30 ms, from the first painted main view): the
// longest pass of the event loop from the start to a second after the sync
// ended (target 50 ms: the window never holds still longer), beside a bare
// Qt window's longest pass (its first paint: what any window of this size
// pays for its first frame), each key to its frame (target 16 ms, the
// median), and when the issues were shown.
// With --cores N the application (this process, from its start, and the
// bare windows it starts) runs on N processors; the fakes keep every one.
// The fakes run in a process of their own (tessaly-fakes, beside this
// program), so their memory is not counted as the application's. With a
// display (DISPLAY set) the window goes to it (xcb, under Xvfb say);
// without one, or with QT_QPA_PLATFORM set, the offscreen platform or the
// one asked for. Settings, cache and tokens live in a temporary home.
#include "BenchScreen.h"
#include "app/MainView.h"
#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "fakes/GoogleBenchData.h"
#include "github/GitHubModel.h"
#include "github/GitHubAuth.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QTextStream>
#include <QUuid>

#include <sys/resource.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <optional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int Calendars = 22;

using Steady = std::chrono::steady_clock;

double msBetween(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Notes the moment of every paint of the main view.
class PaintWatch : public QObject {
public:
    std::optional<Steady::time_point> mapped; // the first window exposed
    std::optional<Steady::time_point> first;
    Steady::time_point last;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!mapped && event->type() == QEvent::Expose && watched->isWindowType())
            mapped = Steady::now();
        if (event->type() == QEvent::Paint && qobject_cast<MainView*>(watched)) {
            last = Steady::now();
            if (!first)
                first = last;
            ++paints;
        }
        return false;
    }
};

using bench::FakesProcess;
using bench::settle;

// The processors the application was pinned to (--cores), else empty.
std::string pinnedProcessors;

QString processorsText()
{
    return pinnedProcessors.empty() ? u"; on every processor"_s
                                    : u"; the application on processors "_s + QString::fromStdString(pinnedProcessors);
}

// A bare Qt window's start in a process of its own (run with
// --bare-window): from the QApplication's construction to the window mapped
// and to its first paint, in milliseconds, and the peak memory. The
// application's figures beside it count from its QApplication too.
class BarePaint : public QWidget {
public:
    std::optional<Steady::time_point> painted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.drawText(rect(), Qt::AlignCenter, u"TESSALY"_s);
        if (!painted)
            painted = Steady::now();
    }
};

int bareWindow(int argc, char** argv)
{
    const auto start = Steady::now();
    QApplication qapp(argc, argv);
    PaintWatch watch;
    qapp.installEventFilter(&watch);
    BarePaint window;
    window.resize(1180, 760);
    window.show();
    // Its longest pass: the first paint, what any window of this size pays.
    const double longest = bench::longestPass(
        [&] { return window.painted.has_value() && watch.mapped.has_value(); }, 30000);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("bare %.1f %.1f %.1f %.1f\n", watch.mapped ? msBetween(start, *watch.mapped) : -1.0,
                window.painted ? msBetween(start, *window.painted) : -1.0, usage.ru_maxrss / 1024.0, longest);
    return 0;
}

// Runs the bare window `runs` times; the medians of its figures.
struct Bare {
    double mapped = -1;
    double painted = -1;
    double memory = -1;
    double pass = -1; // the longest pass, its first paint
};
Bare bareFigures(int runs)
{
    std::vector<double> mapped, painted, memory, pass;
    for (int i = 0; i < runs; ++i) {
        QProcess bare;
        bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bare.start(QCoreApplication::applicationFilePath(), {u"--bare-window"_s});
        if (!bare.waitForFinished(60000))
            continue;
        const QStringList words = QString::fromUtf8(bare.readAllStandardOutput()).trimmed().split(u' ');
        if (words.size() == 5 && words[0] == u"bare"_s) {
            mapped.push_back(words[1].toDouble());
            painted.push_back(words[2].toDouble());
            memory.push_back(words[3].toDouble());
            pass.push_back(words[4].toDouble());
        }
    }
    const auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    return {mid(mapped), mid(painted), mid(memory), mid(pass)};
}

// "X ms (bare Qt window Y ms: R×, target ≤ T×: met)".
QString beside(double ms, double bare, double target)
{
    const double ratio = bare > 0 ? ms / bare : 0;
    return QString::number(ms, 'f', 1) + u" ms (bare Qt window "_s + QString::number(bare, 'f', 1) + u" ms: "_s
        + QString::number(ratio, 'f', 1) + u"×, target ≤ "_s + QString::number(target, 'f', 1) + u"×: "_s
        + (ratio > 0 && ratio <= target ? u"met"_s : u"NOT met"_s) + u")"_s;
}

// The first sync of a large GitHub account, in a process of its own (run
// with --fill-github-cache, in the home and against the fakes of the
// program that started it): signs in (the fake approves the device sign-in
// at the first poll, after five seconds), syncs into the cache and prints
// the token and the sync's figures.
int fillGitHubCache()
{
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, u"bench-github-client"_s}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    GitHubModel github;
    github.connect();
    if (!settle([&] { return github.phase() == GitHubModel::Phase::Ready; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "StartupBench: GitHub was not connected\n");
        return 1;
    }
    const auto syncStart = Steady::now();
    if (!settle([&] { return !github.loading(); }, std::chrono::seconds(600)) || github.problem()) {
        std::fprintf(stderr, "StartupBench: the first GitHub sync did not end\n");
        return 1;
    }
    QTextStream out(stdout);
    out << "token " << Keychain::read(GitHubAuth::tokenAccount).value_or(QString()) << '\n'
        << "first GitHub sync of " << github.issues().size() << " issues, " << github.milestones().size()
        << " milestones: " << QString::number(msBetween(syncStart, Steady::now()), 'f', 1) << " ms\n"
        << Qt::flush;
    return 0;
}

// The start-up with a large GitHub account connected and nothing cached:
// its first sync lands during the start, while the user steps through the
// weeks.
int firstSyncStartup(PaintWatch& watch, qsizetype issues, const Bare& bare, double appMs)
{
    QFile::remove(GitHubModel::cachePath());
    QTextStream out(stdout);
    const auto start = Steady::now();
    TessalyApp app;
    app.start();
    GitHubModel& github = *app.github();
    CalendarModel& calendar = *app.calendar();
    QMainWindow* window = app.mainWindow();
    std::optional<Steady::time_point> landed;
    QObject::connect(&github, &GitHubModel::issuesChanged, &github, [&] {
        if (!landed && github.issues().size() >= issues)
            landed = Steady::now();
    });
    window->activateWindow();
    // From the start: every pass, the window's building and first paint included.
    double longest = bench::longestPass([&] { return watch.first.has_value() && window->isActiveWindow(); }, 30000);
    if (!watch.first) {
        std::fprintf(stderr, "StartupBench: the main view was never painted\n");
        return 1;
    }
    const auto firstPaint = *watch.first;
    bench::WindowKeys keys;
    bench::FrameTimer timer(window);
    std::vector<double> steps;
    std::optional<Steady::time_point> synced;
    for (int n = 0; msBetween(start, Steady::now()) < 300000; ++n) {
        if (!synced && landed && !github.loading())
            synced = Steady::now();
        if (synced && msBetween(*synced, Steady::now()) > 1000)
            break;
        const QDateTime shown = calendar.weekRange().start;
        steps.push_back(timer.time([&] { keys.click(window->windowHandle(), n % 2 ? Qt::Key_Left : Qt::Key_Right,
                                                    Qt::ControlModifier); },
                                   [&] { return calendar.weekRange().start != shown; }, 30000, &longest));
        const auto gap = Steady::now();
        longest = std::max(longest, bench::longestPass([&] { return msBetween(gap, Steady::now()) >= 30; }));
    }
    if (!synced || github.problem() || github.issues().size() < issues) {
        std::fprintf(stderr, "StartupBench: the first sync at start-up did not end well (%lld issues)\n",
                     static_cast<long long>(github.issues().size()));
        return 1;
    }
    out << "platform: " << QGuiApplication::platformName() << " (" << keys.path() << "; frames "
        << (timer.throughX() ? "as the X server shows them" : "at the end of the pass that painted them")
        << ")" << processorsText() << "; times from the QApplication's construction\n";
    out << "start-up to first painted main window:  " << QString::number(appMs + msBetween(start, firstPaint), 'f', 1)
        << " ms\n";
    out << "the first sync's " << issues << " issues in:    " << QString::number(appMs + msBetween(start, *landed), 'f', 1)
        << " ms; the sync ended at " << QString::number(appMs + msBetween(start, *synced), 'f', 1) << " ms\n";
    out << "longest pass, start to a second after:  " << QString::number(longest, 'f', 1)
        << " ms (target 50 ms: " << (longest <= 50 ? "met" : "NOT met") << "; a bare Qt window's first paint "
        << QString::number(bare.pass, 'f', 1) << " ms)\n";
    out << "week steps by key meanwhile:            " << QString::number(bench::median(steps), 'f', 1) << " ms (worst "
        << QString::number(bench::maximum(steps), 'f', 1) << ", " << steps.size() << " keys; target 16 ms: "
        << (bench::median(steps) <= 16 ? "met" : "NOT met") << ")\n";
    return 0;
}

// The start-up with a large GitHub account, its cache filled by another
// process.
int githubStartup(PaintWatch& watch, qsizetype issues, const Bare& bare, double appMs, bool firstSync)
{
    QTextStream out(stdout);
    QProcess filler;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    filler.setProcessEnvironment(environment);
    filler.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filler.start(QCoreApplication::applicationFilePath(), {u"--fill-github-cache"_s});
    if (!filler.waitForFinished(700000) || filler.exitCode() != 0) {
        std::fprintf(stderr, "StartupBench: the first GitHub sync failed\n");
        return 1;
    }
    QString token;
    for (const QString& line : QString::fromUtf8(filler.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"token "_s))
            token = line.mid(6);
        else if (!line.isEmpty())
            out << line << '\n';
    }
    out << Qt::flush;
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"bench.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"bench-secret"_s},
                            {u"TessalyGitHubClientID"_s, u"bench-github-client"_s}});
    Keychain::write(GitHubAuth::tokenAccount, token);
    if (firstSync)
        return firstSyncStartup(watch, issues, bare, appMs);

    const auto start = Steady::now();
    TessalyApp app;
    app.start();
    GitHubModel& github = *app.github();
    std::optional<Steady::time_point> cacheShown;
    QObject::connect(&github, &GitHubModel::issuesChanged, &github, [&] {
        if (!cacheShown && github.issues().size() >= issues)
            cacheShown = Steady::now();
    });
    if (!settle([&] { return watch.first.has_value(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "StartupBench: the main view was never painted\n");
        return 1;
    }
    const auto firstPaint = *watch.first;
    // The cached issues come before the sync's.
    if (!settle([&] { return cacheShown.has_value(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "StartupBench: the cached issues were not shown\n");
        return 1;
    }
    const bool syncing = github.loading();
    const int paintsBefore = watch.paints;
    app.root()->content()->update();
    settle([&] { return watch.paints > paintsBefore; }, std::chrono::seconds(5));
    const auto cachePainted = watch.last;
    if (!settle([&] { return !github.loading(); }, std::chrono::seconds(300)) || github.problem()) {
        std::fprintf(stderr, "StartupBench: the sync at start-up did not end well\n");
        return 1;
    }
    const auto synced = Steady::now();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << "platform: " << QGuiApplication::platformName() << processorsText()
        << "; the fakes in a process of their own; times from the QApplication's construction\n";
    out << "start-up to the window mapped:          "
        << beside(watch.mapped ? appMs + msBetween(start, *watch.mapped) : -1, bare.mapped, 1.3) << '\n';
    out << "start-up to first painted main window:  " << beside(appMs + msBetween(start, firstPaint), bare.painted, 2)
        << '\n';
    out << "start-up to " << github.issues().size() << " cached issues shown: "
        << QString::number(msBetween(start, *cacheShown), 'f', 1) << " ms (painted "
        << QString::number(msBetween(start, cachePainted), 'f', 1) << " ms)"
        << (syncing ? "" : " [the sync had already ended]") << '\n';
    out << "start-up to the end of its sync:        " << QString::number(msBetween(start, synced), 'f', 1)
        << " ms\n";
    out << "peak memory:                            " << QString::number(usage.ru_maxrss / 1024.0, 'f', 1)
        << " MB (target < 48; bare Qt window " << QString::number(bare.memory, 'f', 1) << " MB)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--bare-window") == 0)
            return bareWindow(argc, argv);
        if (qstrcmp(argv[i], "--fill-github-cache") == 0) {
            QApplication qapp(argc, argv);
            return fillGitHubCache();
        }
    }
    // `--cores N`: the application on N processors (its bare windows too,
    // the fakes on every one).
    bench::unpinnedCores();
    if (!bench::pinAsAsked(argc, argv, pinnedProcessors))
        return 1;
    // The home is a temporary one; the platform is the display's, if any.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    TestHome home;
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    else if (display)
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("TESSALY_SKIP_ONBOARDING", "1");

    const auto beforeApp = Steady::now();
    QApplication qapp(argc, argv);
    const auto afterApp = Steady::now();
    TessalyApp::configure(qapp);

    // --github-issues N: the start-up with N cached GitHub issues;
    // --github-first-sync N: with none cached, the first sync of N.
    qsizetype githubIssues = 0;
    const QStringList arguments = QCoreApplication::arguments();
    const bool firstSync = arguments.contains(u"--github-first-sync"_s);
    if (const qsizetype at = arguments.indexOf(firstSync ? u"--github-first-sync"_s : u"--github-issues"_s); at >= 0) {
        bool ok = false;
        githubIssues = arguments.value(at + 1).toInt(&ok);
        if (!ok || githubIssues < 1 || githubIssues > 200000) {
            std::fprintf(stderr, "StartupBench: %s wants a number from 1 to 200000\n",
                         firstSync ? "--github-first-sync" : "--github-issues");
            return 2;
        }
    }

    const QString refreshToken = u"1//0gbench-"_s + QUuid::createUuid().toString(QUuid::Id128);
    const QDate today = QDate::currentDate();
    QStringList fakeArguments{u"--bench-calendars"_s, QString::number(Calendars), u"--week"_s,
                              today.toString(Qt::ISODate), u"--refresh-token"_s, refreshToken};
    if (githubIssues > 0)
        fakeArguments << u"--bench-issues"_s << QString::number(githubIssues);
    FakesProcess fakes;
    if (!fakes.start(fakeArguments))
        return 1;
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"bench.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"bench-secret"_s}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), refreshToken);

    PaintWatch watch;
    qapp.installEventFilter(&watch);
    const Bare bare = bareFigures(firstSync ? 3 : 5);
    if (githubIssues > 0)
        return githubStartup(watch, githubIssues, bare, msBetween(beforeApp, afterApp), firstSync);

    // The QApplication's construction, then the application's own start.
    const double appMs = msBetween(beforeApp, afterApp);
    const auto start = Steady::now();
    TessalyApp app;
    app.start();
    if (!settle([&] { return watch.first.has_value(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "StartupBench: the main view was never painted\n");
        return 1;
    }
    CalendarModel& model = *app.calendar();
    if (!settle([&] { return model.weekEvents().size() >= 300 && !model.loading(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "StartupBench: the week did not load (%lld events)\n",
                     static_cast<long long>(model.weekEvents().size()));
        return 1;
    }
    // The paint that shows the loaded week.
    const int paintsBefore = watch.paints;
    app.root()->content()->update();
    settle([&] { return watch.paints > paintsBefore; }, std::chrono::seconds(5));
    const auto weekShown = watch.last;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    QTextStream out(stdout);
    out << "platform: " << QGuiApplication::platformName() << processorsText()
        << "; the fakes in a process of their own; times from the QApplication's construction\n";
    out << "QApplication construction:              " << QString::number(msBetween(beforeApp, afterApp), 'f', 1)
        << " ms\n";
    out << "start-up to the window mapped:          "
        << beside(watch.mapped ? appMs + msBetween(start, *watch.mapped) : -1, bare.mapped, 1.3) << '\n';
    out << "start-up to first painted main window:  " << QString::number(appMs + msBetween(start, *watch.first), 'f', 1)
        << " ms\n";
    out << "start-up to the painted week of " << model.weekEvents().size()
        << " events: " << beside(appMs + msBetween(start, weekShown), bare.painted, 2) << '\n';
    out << "peak memory:                            " << QString::number(usage.ru_maxrss / 1024.0, 'f', 1)
        << " MB (target < 48; bare Qt window " << QString::number(bare.memory, 'f', 1) << " MB)\n";
    return 0;
}
