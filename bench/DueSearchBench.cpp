// Prints what one keystroke in the due-date editor's search costs with
// 10,000 open issues (target: under 5 ms a keystroke): the editor on a store
// synced from the fake GitHub, a query typed one character at a time (each
// keystroke filters every issue and refills the list of at most 200 rows),
// then erased again. Also the one-off preparation when the store's issues
// change.
#include "BenchGitHub.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubModel.h"
#include "issues/DueSearch.h"
#include "issues/views/DueEditor.h"
#include "platform/AppInfo.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "week/DueDayPicker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// With issuesPerRepository this fixes the account's size, 100 × 100 = 10,000. main() waits for
// exactly that product, so seed() must add neither more nor fewer issues.
constexpr int repositories = 100;
constexpr int issuesPerRepository = 100;
constexpr double targetMs = 5.0;

// Numbers the issues across all repositories, so each title is distinct while the four kinds take
// turns. For example r = 31, i = 21 gives n = 3121: repository org3/project-31 (31 % 7 = 3) and
// kind 1, "Fix crash on start", which holds every word of the query main() types.
void seed(FakeGitHub& fake)
{
    const QStringList kinds{u"表示の崩れ"_s, u"Fix crash on start"_s, u"設定の見直し"_s, u"Docs: new page"_s};
    for (int r = 0; r < repositories; ++r) {
        const QString repo = u"org%1/project-%2"_s.arg(r % 7).arg(r);
        fake.addRepo(repo, fake.now.addSecs(-r * 3600));
        for (int i = 0; i < issuesPerRepository; ++i) {
            const int n = r * issuesPerRepository + i;
            fake.addIssue(repo, kinds[n % kinds.size()] + u" の件 "_s + QString::number(n));
        }
    }
}

double ms(const QElapsedTimer& t)
{
    // Nanoseconds keep the fraction; elapsed() would give whole milliseconds, too coarse against a
    // 5 ms target.
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    QApplication app(argc, argv);
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, u"Ov23liTessalyBench001"_s}});
    QTextStream out(stdout);

    FakeGitHub fake;
    if (!fake.listen()) {
        std::fprintf(stderr, "DueSearchBench: the fake GitHub cannot listen\n");
        return 1;
    }
    fake.useForApp();
    seed(fake);
    // An hour past the newest repository's date; the others go back an hour each, to 99 hours
    // before fake.now.
    ManualClock clock(fake.now.addSecs(3600));
    const std::unique_ptr<GitHubModel> store =
        syncedBenchStore(fake, clock, repositories * issuesPerRepository, 120s, out);
    // The reason is already on `out`.
    if (!store)
        return 1;
    GitHubModel& model = *store;
    out << "Due editor search, " << model.issues().size() << " open issues\n\n";

    QElapsedTimer t;
    t.start();
    const DueSearch prepared(model.issues());
    out << "preparing the issues (once per change of the list): " << QString::number(ms(t), 'f', 2) << " ms\n";

    DueEditor editor(model, DueEditing{}, &dueDayPicker);
    editor.show();
    // Handles the events that showing the editor queued, so that they come before the timed part.
    QCoreApplication::processEvents();

    const QString query = u"org3 crash 12"_s;
    std::vector<double> times;
    // Each round types 13 prefixes and erases back through 12 to the empty query: 26 samples, 130
    // in all. The event loop is not run here, so a sample is the time until setQuery() returns,
    // without work left for later events.
    for (int round = 0; round < 5; ++round) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            t.restart();
            editor.setQuery(query.left(n));
            times.push_back(ms(t));
        }
        for (qsizetype n = query.size() - 1; n >= 0; --n) {
            t.restart();
            editor.setQuery(query.left(n));
            times.push_back(ms(t));
        }
    }
    // Sorting serves both figures: the median is element 65 of 130, the worst the last.
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double worst = times.back();
    // The verdict goes by the worst keystroke, not the median, and OVER does not change the exit
    // code.
    out << "keystrokes: " << times.size() << ", median " << QString::number(median, 'f', 2) << " ms, worst "
        << QString::number(worst, 'f', 2) << " ms (target: under " << targetMs << " ms a keystroke) "
        << (worst < targetMs ? "OK" : "OVER") << '\n';
    // The last round ended on the empty query, so the whole one is set again before counting.
    editor.setQuery(query);
    out << "matches of \"" << query << "\": " << editor.candidates().size() << ", rows shown "
        << editor.shownCandidates().size() << '\n';
    return 0;
}
