// The GitHub tab as a user meets it: the whole main window on the display
// (xcb when DISPLAY is set: run under `xvfb-run -a -s "-screen 0 1280x800x24"`),
// signed in to the fakes in a process of their own with 10,000 open issues
// (`--issues N` for another count) and a busy week, one issue ("表示の崩れ 0")
// with a 200 KB body. Every figure is from the key sent through the window system to the
// end of the event loop pass that painted its effect, median and worst of
// the runs, beside its target and a bare Qt window's key to frame in the
// same run:
//   GitHub tab by key     Ctrl+2 from the calendar tab (target 16 ms)
//   calendar tab by key   Ctrl+1 back (target 16 ms)
//   next week by key      Ctrl+→ and Ctrl+← on the calendar tab, the first
//                         step included (16 ms)
//   list arrow            ↓ in the issue list: the next issue selected,
//                         the list and the issue's detail painted (16 ms)
//   search, first letter  the first letter typed into the empty search
//                         field (10 ms at the median, its worst under 33)
//   search typing/erasing the other letters typed in the search field, and
//                         each erased with Backspace (16 ms)
//   large issue           ↓ onto the issue with the 200 KB body: its first
//                         frame (target 50 ms), then the longest event loop
//                         pass until the whole body is shown (50 ms)
//   arrow, large open     ↑ and ↓ in the list with the large issue's detail
//                         just closed and opened (for information)
//   raw editor            a click on the large issue's body: the frame that
//                         shows its raw editor (50 ms), then the longest pass
//                         of the next second (50 ms); Tab out of the editor:
//                         the frame with the body shown again, and the
//                         longest pass of the next second (50 ms each)
//   next week, large open Ctrl+→ on the calendar tab with the large issue
//                         open in the right panel (16 ms)
// and the peak memory (target 48 MB) and the memory in use (resident, its
// own part and the heap in use) after the start and after the parts (target
// 80 MB), read when the user has paused two seconds (and, for information,
// at the parts' last key). With `--drive MINUTES`, a drive of that long
// follows: the GitHub tab, a search typed and erased, the large issue opened
// and left, the calendar tab and three week steps (out over the twenty weeks
// ahead and back), round after round, the memory in use after each and with
// the large issue open, each after such a pause (80 MB, and no more at the
// end than after the first round). `--smaps FILE` writes the mappings and
// the heaps' account after the parts (and FILE.start after the start); `--stop-after-parts` ends there,
// `--stop-after-drive` after the drive (for a heap profiler's account). Then, as a new user meets it:
//   sync landing          GitHub connected again (the cache gone with the
//                         sign-out), letters typed in the issue list's search
//                         field and erased, a key every 30 ms, while the
//                         first sync brings the issues: the longest event
//                         loop pass from the first key to the sync's end
//                         (50 ms), and the keys' frames meanwhile.
// `--only WORD` runs only the parts whose names hold it (tabs, week, arrow,
// search, large arrive, large editor, large week, landing), for profiling
// one of them. `--cores N` pins the application (the bench's process: every
// thread, from the start, so that Qt sizes its pools as on a machine of N
// processors) to N processors; the fakes keep every one. The first sync that
// fills the cache runs in a process of its own, so that the memory is the
// application's.
#include "BenchScreen.h"

#include "app/MainTab.h"
#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/IssueListView.h"
#include "google/GoogleAuth.h"
#include "issues/views/MarkdownView.h"
#include "model/CalendarModel.h"
#include "panels/IssueBodyArea.h"
#include "panels/IssueDetail.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QUuid>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>

using namespace tessaly;
using namespace tessaly::bench;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int Calendars = 22;
constexpr double FrameTarget = 16;
// The first letter of a search, at the median (its worst under 33 ms).
constexpr double FirstLetterTarget = 10;
constexpr double LargeTarget = 50;
constexpr double MemoryTarget = 48;
// In use (resident) at 10,000 issues, and no more after a long drive.
constexpr double InUseTarget = 80;
// The user's pause before the memory is read: the application gives the
// heaps' free memory back once it has been quiet 1.5 s.
constexpr int PauseMs = 2000;

// The memory the process holds now: its resident pages, those of them
// that are its own (anonymous: heaps, stacks, not files or shared images),
// and the heap in use (glibc's arenas less what they hold free).
struct Memory {
    double resident = 0;
    double anonymous = 0;
    double heap = 0;
};

// glibc's account of its heaps (malloc_info's XML), empty elsewhere.
QByteArray heapsAccount()
{
    QByteArray info;
#if defined(__GLIBC__)
    char* text = nullptr;
    size_t size = 0;
    if (FILE* out = open_memstream(&text, &size)) {
        malloc_info(0, out);
        std::fclose(out);
        info = QByteArray(text, qsizetype(size));
        std::free(text);
    }
#endif
    return info;
}

Memory memoryNow()
{
    Memory m;
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& text : status.readAll().split('\n')) {
            const QList<QByteArray> words = text.simplified().split(' ');
            if (words.size() >= 2 && words[0] == "VmRSS:")
                m.resident = words[1].toDouble() / 1024.0;
            else if (words.size() >= 2 && words[0] == "RssAnon:")
                m.anonymous = words[1].toDouble() / 1024.0;
        }
    }
#if defined(__GLIBC__)
    // Every arena's totals (mallinfo2() counts the main one only): the
    // last "total" and "system" lines, after the arenas.
    if (const QByteArray info = heapsAccount(); !info.isEmpty()) {
        const qsizetype totals = info.lastIndexOf("</heap>");
        const QByteArray tail = totals >= 0 ? info.mid(totals) : info;
        const auto sizeOf = [&tail](const QByteArray& tag) {
            const qsizetype at = tail.indexOf(tag);
            if (at < 0)
                return 0.0;
            const qsizetype from = tail.indexOf("size=\"", at) + 6;
            return tail.mid(from, tail.indexOf('"', from) - from).toDouble();
        };
        const double system = sizeOf("<system type=\"current\"");
        const double free = sizeOf("<total type=\"fast\"") + sizeOf("<total type=\"rest\"");
        const double mapped = sizeOf("<total type=\"mmap\"");
        m.heap = (system - free + mapped) / (1024.0 * 1024.0);
    }
#endif
    return m;
}

// The issue detail on screen (the one being freed after another goes is hidden).
IssueDetail* shownDetail(QWidget* window)
{
    for (IssueDetail* detail : window->findChildren<IssueDetail*>())
        if (detail->isVisible())
            return detail;
    return nullptr;
}

bool bodyComplete(QWidget* window)
{
    IssueDetail* detail = shownDetail(window);
    return detail && detail->bodyView() && detail->bodyView()->complete();
}

void line(const char* what, const std::vector<double>& runs, double target, double bare)
{
    const double mid = median(runs);
    std::printf("%-34s %8.1f ms (worst %6.1f, %2zu runs)  target %4.0f ms: %-7s  bare Qt window %5.1f ms\n", what,
                mid, maximum(runs), runs.size(), target, mid >= 0 && mid <= target ? "met" : "NOT met", bare);
    std::fflush(stdout);
}

} // namespace

// The first sync of the account, in a process of its own (run with
// --fill-github-cache N, in the home and against the fakes of the program
// that started it): signs in (the fake approves at the first poll, after
// five seconds), syncs the N issues into the cache and prints the token.
int fillGitHubCache(int argc, char** argv, int issues)
{
    QApplication qapp(argc, argv);
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, u"bench-github-client"_s}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    GitHubModel github;
    github.connect();
    if (!settle([&] { return github.phase() == GitHubModel::Phase::Ready; }, std::chrono::seconds(60))
        || !settle([&] { return !github.loading(); }, std::chrono::seconds(600)) || github.issues().size() < issues) {
        std::fprintf(stderr, "GitHubTabBench: the first GitHub sync did not end\n");
        return 1;
    }
    GitHubModel::waitForCacheWrites();
    std::printf("token %s\n", qPrintable(Keychain::read(GitHubAuth::tokenAccount).value_or(QString())));
    return 0;
}

// The mappings (/proc/self/smaps) and glibc's account of its heaps, one
// after the other, into one file.
void writeMappings(const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "GitHubTabBench: cannot write %s\n", qPrintable(path));
        return;
    }
    QFile maps(u"/proc/self/smaps"_s);
    if (maps.open(QIODevice::ReadOnly))
        out.write(maps.readAll());
    out.write(heapsAccount());
}

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--fill-github-cache") == 0)
            return fillGitHubCache(argc, argv, std::atoi(argv[i + 1]));
    }
    // `--cores N`: the application on N processors (the fakes keep theirs).
    unpinnedCores();
    std::string pinned;
    if (!pinAsAsked(argc, argv, pinned))
        return 1;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    TestHome home;
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    else
        qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    qputenv("TESSALY_SKIP_ONBOARDING", "1");
    QApplication qapp(argc, argv);
    TessalyApp::configure(qapp);

    int issues = 10000;
    const QStringList arguments = QCoreApplication::arguments();
    const QString only = arguments.value(arguments.indexOf(u"--only"_s) + 1);
    const auto wanted = [&](const QString& part) { return !arguments.contains(u"--only"_s) || part.contains(only); };
    if (const qsizetype at = arguments.indexOf(u"--issues"_s); at >= 0) {
        bool ok = false;
        issues = arguments.value(at + 1).toInt(&ok);
        if (!ok || issues < 10 || issues > 200000) {
            std::fprintf(stderr, "GitHubTabBench: --issues wants a number from 10 to 200000\n");
            return 2;
        }
    }

    // --drive MINUTES: the drive of the memory figures, that long.
    double driveMinutes = 0;
    if (const qsizetype at = arguments.indexOf(u"--drive"_s); at >= 0)
        driveMinutes = arguments.value(at + 1).toDouble();

    const QString refreshToken = u"1//0gbench-"_s + QUuid::createUuid().toString(QUuid::Id128);
    FakesProcess fakes;
    if (!fakes.start({u"--bench-calendars"_s, QString::number(Calendars), u"--week"_s,
                      QDate::currentDate().toString(Qt::ISODate), u"--refresh-token"_s, refreshToken,
                      u"--bench-issues"_s, QString::number(issues), u"--bench-large-body"_s, u"200"_s}))
        return 1;
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"bench.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"bench-secret"_s},
                            {u"TessalyGitHubClientID"_s, u"bench-github-client"_s}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), refreshToken);

    // Signed in to GitHub before, with the issues in the cache: the first
    // sync in a process of its own, so that this process's memory is the
    // application's alone.
    {
        QProcess filler;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        filler.setProcessEnvironment(environment);
        filler.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filler.start(QCoreApplication::applicationFilePath(),
                     {u"--fill-github-cache"_s, QString::number(issues)});
        QString token;
        if (filler.waitForFinished(700000) && filler.exitCode() == 0) {
            for (const QString& text : QString::fromUtf8(filler.readAllStandardOutput()).split(u'\n'))
                if (text.startsWith(u"token "_s))
                    token = text.mid(6);
        }
        if (token.isEmpty()) {
            std::fprintf(stderr, "GitHubTabBench: the first GitHub sync did not end\n");
            return 1;
        }
        Keychain::write(GitHubAuth::tokenAccount, token);
    }

    TessalyApp app;
    app.start();
    QMainWindow* window = app.mainWindow();
    CalendarModel& calendar = *app.calendar();
    GitHubModel& github = *app.github();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitForWindowActive(window)) {
        std::fprintf(stderr, "GitHubTabBench: the main window was not shown\n");
        return 1;
    }
    if (!settle([&] { return !github.loading() && github.issues().size() >= issues && !calendar.loading(); },
                   std::chrono::seconds(600))) {
        std::fprintf(stderr, "GitHubTabBench: the start-up sync did not end\n");
        return 1;
    }
    settle(1500);
    const Memory afterStart = memoryNow();
    if (const qsizetype at = arguments.indexOf(u"--smaps"_s); at >= 0)
        writeMappings(arguments.value(at + 1) + u".start"_s);

    WindowKeys keys;
    QWindow* handle = window->windowHandle();
    std::printf("GitHub tab, %d open issues, window %d × %d, platform %s, %s, %s%s\n\n", issues, window->width(),
                window->height(), qPrintable(QGuiApplication::platformName()), keys.path(),
                pinned.empty() ? "on every processor" : "the application on processors ", pinned.c_str());
    const double bare = bareKeyFrame(keys, window->size());
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        std::fprintf(stderr, "GitHubTabBench: the main window is not active again\n");
    settle(300);
    FrameTimer timer(window);

    // Tabs by key.
    std::vector<double> toGitHub, toCalendar;
    for (int i = 0; i < 8 && wanted(u"tabs"_s); ++i) {
        toGitHub.push_back(timer.time([&] { keys.click(handle, Qt::Key_2, Qt::ControlModifier); },
                                      [] { return MainTab::value() == MainTab::github(); }));
        settle(150);
        if (i < 7) {
            toCalendar.push_back(timer.time([&] { keys.click(handle, Qt::Key_1, Qt::ControlModifier); },
                                            [] { return MainTab::value() == MainTab::calendar(); }));
            settle(150);
        }
    }
    if (wanted(u"tabs"_s)) {
        line("GitHub tab by key (Ctrl+2)", toGitHub, FrameTarget, bare);
        line("calendar tab by key (Ctrl+1)", toCalendar, FrameTarget, bare);
    }

    // The week step by key on the calendar tab, the first one too.
    std::vector<double> weekSteps;
    if (wanted(u"week"_s)) {
        keys.click(handle, Qt::Key_1, Qt::ControlModifier);
        settle(500);
        for (int i = 0; i < 11; ++i) {
            const QDateTime before = calendar.weekRange().start;
            weekSteps.push_back(timer.time([&] { keys.click(handle, i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier); },
                                           [&] { return calendar.weekRange().start != before && !calendar.loading(); }));
            settle(300);
        }
        line("next week by key (Ctrl+→/←)", weekSteps, FrameTarget, bare);
        keys.click(handle, Qt::Key_2, Qt::ControlModifier);
        settle(500);
    }

    if (MainTab::value() != MainTab::github()) {
        keys.click(handle, Qt::Key_2, Qt::ControlModifier);
        settle(500);
    }

    // Arrows in the list: from the first issue down.
    auto* nav = window->findChild<GitHubNavigator*>();
    auto* list = window->findChild<IssueListView*>();
    if (!nav || !list) {
        std::fprintf(stderr, "GitHubTabBench: no GitHub tab\n");
        return 1;
    }
    QList<GitHubNavigator::Item> items = nav->items(github);
    // Where the arrows leave it when they are not run.
    nav->select(items[wanted(u"arrow"_s) ? 0 : std::min<qsizetype>(40, items.size() - 1)], calendar);
    settle(500);
    std::vector<double> arrows;
    for (int i = 0; i < 40 && wanted(u"arrow"_s); ++i) {
        const auto before = GitHubNavigator::selectionID(calendar);
        arrows.push_back(timer.time([&] { keys.click(handle, Qt::Key_Down); },
                                    [&] { return GitHubNavigator::selectionID(calendar) != before; }));
        settle(30);
    }
    if (wanted(u"arrow"_s))
        line("list arrow (↓, list and detail)", arrows, FrameTarget, bare);

    // Typing in the search field, and erasing.
    list->searchField()->setFocus();
    settle(200);
    std::vector<double> firstLetter, typing, erasing;
    const QString word = u"crash"_s;
    for (int round = 0; round < 8 && wanted(u"search"_s); ++round) {
        for (QChar c : word) {
            const qsizetype size = list->searchField()->text().size();
            const double ms = timer.time([&] { keys.click(handle, Qt::Key_A + (c.unicode() - 'a')); },
                                         [&] { return list->searchField()->text().size() > size; });
            (size == 0 ? firstLetter : typing).push_back(ms);
            settle(30);
        }
        for (qsizetype n = 0; n < word.size(); ++n) {
            const qsizetype size = list->searchField()->text().size();
            erasing.push_back(timer.time([&] { keys.click(handle, Qt::Key_Backspace); },
                                         [&] { return list->searchField()->text().size() < size; }));
            settle(30);
        }
    }
    if (wanted(u"search"_s)) {
        line("search, the first letter", firstLetter, FirstLetterTarget, bare);
        line("search keystroke, typing", typing, FrameTarget, bare);
        line("search keystroke, erasing", erasing, FrameTarget, bare);
    }
    window->setFocus();
    list->searchField()->clearFocus();
    settle(200);

    // The large issue, in the scope of all issues.
    nav->setScope(GitHubScope::all());
    settle(500);
    items = nav->items(github);
    qsizetype largeAt = -1;
    for (qsizetype i = 0; i < items.size() && largeAt < 0; ++i)
        if (const GitHubIssue* issue = items[i].issue(); issue && issue->title == u"表示の崩れ 0"_s)
            largeAt = i;
    if (!wanted(u"large arrive"_s) && !wanted(u"large editor"_s) && !wanted(u"large week"_s)) {
    } else if (largeAt < 0 || items.size() < 2) {
        qsizetype inStore = 0;
        for (const GitHubIssue& issue : github.issues())
            inStore += issue.title.startsWith(u"表示の崩れ 0"_s) ? 1 : 0;
        std::printf("the large issue is not in the list (%lld rows; %lld like it in the store)\n",
                    static_cast<long long>(items.size()), static_cast<long long>(inStore));
    } else {
        std::vector<double> first, longest, whole, again;
        for (int run = 0; run < 3 && wanted(u"large arrive"_s); ++run) {
            // From the row above it (below, for the first row) by arrow.
            const Qt::Key onto = largeAt > 0 ? Qt::Key_Down : Qt::Key_Up;
            const Qt::Key away = largeAt > 0 ? Qt::Key_Up : Qt::Key_Down;
            nav->select(items[largeAt > 0 ? largeAt - 1 : largeAt + 1], calendar);
            settle(800);
            const QString id = items[largeAt].issue()->id;
            const auto t0 = Steady::now();
            first.push_back(timer.time([&] { keys.click(handle, onto); },
                                       [&] { return GitHubNavigator::selectionID(calendar) == id; }));
            longest.push_back(longestPass([&] { return bodyComplete(window); }));
            whole.push_back(msSince(t0));
            // Up and back down, the large detail closed and made again.
            settle(300);
            const auto up = GitHubNavigator::selectionID(calendar);
            again.push_back(timer.time([&] { keys.click(handle, away); },
                                       [&] { return GitHubNavigator::selectionID(calendar) != up; }));
            settle(300);
        }
        if (wanted(u"large arrive"_s)) {
            line("large issue: first frame (arrow)", first, LargeTarget, bare);
            line("large issue: longest pass after", longest, LargeTarget, bare);
            std::printf("%-34s %8.1f ms (worst %6.1f)  for information\n", "large issue: whole body shown",
                        median(whole), maximum(whole));
            line("arrow away from the large issue", again, FrameTarget, bare);
        }

        // Its raw editor: a click on the body opens it, Tab leaves it (the
        // text unchanged: nothing is sent).
        nav->select(items[largeAt], calendar);
        longestPass([&] { return bodyComplete(window); });
        settle(300);
        std::vector<double> editorOpen, editorOpenPass, editorClose, editorClosePass;
        for (int run = 0; run < 3 && wanted(u"large editor"_s); ++run) {
            IssueDetail* detail = shownDetail(window);
            if (!detail || !detail->bodyView())
                break;
            IssueBodyArea* area = detail->bodyArea();
            const QRect seen = area->visibleRegion().boundingRect();
            if (seen.height() < 20) {
                std::printf("the large issue's body is not in sight\n");
                break;
            }
            // On the first line of the body's text.
            const QPoint at = seen.topLeft() + QPoint(24, 14);
            editorOpen.push_back(timer.time([&] { keys.clickAt(area, at); },
                                            [&] { return detail->editing() && detail->editor()->isVisible(); }));
            editorOpenPass.push_back(longestPass([] { return false; }, 1000));
            editorClose.push_back(timer.time([&] { keys.click(handle, Qt::Key_Tab); },
                                             [&] { return !detail->editing() && area->isVisible(); }));
            editorClosePass.push_back(longestPass([] { return false; }, 1000));
        }
        if (wanted(u"large editor"_s)) {
            line("raw editor: click to its frame", editorOpen, LargeTarget, bare);
            line("raw editor: longest pass after", editorOpenPass, LargeTarget, bare);
            line("raw editor: Tab out to the body", editorClose, LargeTarget, bare);
            line("raw editor: longest pass after Tab", editorClosePass, LargeTarget, bare);
        }

        // The week step with the large issue open.
        keys.click(handle, Qt::Key_1, Qt::ControlModifier);
        settle(500);
        std::vector<double> weeks;
        for (int i = 0; i < 10 && wanted(u"large week"_s); ++i) {
            const QDateTime before = calendar.weekRange().start;
            weeks.push_back(timer.time([&] { keys.click(handle, i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::ControlModifier); },
                                       [&] { return calendar.weekRange().start != before && !calendar.loading(); }));
            settle(300);
        }
        if (wanted(u"large week"_s))
            line("next week by key, large issue open", weeks, FrameTarget, bare);
    }

    // The rows the bench took (copies of the store's issues) are not the
    // application's memory.
    // The row next to the large issue (above it, or below the first row),
    // and the arrows onto it and away.
    std::optional<GitHubNavigator::Item> besideLarge;
    const Qt::Key ontoLarge = largeAt > 0 ? Qt::Key_Down : Qt::Key_Up;
    const Qt::Key awayFromLarge = largeAt > 0 ? Qt::Key_Up : Qt::Key_Down;
    if (largeAt >= 0 && items.size() >= 2)
        besideLarge = items[largeAt > 0 ? largeAt - 1 : largeAt + 1];
    items = {};
    // Right after the last key, and once the user has paused (the
    // application gives the heaps' free memory back after 1.5 s of quiet).
    const Memory afterPartsBusy = memoryNow();
    settle(PauseMs);
    const Memory afterParts = memoryNow();
    // --smaps FILE: the process's mappings and the heaps' own account at
    // this point, to see what holds the memory.
    if (const qsizetype at = arguments.indexOf(u"--smaps"_s); at >= 0)
        writeMappings(arguments.value(at + 1));
    // --stop-after-parts: ends here, what is in use still held (for a heap
    // profiler's account of the memory at this point).
    if (arguments.contains(u"--stop-after-parts"_s)) {
        std::fflush(stdout);
        std::exit(0);
    }
    // The drive: the same steps again and again, as a user's day goes (the
    // GitHub tab, a search typed and erased, the large issue opened and
    // left, the calendar tab and its weeks), the memory in use after each
    // round: it stays where it was.
    std::vector<Memory> rounds;
    std::vector<Memory> largeOpen; // with the large issue's body all shown
    int weekAhead = 0;
    int weekStep = 1;
    const auto driveStart = Steady::now();
    for (int round = 0; driveMinutes > 0 && msSince(driveStart) < driveMinutes * 60000.0; ++round) {
        keys.click(handle, Qt::Key_2, Qt::ControlModifier);
        settle(300);
        nav->setScope(GitHubScope::all());
        list->searchField()->setFocus();
        settle(100);
        for (int n = 0; n < 2 * word.size(); ++n) {
            const bool typing = n < word.size();
            keys.click(handle, typing ? Qt::Key_A + (word.at(n).unicode() - 'a') : Qt::Key_Backspace);
            settle(60);
        }
        window->setFocus();
        list->searchField()->clearFocus();
        settle(200);
        if (besideLarge) {
            nav->select(*besideLarge, calendar);
            settle(300);
            keys.click(handle, ontoLarge);
            settle([&] { return bodyComplete(window); }, std::chrono::seconds(30));
            settle(PauseMs);
            largeOpen.push_back(memoryNow());
            keys.click(handle, awayFromLarge);
            settle(300);
        }
        // The weeks, three at a time, out over the twenty weeks ahead and
        // back again.
        keys.click(handle, Qt::Key_1, Qt::ControlModifier);
        settle(300);
        for (int i = 0; i < 3; ++i) {
            if (weekAhead + weekStep < 0 || weekAhead + weekStep > 20)
                weekStep = -weekStep;
            weekAhead += weekStep;
            keys.click(handle, weekStep > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
            settle([&] { return !calendar.loading(); }, std::chrono::seconds(10));
            settle(150);
        }
        settle(PauseMs);
        rounds.push_back(memoryNow());
        if (round % 10 == 0)
            std::printf("  drive, round %3d at %5.1f min: %6.1f MB resident (%5.1f MB its own), %5.1f MB of heap in use\n",
                        round + 1, msSince(driveStart) / 60000.0, rounds.back().resident, rounds.back().anonymous,
                        rounds.back().heap);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = usage.ru_maxrss / 1024.0;
    std::printf("%-34s %8.1f MB  target %4.0f MB: %s\n", "peak memory", peak, MemoryTarget,
                peak <= MemoryTarget ? "met" : "NOT met");
    std::printf("%-34s %8.1f MB  resident (%5.1f MB its own, %5.1f MB of heap in use)  target %4.0f MB: %s\n",
                "memory in use after the start", afterStart.resident, afterStart.anonymous, afterStart.heap, InUseTarget,
                afterStart.resident <= InUseTarget ? "met" : "NOT met");
    std::printf("%-34s %8.1f MB  resident (%5.1f MB its own, %5.1f MB of heap in use)  for information\n",
                "  at the parts' last key", afterPartsBusy.resident, afterPartsBusy.anonymous, afterPartsBusy.heap);
    std::printf("%-34s %8.1f MB  resident (%5.1f MB its own, %5.1f MB of heap in use)  target %4.0f MB: %s\n",
                "memory in use after the parts", afterParts.resident, afterParts.anonymous, afterParts.heap, InUseTarget,
                afterParts.resident <= InUseTarget ? "met" : "NOT met");
    const auto most = [](const std::vector<Memory>& samples) {
        return *std::max_element(samples.begin(), samples.end(),
                                 [](const Memory& a, const Memory& b) { return a.resident < b.resident; });
    };
    if (!largeOpen.empty()) {
        std::printf("%-34s %8.1f MB  resident after the first of %zu rounds, %.1f MB after the last (most %.1f MB; "
                    "heap in use %.1f → %.1f MB)  target %4.0f MB: %s\n",
                    "in use, the 200 KB issue open", largeOpen.front().resident, largeOpen.size(),
                    largeOpen.back().resident, most(largeOpen).resident, largeOpen.front().heap, largeOpen.back().heap,
                    InUseTarget, most(largeOpen).resident <= InUseTarget ? "met" : "NOT met");
    }
    if (!rounds.empty()) {
        std::printf("%-34s %8.1f MB  resident after the first of %zu rounds in %.1f min, %.1f MB after the last "
                    "(most %.1f MB; heap in use %.1f → %.1f MB)  target %4.0f MB and flat: %s\n",
                    "memory in use over the drive", rounds.front().resident, rounds.size(),
                    msSince(driveStart) / 60000.0, rounds.back().resident, most(rounds).resident, rounds.front().heap,
                    rounds.back().heap, InUseTarget,
                    most(rounds).resident <= InUseTarget && rounds.back().resident <= rounds.front().resident + 2
                        ? "met"
                        : "NOT met");
    }
    std::fflush(stdout);
    // --stop-after-drive: as --stop-after-parts, after the drive.
    if (arguments.contains(u"--stop-after-drive"_s))
        std::exit(0);

    // A new user's first sync lands while they type in the search field:
    // signed out (which forgets the issues and the cache) and connected
    // again, in the scope a new user starts in.
    keys.click(handle, Qt::Key_2, Qt::ControlModifier);
    settle(500);
    std::vector<double> landingPasses, landingKeys;
    for (int run = 0; run < 3 && wanted(u"landing"_s); ++run) {
        github.disconnect();
        nav->setScope(GitHubScope::due());
        settle(500);
        github.connect(); // approved at the first poll, after five seconds
        if (!settle([&] { return github.phase() == GitHubModel::Phase::Ready; }, std::chrono::seconds(60))) {
            std::fprintf(stderr, "GitHubTabBench: the sign-in did not end\n");
            return 1;
        }
        // The list takes the prompt's place.
        IssueListView* fresh = nullptr;
        settle(
            [&] {
                for (IssueListView* view : window->findChildren<IssueListView*>())
                    if (view->isVisible())
                        fresh = view;
                return fresh != nullptr;
            },
            std::chrono::seconds(10));
        if (!fresh) {
            std::fprintf(stderr, "GitHubTabBench: no issue list after the sign-in\n");
            return 1;
        }
        QLineEdit* field = fresh->searchField();
        field->setFocus(Qt::MouseFocusReason);
        const bool before = github.issues().isEmpty();
        double longest = 0;
        const auto t0 = Steady::now();
        for (int n = 0; (github.loading() || github.issues().size() < issues) && msSince(t0) < 120000; ++n) {
            const bool typing = n / word.size() % 2 == 0;
            const qsizetype size = field->text().size();
            const int key = typing ? Qt::Key_A + (word.at(n % word.size()).unicode() - 'a') : Qt::Key_Backspace;
            landingKeys.push_back(timer.time([&] { keys.click(handle, key); },
                                             [&] { return field->text().size() != size; }, 30000, &longest));
            const auto gap = Steady::now();
            longest = std::max(longest, longestPass([&] { return msSince(gap) >= 30; }));
        }
        if (!before || github.issues().size() < issues) {
            std::printf("the sync landed before the typing began, or not at all (%lld issues)\n",
                        static_cast<long long>(github.issues().size()));
            continue;
        }
        landingPasses.push_back(longest);
        field->clear();
        nav->setQuery(QString());
        settle(1000);
    }
    if (wanted(u"landing"_s)) {
        line("sync landing: longest pass", landingPasses, LargeTarget, bare);
        line("sync landing: keys meanwhile", landingKeys, LargeTarget, bare);
    }
    return 0;
}
