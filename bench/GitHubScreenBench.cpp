// Prints what the GitHub tab costs with 5,000 open issues in 100 repositories
// and 300 milestones, synced from the fake GitHub: building the tab (the
// scope sidebar and the issue list on "すべて", laid out and painted once;
// target under 50 ms), one arrow key that moves the selection in the list
// (target under 2 ms) and one keystroke in the search field (target under
// 5 ms), each with the views following as they do on screen.
#include "BenchGitHub.h"
#include "fakes/FakeGitHub.h"
#include "github/DueMarker.h"
#include "github/GitHubModel.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int repositories = 100;
constexpr int issuesPerRepository = 50;
constexpr int milestonesPerRepository = 3;
constexpr double buildTargetMs = 50.0;
constexpr double keyTargetMs = 2.0;
constexpr double searchTargetMs = 5.0;

// Every value follows from the loop counters, so each run gets the same data; only the dates move,
// with the fake's own clock. It has to run before the store is synced, since the store reads what
// is seeded here.
void seed(FakeGitHub& fake)
{
    // Only the second title holds "crash", the word typed in the search part, so one issue in five
    // carries it.
    const QStringList kinds{u"表示の崩れ"_s, u"Fix crash on start"_s, u"設定の見直し"_s, u"Docs: new page"_s,
                            u"通知が二度届くことがあり、朝のまとめの時刻もずれている"_s};
    const QDate today = fake.now.toLocalTime().date();
    for (int r = 0; r < repositories; ++r) {
        const QString repo = u"org%1/project-%2"_s.arg(r % 7).arg(r);
        fake.addRepo(repo, fake.now.addSecs(-r * 3600));
        for (int m = 0; m < milestonesPerRepository; ++m) {
            std::optional<QDateTime> due;
            // The third milestone of a repository has no due date. Repository 35, milestone 1
            // falls 35 % 30 + 10 = 15 days from today.
            if (m < 2)
                due = QDateTime(today.addDays(r % 30 + m * 10), QTime(12, 0), Qt::UTC);
            fake.addMilestone(repo, u"v%1.%2"_s.arg(r % 4).arg(m), due);
        }
        for (int i = 0; i < issuesPerRepository; ++i) {
            // Numbers the issues across all repositories, 0 to 4999, and the remainders below pick
            // each one's properties. Issue 7 of repository 2 is n = 107: the third title, a day
            // 107 % 75 - 14 = 18 days ahead, no milestone, project or label.
            const int n = r * issuesPerRepository + i;
            QString body = u"本文 "_s + QString::number(n);
            // Two issues in three have a day, from two weeks back to two months on.
            if (n % 3 != 0)
                body += u"\n\n"_s + DueMarker::marker(DueMarker::formatter().format(
                                       QDateTime(today.addDays(n % 75 - 14), QTime(12, 0))));
            // The reference is to the fake's own issue, so the fields set below change what it
            // serves.
            FakeGitHub::Issue& issue = fake.addIssue(repo, kinds[n % kinds.size()] + u" の件 "_s + QString::number(n), body);
            // Gives 1 to 3, one for each milestone of the repository: n = 4 gets 2, n = 8 gets 3,
            // n = 12 gets 1.
            if (n % 4 == 0)
                issue.milestone = 1 + (n / 4) % milestonesPerRepository;
            if (n % 5 == 0)
                issue.projects = {u"ロードマップ %1"_s.arg(n % 6)};
            if (n % 2 == 0)
                issue.labels = {u"bug"_s};
        }
    }
}

// Counts from nanoseconds to keep the fractions; whole milliseconds would be too coarse against a
// 2 ms target.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

// Takes a copy because it sorts. The list must not be empty. With an even count the median is the
// upper of the two middle values: of 200 times, the 101st smallest.
Figures figures(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// A value equal to the target is already OVER. Callers pass the median, so one slow run does not
// decide the verdict.
QString verdict(double value, double target)
{
    return value < target ? u"OK"_s : u"OVER"_s;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication reads the variable when it is constructed, so it must be set before that; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestHome home;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // GitHub counts as configured only with a client id, so this comes before the model is made.
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, u"Ov23liTessalyBench001"_s}});
    QTextStream out(stdout);

    FakeGitHub fake;
    if (!fake.listen()) {
        std::fprintf(stderr, "GitHubScreenBench: the fake GitHub cannot listen\n");
        return 1;
    }
    fake.useForApp();
    seed(fake);
    // An hour past the fake's time, so the times given to the repositories all lie before the
    // clock's start.
    ManualClock clock(fake.now.addSecs(3600));
    const std::unique_ptr<GitHubModel> store =
        syncedBenchStore(fake, clock, qsizetype(repositories) * issuesPerRepository, 180s, out);
    if (!store)
        return 1;
    GitHubModel& github = *store;
    CalendarModel calendar(clock);
    out << "GitHub tab, " << github.issues().size() << " open issues in " << github.activeRepos().size()
        << " repositories, " << github.milestones().size() << " milestones\n\n";

    // Building: both columns on "すべて", laid out and painted once.
    std::vector<double> builds;
    for (int round = 0; round < 5; ++round) {
        // Declared before the tab so that it is destroyed after the widgets that refer to it. Both
        // go at the end of the round, after the time has been taken.
        GitHubNavigator nav;
        nav.setScope(GitHubScope::all());
        QElapsedTimer t;
        t.start();
        QWidget tab;
        auto* row = new QHBoxLayout(&tab);
        row->addWidget(new GitHubSidebar(github, nav));
        // These times run on from one start, so the detail line subtracts: readings of 10, 25 and
        // 40 ms mean 10 for the sidebar, 15 for the list and 15 for showing.
        const double sidebar = ms(t);
        row->addWidget(new IssueListView(calendar, github, nav), 1);
        const double list = ms(t);
        tab.resize(1000, 720);
        tab.show();
        // Showing the window leaves layout and paint events pending; they must be handled here for
        // the build time to include them.
        QCoreApplication::processEvents();
        builds.push_back(ms(t));
        if (qEnvironmentVariableIsSet("TESSALY_BENCH_DETAIL"))
            out << "  sidebar " << sidebar << " list " << list - sidebar << " shown " << builds.back() - list << "\n";
    }
    const Figures build = figures(builds);
    out << "building the tab: median " << QString::number(build.median, 'f', 2) << " ms, worst "
        << QString::number(build.worst, 'f', 2) << " ms (target: under " << buildTargetMs << " ms) "
        << verdict(build.median, buildTargetMs) << " (the first build also loads the fonts)\n";

    GitHubNavigator nav;
    nav.setScope(GitHubScope::all());
    QWidget tab;
    auto* row = new QHBoxLayout(&tab);
    row->addWidget(new GitHubSidebar(github, nav));
    auto* list = new IssueListView(calendar, github, nav);
    row->addWidget(list, 1);
    tab.resize(1000, 720);
    tab.show();
    // Finishes the first layout and paint, so that the first key timed does not pay for them.
    QCoreApplication::processEvents();

    // Arrow keys in the list: the selection walks down and back up.
    nav.setColumn(GitHubNavigator::Column::List);
    std::vector<double> keys;
    QElapsedTimer t;
    for (int i = 0; i < 200; ++i) {
        const GitHubNavigator::Key key = i < 100 ? GitHubNavigator::Key::Down : GitHubNavigator::Key::Up;
        t.start();
        nav.handle(key, github, calendar);
        // Taken before the event loop turns: the figure is the work done inside handle(), and
        // whatever that posts runs between samples.
        keys.push_back(ms(t));
        QCoreApplication::processEvents();
    }
    const Figures key = figures(keys);
    out << "an arrow key in the list: median " << QString::number(key.median, 'f', 3) << " ms, worst "
        << QString::number(key.worst, 'f', 3) << " ms (target: under " << keyTargetMs << " ms) "
        << verdict(key.median, keyTargetMs) << '\n';

    // Arrow keys in the sidebar: the scope moves down the list of scopes.
    nav.setColumn(GitHubNavigator::Column::Sidebar);
    nav.setScope(GitHubScope::due());
    std::vector<double> scopes;
    for (int i = 0; i < 20; ++i) {
        t.start();
        nav.handle(GitHubNavigator::Key::Down, github, calendar);
        scopes.push_back(ms(t));
        QCoreApplication::processEvents();
    }
    // This part has no target, so it prints no verdict.
    const Figures scope = figures(scopes);
    out << "an arrow key in the sidebar (the list follows the scope): median "
        << QString::number(scope.median, 'f', 2) << " ms, worst " << QString::number(scope.worst, 'f', 2)
        << " ms\n";

    // The first letter of a search on "すべて": the list filtered from all
    // issues, with nothing of an earlier search kept.
    nav.setScope(GitHubScope::all());
    std::vector<double> firsts;
    for (int round = 0; round < 9; ++round) {
        // Clearing is not timed and its events are handled first, so each sample goes from an
        // empty query to one letter.
        nav.setQuery(QString());
        QCoreApplication::processEvents();
        t.start();
        nav.setQuery(u"o"_s);
        firsts.push_back(ms(t));
        QCoreApplication::processEvents();
    }
    nav.setQuery(QString());
    QCoreApplication::processEvents();
    const Figures first = figures(firsts);
    out << "the first letter of a search: median " << QString::number(first.median, 'f', 2) << " ms, worst "
        << QString::number(first.worst, 'f', 2) << " ms (target: under " << searchTargetMs << " ms) "
        << verdict(first.median, searchTargetMs) << '\n';

    // Typing in the search field on "すべて", then erasing.
    const QString query = u"org3 crash 12"_s;
    std::vector<double> typed;
    for (int round = 0; round < 3; ++round) {
        // The 13 characters give 13 prefixes typed and 13 erased, 78 samples over three rounds. No
        // events are handled in between.
        for (qsizetype n = 1; n <= query.size(); ++n) {
            t.start();
            nav.setQuery(query.left(n));
            typed.push_back(ms(t));
        }
        // Ends on the empty query, so the next round starts from all issues again.
        for (qsizetype n = query.size() - 1; n >= 0; --n) {
            t.start();
            nav.setQuery(query.left(n));
            typed.push_back(ms(t));
        }
    }
    const Figures search = figures(typed);
    out << "a keystroke in the search: median " << QString::number(search.median, 'f', 2) << " ms, worst "
        << QString::number(search.worst, 'f', 2) << " ms (target: under " << searchTargetMs << " ms) "
        << verdict(search.median, searchTargetMs) << '\n';
    // A missed target shows only in the printed verdicts; the exit status tells of a failed setup
    // alone.
    return 0;
}
