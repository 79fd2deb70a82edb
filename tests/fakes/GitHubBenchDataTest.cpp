#include "fakes/GitHubBenchData.h"
#include "github/GitHubModelHarness.h"
#include "support/TestHome.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr int Issues = 250;
constexpr int Milestones = 12;
const QDate Today(2026, 12, 9);

// The issues' and repositories' stamps, in the fake's order.
QList<QDateTime> stamps(const FakeGitHub& fake)
{
    QList<QDateTime> out;
    for (const FakeGitHub::Repo& repo : fake.repos())
        out.append(repo.pushedAt.value_or(QDateTime()));
    for (const FakeGitHub::Issue& issue : fake.issues())
        out.append(issue.updatedAt);
    return out;
}
} // namespace

class GitHubBenchDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { h.stop(); }

    void sameAccountWhenTheFakeStarts_data();
    void sameAccountWhenTheFakeStarts();
    void restartFindsNoChangeAmongTheIssues();

private:
    // A fake that started at `now`, holding the bench's account; the model's
    // clock and its cache are left as they are.
    void startFake(const QDateTime& now)
    {
        h.fake = std::make_unique<FakeGitHub>();
        h.fake->now = now;
        QVERIFY(h.fake->listen());
        h.fake->useForApp();
        h.fake->useClock(h.clock.get());
        GitHubBenchData::seed(*h.fake, Today, Issues, Milestones);
    }

    GitHubModelHarness h;
};

void GitHubBenchDataTest::sameAccountWhenTheFakeStarts_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    const QDateTime morning(Today, QTime(0, 0), Qt::UTC);
    QTest::newRow("an hour later") << morning << morning.addSecs(3600);
    QTest::newRow("a month later") << morning << morning.addDays(31);
    QTest::newRow("a year earlier") << morning << morning.addYears(-1);
}

void GitHubBenchDataTest::sameAccountWhenTheFakeStarts()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    FakeGitHub a;
    a.now = first;
    GitHubBenchData::seed(a, Today, Issues, Milestones);
    FakeGitHub b;
    b.now = second;
    GitHubBenchData::seed(b, Today, Issues, Milestones);

    QCOMPARE(a.issues().size(), Issues);
    QCOMPARE(stamps(a), stamps(b));
    // Changed before either start, and each fake stamps its own edits from
    // its own start.
    for (const QDateTime& stamp : stamps(a)) {
        QVERIFY(stamp.isValid());
        QVERIFY(stamp < std::min(first, second));
    }
    QCOMPARE(a.now, first);
    QCOMPARE(b.now, second);
}

// The application synced against the fakes, then both restart: the sync at
// the application's start asks for the changes since the last one and finds
// none, as against an account nobody touched in the meantime.
void GitHubBenchDataTest::restartFindsNoChangeAmongTheIssues()
{
    QVERIFY(h.start());
    const QDateTime started = h.fake->now;
    GitHubBenchData::seed(*h.fake, Today, Issues, Milestones);
    QCOMPARE(h.fake->now, started);
    {
        auto first = h.syncedModel();
        QCOMPARE(first->issues().size(), Issues);
        QVERIFY(!first->problem());
        // The first sync lists every open issue, asking for no "since".
        for (const auto& logged : h.fake->requests(u"/graphql"_s))
            QVERIFY(!logged.query.contains(u"since:"_s));
    }

    h.clock->advance(2h);
    startFake(started.addSecs(2 * 3600));
    h.signIn();
    auto model = h.model();
    QVERIFY(h.cacheRead());
    QCOMPARE(model->issues().size(), Issues);
    QSignalSpy changed(model.get(), &GitHubModel::issuesChanged);
    QVERIFY(h.settle(*model));
    QVERIFY(!model->problem());
    QCOMPARE(h.graphQLCount(u"since:"_s), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model->issues().size(), Issues);
}

TESSALY_TEST_MAIN(GitHubBenchDataTest)
#include "GitHubBenchDataTest.moc"
