// Prints what the GitHub store costs for a large account (100 repositories,
// 10,000 open issues, 500 open milestones) against the fake GitHub:
//   - the first, full sync: requests and time;
//   - a start-up: reading the cache file and publishing the due items
//     (target: under 100 ms), and the due list alone;
//   - an incremental sync that finds nothing new: the requests per batch
//     and whether the cache file was rewritten (it should not be);
//   - a start-up with a very large cache file (170,000 issues, some 55 MB,
//     under the 64 MB cap): how long the constructor holds the GUI thread,
//     when the issues are shown, and the longest stall of the event loop
//     while the file is read and decoded (target: under 50 ms; the file is
//     read on a worker thread).
// Runs in a temporary home with an in-memory keyring; the clock is manual,
// so the sync's day rule does not depend on the machine's date.
#include "BenchWait.h"
#include "fakes/FakeGitHub.h"
#include "fakes/GitHubBenchData.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int issueCount = 10000;
constexpr int milestoneCount = 500;
constexpr int startUps = 15;

struct Counts {
    int viewer = 0;
    int issues = 0;
    int milestones = 0;
    int issueBatches = 0;     // distinct first requests of a batch (no cursor)
    int milestoneBatches = 0;
};

Counts count(const FakeGitHub& fake)
{
    Counts c;
    for (const auto& logged : fake.requests(u"/graphql"_s)) {
        if (logged.query.contains(u"viewer {"_s)) {
            ++c.viewer;
        } else if (logged.query.contains(u"issues(first: 100"_s)) {
            ++c.issues;
            const bool first = std::none_of(logged.asks.begin(), logged.asks.end(),
                                             [](const FakeGitHub::Ask& a) { return a.cursor.has_value(); });
            c.issueBatches += first;
        } else if (logged.query.contains(u"milestones(first: 50"_s)) {
            ++c.milestones;
            ++c.milestoneBatches;
        }
    }
    return c;
}

constexpr int largeCacheIssues = 170000;

// A cache file as the store writes it, with `count` issues of a realistic
// size (about 330 bytes each).
QByteArray largeCache(int count)
{
    QByteArray out = R"({"login":"mika","syncedAt":818380800,"syncedRepos":["org0/project-0"],"milestones":[],"issues":[)";
    out.reserve(qsizetype(count) * 340 + 256);
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            out += ',';
        const QByteArray number = QByteArray::number(n);
        const QByteArray repo = "org" + QByteArray::number(n % 7) + "/project-" + QByteArray::number(n % 400);
        out += R"({"id":"I_kwDOBc)" + number.rightJustified(12, '0') + R"(","repo":")" + repo + R"(","number":)"
            + number + R"(,"title":"表示の崩れを直す: 設定画面の一覧が重なる )" + number + R"(","url":"https://github.com/)"
            + repo + "/issues/" + number + R"(","updatedAt":)" + QByteArray::number(818380800 - n)
            + (n % 5 < 2 ? R"(,"due":"2026-12-1)" + QByteArray::number(n % 10) + '"' : QByteArray())
            + R"(,"labels":["bug","p)" + QByteArray::number(n % 3) + R"("],"milestone":"Sprint )"
            + QByteArray::number(n % 5 + 1) + '"' + (n % 4 == 0 ? R"(,"projects":["ロードマップ"])" : "") + '}';
    }
    out += "]}";
    return out;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    QApplication app(argc, argv);
    // GitHub counts as configured only with a client id.
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, u"bench-github-client"_s}});
    QTextStream out(stdout);

    FakeGitHub fake;
    if (!fake.listen()) {
        std::fprintf(stderr, "GitHubStoreBench: the fake GitHub cannot listen\n");
        return 1;
    }
    fake.useForApp();
    GitHubBenchData::seed(fake, QDate(2026, 12, 9), issueCount, milestoneCount);
    // Every issue was stamped before the clock starts.
    ManualClock clock(fake.now.addSecs(3600));
    Keychain::write(GitHubAuth::tokenAccount, fake.token);

    out << "GitHub store, " << fake.repos().size() << " repositories, " << fake.issues().size() << " open issues, "
        << fake.milestones().size() << " open milestones\n\n";

    // The first sync: a full listing.
    QElapsedTimer timer;
    timer.start();
    {
        GitHubModel model(clock);
        bench::settle([&] { return !model.loading(); }, 120s);
        if (model.problem() || model.issues().size() != issueCount) {
            out << "first sync failed: " << (model.problem() ? model.problem()->message : QString()) << " ("
                << model.issues().size() << " issues)\n";
            return 1;
        }
        const Counts c = count(fake);
        out << "full sync: " << timer.elapsed() << " ms; " << c.viewer << " viewer, " << c.issues
            << " issue requests in " << c.issueBatches << " batches, " << c.milestones
            << " milestone requests; " << model.issues().size() << " issues, " << model.milestones().size()
            << " milestones\n" << Qt::flush;
    }
    const QString path = GitHubModel::cachePath();
    out << "cache file: " << QFileInfo(path).size() / 1024 << " KiB\n\n" << Qt::flush;

    // Start-ups: the cache file read and the due items published. The sync
    // each one starts runs on after the measurement and is let end.
    std::vector<double> loads;
    std::vector<double> duesOnly;
    qsizetype dueCount = 0;
    for (int run = 0; run < startUps; ++run) {
        QElapsedTimer t;
        t.start();
        auto model = std::make_unique<GitHubModel>(clock);
        // The issues are published once the file has been decoded.
        qint64 loaded = -1;
        qint64 done = -1;
        QObject::connect(model.get(), &GitHubModel::issuesChanged, model.get(), [&] {
            if (loaded >= 0)
                return;
            loaded = t.nsecsElapsed();
            dueCount = model->dues().size();
            done = t.nsecsElapsed();
        });
        if (!bench::settle([&] { return done >= 0; }, 60s)) {
            out << "start-up: the cached issues were never shown\n";
            return 1;
        }
        loads.push_back(done / 1e6);
        duesOnly.push_back((done - loaded) / 1e6);
        bench::settle([&] { return !model->loading(); }, 60s);
    }
    const double load = median(loads);
    out << "start-up (cache file read, " << dueCount << " due items published): median "
        << QString::number(load, 'f', 1) << " ms, best " << QString::number(*std::min_element(loads.begin(), loads.end()), 'f', 1)
        << " ms over " << startUps << " runs (target < 100 ms: " << (load < 100 ? "met" : "NOT met") << ")\n";
    out << "  of which the due list: median " << QString::number(median(duesOnly), 'f', 1) << " ms\n\n" << Qt::flush;

    // An incremental sync ten minutes after the first, with nothing new.
    {
        auto model = std::make_unique<GitHubModel>(clock);
        bench::settle([&] { return !model->loading(); }, 60s); // its start-up sync
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QDateTime modified = QFileInfo(path).lastModified();
        clock.advance(600s);
        fake.clearLog();
        test::await(model->reload(), 60s);
        const Counts c = count(fake);
        QFile f(path);
        const bool same = f.open(QIODevice::ReadOnly) && f.readAll() == before
            && QFileInfo(path).lastModified() == modified;
        out << "incremental sync with nothing new:\n"
            << "  viewer: " << c.viewer << " request\n"
            << "  issues: " << c.issues << " requests for " << c.issueBatches << " batches of up to 10 repositories ("
            << QString::number(c.issueBatches ? double(c.issues) / c.issueBatches : 0, 'f', 1) << " per batch)\n"
            << "  milestones: " << c.milestones << " requests for " << c.milestoneBatches
            << " batches of up to 20 repositories ("
            << QString::number(c.milestoneBatches ? double(c.milestones) / c.milestoneBatches : 0, 'f', 1)
            << " per batch)\n"
            << "  cache file rewritten: " << (same ? "no" : "yes") << '\n'
            << "  problem: " << (model->problem() ? model->problem()->message : u"none"_s) << '\n';
    }
    out << '\n' << Qt::flush;

    // A start-up with a very large cache file. A 1 ms timer notes the
    // longest time the event loop went without turning.
    {
        const QByteArray bytes = largeCache(largeCacheIssues);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            out << "large cache: cannot write " << path << '\n';
            return 1;
        }
        f.close();
        fake.delayMs = 600000; // the sync that follows stays out of the measurement

        QElapsedTimer since;
        QElapsedTimer tick;
        qint64 longestStall = 0;
        qint64 stallEnded = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 gap = tick.restart();
            if (gap > longestStall) {
                longestStall = gap;
                stallEnded = since.elapsed();
            }
        });
        // The machine's own share first: two seconds with nothing to do.
        tick.start();
        since.start();
        ticker.start(1);
        bench::settle([] { return false; }, 2s);
        const qint64 idleStall = longestStall;
        longestStall = 0;
        since.start();
        tick.start();
        auto model = std::make_unique<GitHubModel>(clock);
        const qint64 constructed = since.elapsed();
        qint64 shown = -1;
        QObject::connect(model.get(), &GitHubModel::issuesChanged, model.get(), [&] { shown = since.elapsed(); });
        bench::settle([&] { return shown >= 0; }, 120s);
        // The stall of the publication itself counts too: let a tick follow.
        bench::settle([] { return false; }, 20ms);
        ticker.stop();
        // For comparison: the decoding alone, as it would hold the GUI thread.
        QElapsedTimer decoding;
        decoding.start();
        const bool decoded = GitHubModel::readCache(bytes).has_value();
        const qint64 decodingMs = decoding.elapsed();
        // What the window asks for once the issues are shown, on the GUI thread.
        QElapsedTimer dues;
        dues.start();
        const qsizetype dueItems = model->dues().size();
        const qint64 duesMs = dues.elapsed();
        QElapsedTimer projects;
        projects.start();
        const qsizetype projectCount = model->projects().size();
        const qint64 projectsMs = projects.elapsed();
        out << "large cache start-up (" << model->issues().size() << " issues, " << bytes.size() / (1024 * 1024)
            << " MiB):\n"
            << "  constructor: " << constructed << " ms\n"
            << "  issues shown after: " << shown << " ms\n"
            << "  longest event-loop stall meanwhile: " << longestStall << " ms (target < 50 ms: "
            << (longestStall < 50 ? "met" : "NOT met") << "), ending " << stallEnded
            << " ms after the start; with nothing to do the longest was " << idleStall << " ms\n"
            << "  (decoding the file " << (decoded ? "" : "FAILED ") << "takes " << decodingMs
            << " ms of a thread)\n"
            << "  then, on the GUI thread: the due list (" << dueItems << " items, made with the file) " << duesMs
            << " ms, the projects (" << projectCount << ") " << projectsMs << " ms\n";
        model.reset();
        QFile::remove(path);
    }
    out.flush();
    return 0;
}
