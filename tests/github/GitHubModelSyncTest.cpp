/*
 * Runs a GitHubModel against a fake GitHub on the local machine and checks what a sync publishes,
 * what it writes to the cache file and what it asks for. Before each test the harness is started
 * and filled with the same small account, and afterwards it is stopped. A test then changes the
 * fake's data, moves the test clock and reloads, or steps in while an answer is still on its way.
 * The results are read from the model's lists and signals, from the cache file and from the fake's
 * request log. The time of the last complete sync, the base, decides whether the next one lists
 * everything or only changes.
 */
#include "GitHubModelHarness.h"

#include "github/GitHubError.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QString syncTokenPath = u"/login/oauth/access_token"_s;

// Sorted, so that a comparison with a written list does not hang on the order the model holds its
// issues in. Tests about order must not use it.
QStringList titles(const QList<GitHubIssue>& issues)
{
    QStringList out;
    for (const GitHubIssue& issue : issues)
        out.append(issue.title);
    out.sort();
    return out;
}

// Gives a pointer into the list passed in, so it holds only as long as that list lives unchanged.
// An id that is not there gives nullptr.
const GitHubIssue* issueIn(const QList<GitHubIssue>& issues, const QString& id)
{
    const auto it = std::find_if(issues.begin(), issues.end(), [&](const GitHubIssue& i) { return i.id == id; });
    return it == issues.end() ? nullptr : &*it;
}
} // namespace

// The harness and the three ids belong to the one test object, which Qt Test uses for all test
// functions. init() renews them before each, so a test may change the fake's data freely without
// the next one seeing it.
class GitHubModelSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void firstSyncIsFullAndWritesTheCache();
    void cacheFileThatIsALinkLeavesItsTargetAlone();
    void laterSyncFetchesOnlyChanges();
    void editEndingAsTheSyncPublishesStays();
    void editEndingDuringTheFetchStays_data();
    void editEndingDuringTheFetchStays();
    void changesKeepThePlacesOfTheOthers();
    void refetchedIssuesAsHeldPublishNothing();
    void whenTheFetchIsFull_data();
    void whenTheFetchIsFull();
    void syncAfterRestartContinuesFromTheCache();
    void nothingNewLeavesTheCacheFileAlone();
    void failedMilestoneFetchKeepsTheOldBase();
    void unauthorizedWaitsForANewSignIn();
    void cancelledReconnectShowsTheUnauthorizedProblem();
    void disconnectDuringASyncPublishesNothing();
    void connectDuringASyncCancelsIt();
    void modelGoneDuringASync();
    void signOutBeforeTheCacheIsWrittenLeavesNoFile();
    void accountWithoutOpenWork();
    void activeReposFollowGitHubsCounts();
    void projectTheTokenCannotSeeLeavesTheSyncWhole();
    void rateLimitKeepsWhatWasReadAndSaysWhenToTryAgain();

private:
    // The base data: acme/widgets with three open issues and one closed,
    // morvik/tessaly with a milestone only, demo/empty with nothing open.
    // Everything was last changed the day before the first sync.
    void seed()
    {
        FakeGitHub& f = *h.fake;
        f.addRepo(u"acme/widgets"_s, f.now.addDays(-1));
        f.addRepo(u"morvik/tessaly"_s, f.now.addDays(-2));
        f.addRepo(u"demo/empty"_s, f.now.addDays(-3));
        // The marker in the body is what gives this issue its due day. Of the issues it alone has
        // one, so with the milestone below dues() holds two entries until a test adds another.
        m_login = f.addIssue(u"acme/widgets"_s, u"Fix the login page"_s, u"Body\n\n<!-- tessaly-due: 2026-12-10 -->"_s).id;
        m_dark = f.addIssue(u"acme/widgets"_s, u"Dark mode"_s).id;
        m_untouched = f.addIssue(u"acme/widgets"_s, u"Untouched"_s).id;
        f.addIssue(u"acme/widgets"_s, u"Old crash"_s).closed = true;
        f.addIssue(u"demo/empty"_s, u"Long closed"_s).closed = true;
        f.addMilestone(u"morvik/tessaly"_s, u"v1.2"_s, QDateTime(QDate(2026, 12, 16), QTime(7, 0), Qt::UTC));
        // Noon of 8 December lies before 23:59 that evening, which is where the first later sync
        // starts asking. An untouched issue is therefore not listed again, and one that a test
        // changes needs its updatedAt moved as well.
        const QDateTime dayBefore(QDate(2026, 12, 8), QTime(12, 0), Qt::UTC);
        for (int number = 1; number <= 4; ++number)
            f.issue(u"acme/widgets"_s, number)->updatedAt = dayBefore;
        f.issue(u"demo/empty"_s, 1)->updatedAt = dayBefore;
        f.now = QDateTime(QDate(2026, 12, 9), QTime(0, 0), Qt::UTC);
    }
    // The "since" of the last issue listing; empty for a full one.
    QString lastSince() const
    {
        // Each listing overwrites the one before, so the last one counts. An empty result also
        // comes when the log holds no issue listing, so a test that needs to know a listing took
        // place has to check for it separately.
        QString since;
        for (const auto& logged : h.fake->requests(u"/graphql"_s)) {
            if (!logged.query.contains(u"issues(first: 100"_s))
                continue;
            const qsizetype at = logged.query.indexOf(u"since: \""_s);
            // The searched text with its opening quote is 8 characters long, and a time such as
            // 2026-12-08T23:59:00Z is 20.
            since = at < 0 ? QString() : logged.query.mid(at + 8, 20);
        }
        return since;
    }
    // Returns only when the sync has ended. A test that has to act during a sync keeps the task of
    // m->reload() or uses startSync() instead.
    void reload(GitHubModel& m) { test::await(m.reload()); }

    GitHubModelHarness h;
    QString m_login;
    QString m_dark;
    QString m_untouched;
};

void GitHubModelSyncTest::init()
{
    // The harness must be up before seed(), which works directly on its fake. If the start fails,
    // QVERIFY leaves init() here and Qt Test does not run the test function.
    QVERIFY(h.start());
    seed();
}

void GitHubModelSyncTest::cleanup()
{
    h.stop();
}

void GitHubModelSyncTest::firstSyncIsFullAndWritesTheCache()
{
    h.signIn();
    auto m = h.model();
    // Nobody has called reload(): with a stored sign-in the model starts syncing by itself, and
    // settle() waits for that sync to end.
    QVERIFY(m->loading());
    QVERIFY(h.settle(*m));
    QCOMPARE(m->login(), std::optional(u"mika"_s));
    QCOMPARE(m->repos().size(), 3);
    QCOMPARE(m->repos()[0].nameWithOwner, u"acme/widgets"_s);
    QCOMPARE(titles(m->issues()), (QStringList{u"Dark mode"_s, u"Fix the login page"_s, u"Untouched"_s}));
    for (const GitHubIssue& issue : m->issues())
        QCOMPARE(issue.due, issue.id == m_login ? std::optional(u"2026-12-10"_s) : std::nullopt);
    QCOMPARE(m->milestones().size(), 1);
    QVERIFY(!m->problem());
    // No since in the query means that all open issues were asked for, not just changes.
    QCOMPARE(lastSince(), QString());

    // Only the active repositories are asked for.
    const auto listings = h.fake->requests(u"/graphql"_s);
    QList<FakeGitHub::Ask> asked;
    for (const auto& logged : listings)
        asked += logged.asks;
    // Asks are counted, not requests: both repositories travel in one request for each kind of
    // listing. demo/empty has only a closed issue, so it is in repos() but is not asked for.
    QCOMPARE(asked.size(), 4); // issues and milestones of two repositories
    for (const auto& ask : asked)
        QVERIFY(ask.repo != u"demo/empty"_s);

    const QJsonObject cache = h.cacheJson();
    QCOMPARE(cache.value("login"_L1).toString(), u"mika"_s);
    QCOMPARE(cache.value("syncedRepos"_L1).toArray(),
             (QJsonArray{u"acme/widgets"_s, u"morvik/tessaly"_s}));
    // 2026-12-09 00:00 UTC in seconds since 2001.
    QCOMPARE(cache.value("syncedAt"_L1).toDouble(), 818467200.0);
    QCOMPARE(cache.value("issues"_L1).toArray().size(), 3);
    QCOMPARE(cache.value("milestones"_L1).toArray().size(), 1);

    // Private: the file 0600, its folder 0700.
    const QFileInfo file(qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessaly/github-issues.json"_s);
    QVERIFY(file.exists());
    // Qt keeps the rights of owner, current user, group and others in one hex digit each, and the
    // mask takes all four. As the user owns the file, the owner's rights show up twice, and one
    // bit for group or others would make the comparison fail.
    QCOMPARE(file.permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(QFileInfo(file.absolutePath()).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void GitHubModelSyncTest::cacheFileThatIsALinkLeavesItsTargetAlone()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"notes.md"_s);
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# my notes\n");
    }
    // Group and others may read the target. Had the sync set its private rights through the link,
    // the comparison below would show it.
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(target, shared));
    QVERIFY(QFile::link(target, GitHubModel::cachePath()));

    auto m = h.syncedModel();
    QCOMPARE(m->issues().size(), 3);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "# my notes\n"_ba);
    QCOMPARE(QFileInfo(target).permissions() & 0x7777, shared);
    // The cache is now a regular file in the place of the link, and not something written through
    // it.
    QVERIFY(!QFileInfo(GitHubModel::cachePath()).isSymLink());
    QCOMPARE(h.cacheJson().value("issues"_L1).toArray().size(), 3);
}

void GitHubModelSyncTest::laterSyncFetchesOnlyChanges()
{
    // A copy of the whole issue, taken before the sync, so that the check below covers each
    // compared field and not just the title.
    auto m = h.syncedModel();
    const GitHubIssue untouched = *std::find_if(m->issues().begin(), m->issues().end(),
                                                [&](const GitHubIssue& i) { return i.id == m_untouched; });
    h.pass(600s);
    // Meanwhile on GitHub: one issue closed, one retitled, one opened.
    FakeGitHub::Issue* login = h.fake->issue(m_login);
    login->closed = true;
    login->updatedAt = h.fake->now;
    FakeGitHub::Issue* dark = h.fake->issue(m_dark);
    dark->title = u"Dark mode, at last"_s;
    dark->updatedAt = h.fake->now;
    h.fake->addIssue(u"acme/widgets"_s, u"New one"_s);

    reload(*m);
    // Asked for changes since the base minus a minute.
    QCOMPARE(lastSince(), u"2026-12-08T23:59:00Z"_s);
    // The closed issue has to be in the answer, or the model could not tell that it should go.
    // "Untouched" was not in the answer and stays because it was held before.
    QCOMPARE(titles(m->issues()), (QStringList{u"Dark mode, at last"_s, u"New one"_s, u"Untouched"_s}));
    QVERIFY(m->issues().contains(untouched));
    // The base moves on to the time of this sync: ten minutes after midnight, 818467800 in the
    // file.
    QCOMPARE(h.cacheJson().value("syncedAt"_L1).toDouble(), 818467200.0 + 600);
    QCOMPARE(h.cacheJson().value("issues"_L1).toArray().size(), 3);
}

// Covers the gap between the arrival of the answers and their publication. The sync has its list
// ready but hangs on a worker, the user sets a due day, and the sync must then publish its news
// without putting the old due day back.
void GitHubModelSyncTest::editEndingAsTheSyncPublishesStays()
{
    auto m = h.syncedModel();
    h.pass(600s);
    FakeGitHub::Issue* dark = h.fake->issue(m_dark);
    dark->title = u"Dark mode, at last"_s;
    dark->updatedAt = h.fake->now;
    // The synced list waits for a worker to make its due items; a due day
    // set meanwhile ends before it is published.
    std::optional<HeldWorkers> held(std::in_place);
    bool synced = false;
    GitHubModelHarness::startSync(*m, synced);
    // A since in the log shows that the issue listing was asked for. The wait after it gives the
    // answers time to arrive, and synced staying false shows that the sync is held by the worker
    // and not by the network.
    QVERIFY(waitUntil([&] { return !lastSince().isEmpty(); }));
    QTest::qWait(100);
    QVERIFY(!synced);
    const GitHubIssue untouched = *m->issue(m_untouched);
    test::await(m->setDue(untouched, QDateTime(QDate(2026, 12, 20), QTime(12, 0))));
    // The edit has ended by now, so the sync publishes after it. Released earlier, the two could
    // end in the other order and the test would prove nothing.
    held.reset();
    QVERIFY(waitUntil([&] { return synced; }));
    QCOMPARE(m->issue(m_dark)->title, u"Dark mode, at last"_s);
    QCOMPARE(m->issue(m_untouched)->due, std::optional(u"2026-12-20"_s));
    QCOMPARE(m->dues().size(), 3); // the login page's, the untouched one's and the milestone's
}

void GitHubModelSyncTest::editEndingDuringTheFetchStays_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("edit");
    // Two kinds of sync times four edits make eight rows. Both kinds are needed because a full
    // listing replaces the list while one of changes is merged into it.
    for (const bool full : {true, false}) {
        for (const QString& edit : {u"close"_s, u"due day"_s, u"body"_s, u"milestone due"_s})
            QTest::addRow("%s sync, %s", full ? "full" : "incremental", qPrintable(edit)) << full << edit;
    }
}

void GitHubModelSyncTest::editEndingDuringTheFetchStays()
{
    QFETCH(bool, full);
    QFETCH(QString, edit);
    auto m = h.syncedModel();
    // Two days on the sync fetches every open issue, ten minutes on only
    // what changed.
    h.pass(full ? 2 * 86400s : 600s);
    // Changed on GitHub since the last sync: either way the fetch brings
    // the issue, as it was before the edit.
    FakeGitHub::Issue* dark = h.fake->issue(m_dark);
    // The new title comes from the fake, the edit from the user. Finding both in the result shows
    // that neither overwrote the other.
    dark->title = u"Dark mode, at last"_s;
    dark->updatedAt = h.fake->now;
    const bool milestone = edit == u"milestone due"_s;
    // The listing held back is the one that carries the edited thing, so its answer is out of date
    // by the time it arrives.
    h.fake->holdListing(milestone ? FakeGitHub::Listing::Milestones : FakeGitHub::Listing::Issues);

    // GitHub is slow to list; meanwhile the user edits.
    bool synced = false;
    GitHubModelHarness::startSync(*m, synced);
    QVERIFY(waitUntil([&] { return h.fake->heldListings() == 1; }));
    // Makes sure the row runs the kind of sync it names, as the listing is already in the log
    // while its answer is held.
    QCOMPARE(lastSince().isEmpty(), full);
    const QDateTime day(QDate(2026, 12, 20), QTime(12, 0));
    if (edit == u"close"_s) {
        test::await(m->close(*m->issue(m_dark), u"直した"_s));
    } else if (edit == u"due day"_s) {
        test::await(m->setDue(*m->issue(m_dark), day));
    } else if (edit == u"body"_s) {
        test::await(m->setBody(*m->issue(m_dark), u"New text"_s, QString()));
    } else {
        test::await(m->updateMilestone(m->milestones().constFirst(), std::nullopt, std::optional(std::optional(day))));
    }
    // The edit has run to its end while the sync still waits, which is the order this test is
    // about.
    QVERIFY(!synced);
    h.fake->releaseListing();
    QVERIFY(waitUntil([&] { return synced; }));
    QVERIFY(!m->problem());

    // The store and the cache file written after the sync hold the edit
    // and what the sync brought besides.
    const std::optional<GitHubModel::Cache> cache = GitHubModel::readCache(h.cacheBytes());
    QVERIFY(cache);
    const FakeGitHub::Issue& onGitHub = *h.fake->issue(m_dark);
    if (edit == u"close"_s) {
        QVERIFY(onGitHub.closed);
        // The stale answer still has the issue as open, so taking it as it is would bring the
        // issue back. issue() finds it by its id all the same, now marked closed, although the
        // list of open issues no longer has it.
        QVERIFY(!issueIn(m->issues(), m_dark));
        QCOMPARE(m->issue(m_dark)->closed, std::optional(true));
        QVERIFY(!issueIn(cache->issues, m_dark));
        QCOMPARE(titles(m->issues()), (QStringList{u"Fix the login page"_s, u"Untouched"_s}));
        return;
    }
    // What is shown and what is on disk must agree. If only the list were right, the edit would
    // seem lost after a restart.
    for (const QList<GitHubIssue>& issues : {m->issues(), cache->issues}) {
        const GitHubIssue* shown = issueIn(issues, m_dark);
        QVERIFY(shown);
        QCOMPARE(shown->title, u"Dark mode, at last"_s);
        QCOMPARE(shown->due, edit == u"due day"_s ? std::optional(u"2026-12-20"_s) : std::nullopt);
        // The time has to be the one after the edit. The older time of the held answer would mean
        // that the issue was put back to its earlier state.
        QCOMPARE(shown->updatedAt, onGitHub.updatedAt);
    }
    // A milestone's due time is noon UTC of the chosen day and not the chosen moment: noon here,
    // nine hours ahead of UTC, would be 03:00 UTC.
    const QDateTime noon(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC);
    for (const QList<GitHubMilestone>& milestones : {m->milestones(), cache->milestones}) {
        QCOMPARE(milestones.size(), 1);
        QCOMPARE(milestones[0].dueOn, milestone ? std::optional(noon) : h.fake->milestones()[0].dueOn);
    }
    // The login page's day and the milestone's make two. Only the row that sets a due day on "Dark
    // mode" adds a third.
    QCOMPARE(m->dues().size(), edit == u"due day"_s ? 3 : 2);
}

void GitHubModelSyncTest::changesKeepThePlacesOfTheOthers()
{
    auto m = h.syncedModel();
    // The titles are taken in the model's own order, as titles() would sort them and hide a move.
    QStringList before;
    for (const GitHubIssue& issue : m->issues())
        before << issue.title;
    QCOMPARE(before.size(), 3);
    h.pass(600s);
    h.fake->issue(m_dark)->title = u"Dark mode, at last"_s;
    h.fake->issue(m_dark)->updatedAt = h.fake->now;
    h.fake->issue(m_login)->closed = true;
    h.fake->issue(m_login)->updatedAt = h.fake->now;
    h.fake->addIssue(u"acme/widgets"_s, u"New one"_s);

    reload(*m);
    QVERIFY(!lastSince().isEmpty());
    // Retitled in its place, closed gone, new at the end.
    QStringList expected = before;
    // Built from the order before the sync, so the test does not depend on which order that is,
    // only on the changes being made in place.
    expected.replace(expected.indexOf(u"Dark mode"_s), u"Dark mode, at last"_s);
    expected.removeOne(u"Fix the login page"_s);
    expected << u"New one"_s;
    QStringList after;
    for (const GitHubIssue& issue : m->issues())
        after << issue.title;
    QCOMPARE(after, expected);
}

void GitHubModelSyncTest::refetchedIssuesAsHeldPublishNothing()
{
    // Changed half a minute before the first sync: inside the minute every
    // later sync reaches back, so it comes again, as it is held.
    h.fake->issue(m_dark)->updatedAt = h.fake->now.addSecs(-30);
    auto m = h.syncedModel();
    // Compared as a whole afterwards, so neither the content nor the order may change.
    const QList<GitHubIssue> held = m->issues();
    h.pass(600s);
    QSignalSpy issues(m.get(), &GitHubModel::issuesChanged);
    QTest::qWait(10);
    reload(*m);
    // Asked from a minute before the first sync: "Dark mode" is answered.
    QCOMPARE(lastSince(), u"2026-12-08T23:59:00Z"_s);
    // The answer did contain an issue. Silence therefore means that the model compared it with the
    // one it holds, and not that nothing came.
    QCOMPARE(issues.size(), 0);
    QCOMPARE(m->issues(), held);
}

void GitHubModelSyncTest::whenTheFetchIsFull_data()
{
    QTest::addColumn<int>("later");          // seconds after the first sync
    QTest::addColumn<bool>("newRepository"); // demo/empty gains an open issue
    QTest::addColumn<bool>("full");
    QTest::newRow("ten minutes later") << 600 << false << false;
    // This row and the next mark the border. A base 86399 seconds old still gives a listing of
    // changes, one of 86400 gives a full one.
    QTest::newRow("just under a day") << 86399 << false << false;
    QTest::newRow("a day later") << 86400 << false << true;
    // demo/empty is not among the repositories of the last sync. A listing of changes would miss
    // those of its open issues that were last touched before the base, so everything is asked for
    // again.
    QTest::newRow("another repository became active") << 600 << true << true;
    // The base now lies an hour ahead of the clock and says nothing useful about what has changed
    // since, so it is not used.
    QTest::newRow("the clock went back") << -3600 << false << true;
}

void GitHubModelSyncTest::whenTheFetchIsFull()
{
    QFETCH(int, later);
    QFETCH(bool, newRepository);
    QFETCH(bool, full);
    auto m = h.syncedModel();
    if (newRepository)
        h.fake->addIssue(u"demo/empty"_s, u"Now open"_s);
    // The clock is set outright, so the row with -3600 puts it before the base of the first sync.
    h.clock->setNow(h.clock->now().addSecs(later));
    reload(*m);
    QCOMPARE(lastSince().isEmpty(), full);
    // The count is the same for both kinds of sync: issues that a listing of changes leaves out
    // are kept from before.
    QCOMPARE(m->issues().size(), newRepository ? 4 : 3);
}

void GitHubModelSyncTest::syncAfterRestartContinuesFromTheCache()
{
    // The model is destroyed at once, and only the cache file of its sync remains for the next one
    // to start from.
    h.syncedModel().reset();
    // Without this, lastSince() could answer from the first model's listing.
    h.fake->clearLog();
    h.pass(600s);
    // The sync's answers wait, so what shows first can only be the file's.
    h.fake->delayMs = 300;
    auto m = h.model();
    QVERIFY(h.cacheRead());
    QCOMPARE(m->issues().size(), 3);
    QVERIFY(m->loading());
    h.fake->delayMs = 0;
    QVERIFY(h.settle(*m));
    // The base was read from the file too. Had only the issues come from there, this would be a
    // full listing without a since.
    QCOMPARE(lastSince(), u"2026-12-08T23:59:00Z"_s);
}

void GitHubModelSyncTest::nothingNewLeavesTheCacheFileAlone()
{
    auto m = h.syncedModel();
    const QByteArray before = h.cacheBytes();
    const QDateTime written = QFileInfo(GitHubModel::cachePath()).lastModified();
    h.fake->clearLog();
    h.pass(600s);
    QSignalSpy issues(m.get(), &GitHubModel::issuesChanged);
    QSignalSpy milestones(m.get(), &GitHubModel::milestonesChanged);
    // With this pause a file written again by the sync would carry a later time than the one noted
    // above.
    QTest::qWait(10);
    reload(*m);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 3); // viewer, issues, milestones
    QVERIFY(!lastSince().isEmpty());
    QCOMPARE(issues.size(), 0);
    QCOMPARE(milestones.size(), 0);
    // The same bytes mean that the file still has the old base, although a sync has succeeded.
    // When the next part starts, that base is 600 + 3600 = 4200 seconds old, and it is then
    // renewed though the lists are unchanged.
    QCOMPARE(h.cacheBytes(), before);
    QCOMPARE(QFileInfo(GitHubModel::cachePath()).lastModified(), written);

    // An hour on, the base is renewed all the same.
    h.pass(3600s);
    reload(*m);
    QVERIFY(h.cacheBytes() != before);
}

// The sync gets its viewer and its issues and then fails on the milestones. What arrived is shown,
// the milestones stay as they were, and the file with its base is left alone so that the next sync
// asks from the same point.
void GitHubModelSyncTest::failedMilestoneFetchKeepsTheOldBase()
{
    auto m = h.syncedModel();
    const QByteArray before = h.cacheBytes();
    h.pass(600s);
    h.fake->issue(m_dark)->title = u"Dark mode v2"_s;
    h.fake->issue(m_dark)->updatedAt = h.fake->now;
    h.fake->milestone(u"morvik/tessaly"_s, 1)->title = u"v1.3"_s;
    h.fake->login = u"mika2"_s;

    // Answers come late enough to script the milestone listing's answer
    // once the issue listing is under way.
    h.fake->delayMs = 300;
    auto task = m->reload();
    // The log still has the listing of the first sync, so the second one is this sync's. It has
    // already been received, and the scripted reply goes to the request after it, the one for
    // milestones.
    QVERIFY(waitUntil([&] { return h.graphQLCount(u"issues(first: 100"_s) == 2; }));
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "Bad gateway"));
    test::await(std::move(task));
    h.fake->delayMs = 0;

    QCOMPARE(m->login(), std::optional(u"mika2"_s));
    QCOMPARE(titles(m->issues()), (QStringList{u"Dark mode v2"_s, u"Fix the login page"_s, u"Untouched"_s}));
    QCOMPARE(m->milestones()[0].title, u"v1.2"_s); // the old list
    QVERIFY(m->problem());
    QCOMPARE(m->problem()->message, u"GitHub（127.0.0.1:"_s + QString::number(h.fake->url().port())
                                        + u"）から失敗が返りました（502）。「詳細をコピー」を押して、中身を送ってください。"_s);
    QCOMPARE(m->problem()->detail, std::optional(u"Bad gateway"_s));
    QVERIFY(!m->loading());
    QVERIFY(!m->needsReconnect());
    // The new login and title show on screen but are not in the file. It changes only when a sync
    // gets through.
    QCOMPARE(h.cacheBytes(), before);

    // The next sync starts again from the old base, and clears the problem.
    h.pass(60s);
    reload(*m);
    // Eleven minutes have passed, yet the question still starts a minute before the first sync, so
    // the failed one did not move the base.
    QCOMPARE(lastSince(), u"2026-12-08T23:59:00Z"_s);
    QCOMPARE(m->milestones()[0].title, u"v1.3"_s);
    QVERIFY(!m->problem());
    QCOMPARE(h.cacheJson().value("login"_L1).toString(), u"mika2"_s);
}

void GitHubModelSyncTest::unauthorizedWaitsForANewSignIn()
{
    auto m = h.syncedModel();
    h.fake->clearLog();
    // Two refusals are needed, one for the request and one for its repeat. With just one, the
    // repeat would succeed and no problem would be shown.
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"Bad credentials"})"));
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"Bad credentials"})"));
    auto task = m->reload();
    // GitHub's client asks once more after two seconds.
    QVERIFY(waitUntil([&] { return h.clock->pendingSleeps() == 1; }));
    h.clock->advance(2s);
    test::await(std::move(task));
    QVERIFY(m->needsReconnect());
    QCOMPARE(m->problem()->message,
             u"GitHub の接続が使えなくなりました。「もう一度接続」を押してください（それまでは前に読んだイシューを出しておきます）。"_s);
    QCOMPARE(m->problem()->detail, std::optional(uR"(401 {"message":"Bad credentials"})"_s));
    QCOMPARE(m->issues().size(), 3); // what was read stays visible
    QCOMPARE(m->phase(), GitHubModel::Phase::Ready);

    // No sync runs until the user signs in again.
    reload(*m);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 2);
    m->connect();
    QVERIFY(waitUntil([&] { return m->deviceCode().has_value(); }));
    h.fake->approve();
    // The sign-in asks for its token after a pause on the test clock. The approval is in place
    // before the clock moves, so the first question after five seconds succeeds.
    QVERIFY(waitUntil([&] { return h.clock->pendingSleeps() == 1; }));
    h.clock->advance(5s);
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::Ready && !m->loading(); }));
    QVERIFY(!m->needsReconnect());
    QVERIFY(!m->problem());
    // Two refused requests plus viewer, issues and milestones of the new sync.
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 5); // the sync after the sign-in
}

void GitHubModelSyncTest::cancelledReconnectShowsTheUnauthorizedProblem()
{
    auto m = h.syncedModel();
    h.fake->token = u"gho_revoked"_s; // the stored token no longer works
    auto task = m->reload();
    QVERIFY(waitUntil([&] { return h.clock->pendingSleeps() == 1; }));
    h.clock->advance(2s);
    test::await(std::move(task));
    QVERIFY(m->needsReconnect());

    m->connect();
    // Starting to connect takes the problem away at once. Giving up must bring it back, since the
    // stored sign-in is still refused.
    QVERIFY(!m->problem());
    QVERIFY(waitUntil([&] { return m->deviceCode().has_value(); }));
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return !m->deviceCode(); }));
    QCOMPARE(m->phase(), GitHubModel::Phase::Ready);
    QVERIFY(m->problem());
    QCOMPARE(m->problem()->message,
             u"GitHub の接続が使えなくなりました。「もう一度接続」を押してください（それまでは前に読んだイシューを出しておきます）。"_s);
    // The detail is the status, a space and the body of the answer. The body is empty here, so the
    // space ends the text.
    QCOMPARE(m->problem()->detail, std::optional(u"401 "_s));
}

// Signs out while the first request is unanswered. The late answer must not fill the model again,
// send a second loginChanged or lead to a cache file.
void GitHubModelSyncTest::disconnectDuringASyncPublishesNothing()
{
    h.fake->delayMs = 100;
    h.signIn();
    auto m = h.model();
    QVERIFY(waitUntil([&] { return h.fake->requestCount(u"/graphql"_s) == 1; }));
    QSignalSpy logins(m.get(), &GitHubModel::loginChanged);
    m->disconnect();
    QCOMPARE(logins.size(), 1);
    QVERIFY(!m->loading());
    // Four times the fake's delay: enough for the late answer to arrive and for a sync that ran on
    // to send its next request.
    QTest::qWait(400);
    QCOMPARE(logins.size(), 1);
    QVERIFY(!m->login());
    QVERIFY(m->issues().isEmpty());
    QVERIFY(m->repos().isEmpty());
    QVERIFY(!m->problem());
    QVERIFY(!m->loading());
    QVERIFY(!QFileInfo::exists(GitHubModel::cachePath()));
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 1); // the sync went no further
}

// A new sign-in stops the running sync, whose answer belongs to the old one. Its late reply leaves
// the repositories empty and brings no further request.
void GitHubModelSyncTest::connectDuringASyncCancelsIt()
{
    h.fake->delayMs = 100;
    h.signIn();
    auto m = h.model();
    QVERIFY(waitUntil([&] { return h.fake->requestCount(u"/graphql"_s) == 1; }));
    m->connect();
    QVERIFY(!m->loading());
    QVERIFY(waitUntil([&] { return m->deviceCode().has_value(); }));
    QTest::qWait(300);
    QVERIFY(m->repos().isEmpty());
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 1);
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::Ready; }));
}

void GitHubModelSyncTest::modelGoneDuringASync()
{
    h.fake->delayMs = 50;
    h.signIn();
    auto m = h.model();
    QVERIFY(waitUntil([&] { return h.fake->requestCount(u"/graphql"_s) == 1; }));
    // The model goes while its request is open. The wait afterwards lets the answer come in, so a
    // sync that still used the model or wrote its file would show up here.
    m.reset();
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(GitHubModel::cachePath()));
}

void GitHubModelSyncTest::signOutBeforeTheCacheIsWrittenLeavesNoFile()
{
    auto m = h.syncedModel();
    QVERIFY(QFileInfo::exists(GitHubModel::cachePath()));
    // A due day set: the file's write waits for a worker, and the sign-out
    // comes first.
    HeldWorkers held;
    test::await(m->setDue(*m->issue(m_dark), QDateTime(QDate(2026, 12, 20), QTime(12, 0))));
    m->disconnect();
    held.release();
    // The queued write has had its turn after this. Checking earlier could find no file simply
    // because the write had not run yet.
    GitHubModel::waitForCacheWrites();
    QVERIFY(!QFileInfo::exists(GitHubModel::cachePath()));
    // Destroying the model must not save what it held either.
    m.reset();
    QVERIFY(!QFileInfo::exists(GitHubModel::cachePath()));
}

// Everything is closed before the first sync, so no repository counts as active. The sync still
// has to succeed, with empty lists.
void GitHubModelSyncTest::accountWithoutOpenWork()
{
    h.fake->issue(m_login)->closed = true;
    h.fake->issue(m_dark)->closed = true;
    h.fake->issue(m_untouched)->closed = true;
    h.fake->milestone(u"morvik/tessaly"_s, 1)->closed = true;
    auto m = h.syncedModel();
    QVERIFY(m->issues().isEmpty());
    QVERIFY(m->milestones().isEmpty());
    QCOMPARE(h.graphQLCount(u"issues(first: 100"_s), 0); // nothing to ask for
    const QJsonObject cache = h.cacheJson();
    QCOMPARE(cache.value("issues"_L1).toArray(), QJsonArray());
    QCOMPARE(cache.value("milestones"_L1).toArray(), QJsonArray());
    QCOMPARE(cache.value("syncedRepos"_L1).toArray(), QJsonArray());
}

void GitHubModelSyncTest::activeReposFollowGitHubsCounts()
{
    auto m = h.syncedModel();
    QStringList active;
    for (const RepoSummary& repo : m->activeRepos())
        active.append(repo.nameWithOwner);
    QCOMPARE(active, (QStringList{u"acme/widgets"_s, u"morvik/tessaly"_s}));

    // acme/widgets loses its last open issue: GitHub's count says so at
    // once, while the issue list still holds them until the sync's fetch.
    h.fake->issue(m_login)->closed = true;
    h.fake->issue(m_dark)->closed = true;
    h.fake->issue(m_untouched)->closed = true;
    h.fake->delayMs = 100;
    auto task = m->reload();
    // One listing from the first sync and one from this. The second is under way with its answer
    // delayed, so the new counts are in while the old issues are still held.
    QVERIFY(waitUntil([&] { return h.graphQLCount(u"issues(first: 100"_s) == 2; }));
    QCOMPARE(m->issues().size(), 3);
    QCOMPARE(m->activeRepos().size(), 1);
    QCOMPARE(m->activeRepos()[0].nameWithOwner, u"morvik/tessaly"_s);
    test::await(std::move(task));
    QVERIFY(m->issues().isEmpty());
}

void GitHubModelSyncTest::projectTheTokenCannotSeeLeavesTheSyncWhole()
{
    // GitHub lists an item of a project the token cannot see as null, with
    // a FORBIDDEN error beside the data.
    h.fake->issue(m_login)->projects = {std::nullopt, u"Roadmap"_s};
    h.signIn();
    auto m = h.model();
    QVERIFY(h.settle(*m));
    QVERIFY(!m->problem());
    QCOMPARE(titles(m->issues()), (QStringList{u"Dark mode"_s, u"Fix the login page"_s, u"Untouched"_s}));
    // The hidden project is dropped from the issue's list and the visible one stays. The issue
    // itself is neither lost nor marked as having no projects.
    for (const GitHubIssue& issue : m->issues()) {
        if (issue.id == m_login)
            QCOMPARE(issue.projects, std::optional(QStringList{u"Roadmap"_s}));
    }
    QCOMPARE(m->dues().size(), 2); // the issue's day and the milestone's
    QCOMPARE(m->dues()[0].due(), std::optional(u"2026-12-10"_s));
    QCOMPARE(h.cacheJson().value("issues"_L1).toArray().size(), 3);
}

void GitHubModelSyncTest::rateLimitKeepsWhatWasReadAndSaysWhenToTryAgain()
{
    auto m = h.syncedModel();
    const QByteArray before = h.cacheBytes();
    h.pass(600s);
    // GitHub's window resets at 01:37 UTC: 10:37 here.
    const QDateTime reset(QDate(2026, 12, 9), QTime(1, 37), Qt::UTC);
    const RawReply limited = h.fake->rateLimitReply(FakeGitHub::RateLimit::GraphQLPrimary, reset);
    // The limit strikes the first request of the sync, so there is nothing new to show or to
    // store. reload() ends without the test clock being moved, so unlike after a 401 there is no
    // pause and repeat.
    h.fake->scriptNext(u"/graphql"_s, limited);
    reload(*m);

    QVERIFY(m->problem());
    QCOMPARE(m->problem()->message,
             u"GitHub（127.0.0.1:"_s + QString::number(h.fake->url().port())
                 + u"）への問い合わせが多すぎたため、しばらく受け付けてもらえません。10:37 を過ぎてから読み直してください。"_s);
    QCOMPARE(m->problem()->detail, std::optional(QString::fromUtf8(limited.body)));
    QVERIFY(!m->needsReconnect());
    QVERIFY(!m->loading());
    QCOMPARE(titles(m->issues()), (QStringList{u"Dark mode"_s, u"Fix the login page"_s, u"Untouched"_s}));
    QCOMPARE(h.cacheBytes(), before);
}

TESSALY_TEST_MAIN(GitHubModelSyncTest)
#include "GitHubModelSyncTest.moc"
