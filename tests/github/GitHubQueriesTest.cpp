/*
 * Sends the client's GraphQL queries to a fake GitHub and checks both sides: the requests that
 * went out and the values read from the replies. Each test gets its own fake, filled with
 * repositories, issues and milestones or scripted with raw JSON where the reply itself matters. A
 * first group covers how repositories are put into batches and paged, a second how nodes are read,
 * including null and incomplete ones. The rest covers the bounds on paging, single issues with
 * their comments, and the demo data. The fake's log of requests and asks is the shared record, so
 * a test with two parts clears it in between.
 */
#include "core/Http.h"
#include "core/PageLimit.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubAPI.h"
#include "github/GitHubError.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
const QDateTime base(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);

// Counts from 0: names("acme/r%1", 3) gives acme/r0, acme/r1 and acme/r2.
QStringList names(const QString& pattern, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(pattern.arg(i));
    return out;
}

// The repositories asked for in each batch request, "owner/name@cursor".
QList<QStringList> askedPerRequest(const FakeGitHub& fake)
{
    QList<QStringList> out;
    for (const auto& request : fake.requests(u"/graphql"_s)) {
        QStringList asks;
        // A page after the first is marked by the bare "@" behind the name. The cursor's value is
        // not part of the text, so a test that cares about it reads it from the request.
        for (const auto& ask : request.asks)
            asks.append(ask.repo + (ask.cursor ? u"@"_s : QString()));
        out.append(asks);
    }
    return out;
}
} // namespace

// The fake is new for every test function, so neither data nor scripted replies nor the log carry
// over. Requests are counted from zero unless a test clears the log itself.
class GitHubQueriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void noRepositoriesNoRequest();
    void batchesOfTenAndTwenty();
    void eachRepositoryPagesByItsOwnCursor();
    void incrementalListingBringsClosedIssues();
    void unresolvedRepositoryIsDropped();
    void namesTravelAsVariables();
    void issueNodeDecoding();
    void nodeMissingAFieldFailsTheReply();
    void pagingEnds_data();
    void pagingEnds();
    void endlessPagingStopsAtItsBounds_data();
    void endlessPagingStopsAtItsBounds();
    void milestonesOfRepositories();
    void milestoneIssuesIncludeClosed();
    void milestoneIssuesOfUnknownId();
    void issueDetailWithManyComments();
    void issueDetailOfUnknownIdFails();
    void issueBodyAsGitHubHoldsIt();
    void nodesTheTokenMayNotSeeAreSkipped_data();
    void nodesTheTokenMayNotSeeAreSkipped();
    void hiddenProjectItemComesAsGitHubSendsIt();
    void demoDataServesTheClient();

private:
    // A new client for each call, with the token the fake accepts. In await(api().issues(...))
    // this temporary lives until the whole expression ends, so it outlasts the request.
    GitHubAPI api() const { return GitHubAPI(m_fake->token); }
    std::unique_ptr<FakeGitHub> m_fake;
};

void GitHubQueriesTest::init()
{
    m_fake = std::make_unique<FakeGitHub>();
    // If the fake cannot listen, QVERIFY leaves init() before the app is directed to it, and the
    // test function does not run.
    QVERIFY(m_fake->listen());
    m_fake->useForApp();
}

void GitHubQueriesTest::cleanup()
{
    m_fake.reset();
}

void GitHubQueriesTest::noRepositoriesNoRequest()
{
    // With no repositories there is nothing to put into a query, so the client answers by itself,
    // with or without a since time.
    QVERIFY(test::await(api().issues({}, std::nullopt)).isEmpty());
    QVERIFY(test::await(api().issues({}, base)).isEmpty());
    QVERIFY(test::await(api().milestones({})).isEmpty());
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 0);
}

void GitHubQueriesTest::batchesOfTenAndTwenty()
{
    // 25 is over both batch sizes and a multiple of neither: issues go out as 10, 10 and 5,
    // milestones as 20 and 5.
    const QStringList repos = names(u"acme/r%1"_s, 25);
    for (const QString& repo : repos) {
        m_fake->addRepo(repo);
        m_fake->addIssue(repo, u"Issue of "_s + repo);
        m_fake->addMilestone(repo, u"M of "_s + repo);
    }
    const auto issues = test::await(api().issues(repos, std::nullopt));
    QCOMPARE(issues.size(), 25);
    // The results follow the order of the names passed in, across the borders of the batches.
    QCOMPARE(issues.first().issue.repo, u"acme/r0"_s);
    QCOMPARE(issues.last().issue.repo, u"acme/r24"_s);
    auto asked = askedPerRequest(*m_fake);
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[0], repos.mid(0, 10));
    QCOMPARE(asked[1], repos.mid(10, 10));
    QCOMPARE(asked[2], repos.mid(20, 5));
    // Aliases start from r0 in every request. The 25th repository is the fifth of the third batch
    // and so gets r4, not r24.
    QCOMPARE(m_fake->requests(u"/graphql"_s)[2].asks.last().alias, u"r4"_s);

    m_fake->clearLog();
    const auto milestones = test::await(api().milestones(repos));
    QCOMPARE(milestones.size(), 25);
    asked = askedPerRequest(*m_fake);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0], repos.mid(0, 20));
    QCOMPARE(asked[1], repos.mid(20, 5));
}

// Two repositories of different length share a batch. After the first request only the one with
// more pages is asked again, with its own cursor, and the second batch starts when the first has
// been read to its end.
void GitHubQueriesTest::eachRepositoryPagesByItsOwnCursor()
{
    m_fake->addRepo(u"acme/a"_s);
    m_fake->addRepo(u"acme/b"_s);
    // 230 issues fill pages of 100, 100 and 30, while the 40 of acme/b fit on the first.
    for (int i = 0; i < 230; ++i)
        m_fake->addIssue(u"acme/a"_s, u"A%1"_s.arg(i));
    for (int i = 0; i < 40; ++i)
        m_fake->addIssue(u"acme/b"_s, u"B%1"_s.arg(i));
    QStringList repos{u"acme/a"_s, u"acme/b"_s};
    repos += names(u"acme/other%1"_s, 8); // fills the first batch; unresolved
    // The eleventh name, one more than a batch holds. That it repeats an earlier one does not
    // matter: names are not merged, and its issues are listed a second time.
    repos.append(u"acme/b"_s);             // opens a second batch
    const auto issues = test::await(api().issues(repos, std::nullopt));

    const QList<QStringList> asked = askedPerRequest(*m_fake);
    QCOMPARE(asked.size(), 4);
    // Only the first two are compared. The other eight names of this batch do not exist on the
    // fake and are there to fill it up.
    QCOMPARE(asked[0].mid(0, 2), (QStringList{u"acme/a"_s, u"acme/b"_s}));
    QCOMPARE(asked[1], QStringList{u"acme/a@"_s});
    QCOMPARE(asked[2], QStringList{u"acme/a@"_s});
    QCOMPARE(asked[3], QStringList{u"acme/b"_s});
    const auto requests = m_fake->requests(u"/graphql"_s);
    QCOMPARE(requests[1].asks[0].alias, u"r0"_s);
    // Two different cursors show that the third request moved on and did not fetch the second page
    // again.
    QVERIFY(requests[1].asks[0].cursor != requests[2].asks[0].cursor);

    // A's first 100 (newest first), B's 40, A's next 100, A's last 30, B again.
    QCOMPARE(issues.size(), 230 + 40 + 40);
    // The places follow from the page sizes: A229 to A130 at 0 to 99, B39 to B0 at 100 to 139,
    // A129 to A0 at 140 to 269, and acme/b again from 270.
    QCOMPARE(issues[0].issue.title, u"A229"_s);
    QCOMPARE(issues[99].issue.title, u"A130"_s);
    QCOMPARE(issues[100].issue.title, u"B39"_s);
    QCOMPARE(issues[140].issue.title, u"A129"_s);
    QCOMPARE(issues[269].issue.title, u"A0"_s);
    QCOMPARE(issues[270].issue.title, u"B39"_s);
    QVERIFY(std::all_of(issues.begin(), issues.end(), [](const auto& l) { return l.open && !l.issue.closed; }));
}

void GitHubQueriesTest::incrementalListingBringsClosedIssues()
{
    m_fake->addRepo(u"acme/a"_s);
    // A day before the time asked from, so the listing of changes leaves it out. The other two
    // were changed one and two minutes after that time.
    m_fake->addIssue(u"acme/a"_s, u"old"_s).updatedAt = base.addDays(-1);
    m_fake->addIssue(u"acme/a"_s, u"open"_s).updatedAt = base.addSecs(60);
    FakeGitHub::Issue& closed = m_fake->addIssue(u"acme/a"_s, u"closed"_s);
    closed.updatedAt = base.addSecs(120);
    closed.closed = true;
    const auto listed = test::await(api().issues({u"acme/a"_s}, base));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].issue.title, u"closed"_s);
    // The listing says in its own open flag whether an issue is open, and leaves the closed field
    // of the issue unset. Code that needs the state from here must read open.
    QCOMPARE(listed[0].open, false);
    QCOMPARE(listed[0].issue.closed, std::nullopt);
    QCOMPARE(listed[1].open, true);
    const QString query = m_fake->requests(u"/graphql"_s)[0].query;
    QVERIFY(query.contains(u"states: [OPEN, CLOSED]"_s));
    QVERIFY(query.contains(u"filterBy: {since: \"2025-03-01T08:00:00Z\"}, "_s));

    m_fake->clearLog();
    const auto full = test::await(api().issues({u"acme/a"_s}, std::nullopt));
    // Without a since time the old issue comes along and the closed one does not, so again there
    // are two, but not the same two.
    QCOMPARE(full.size(), 2);
    QVERIFY(m_fake->requests(u"/graphql"_s)[0].query.contains(u"states: [OPEN], orderBy"_s));
}

void GitHubQueriesTest::unresolvedRepositoryIsDropped()
{
    m_fake->addRepo(u"acme/a"_s);
    m_fake->addIssue(u"acme/a"_s, u"kept"_s);
    m_fake->addRepo(u"acme/c"_s);
    m_fake->addMilestone(u"acme/c"_s, u"kept"_s);
    // The missing name stands first here and last in the milestone call below. Either way the
    // other repository's answer must still be matched to the right alias.
    const auto issues = test::await(api().issues({u"acme/gone"_s, u"acme/a"_s}, std::nullopt));
    QCOMPARE(issues.size(), 1);
    QCOMPARE(issues[0].issue.title, u"kept"_s);
    const auto milestones = test::await(api().milestones({u"acme/c"_s, u"acme/gone"_s}));
    QCOMPARE(milestones.size(), 1);
}

// Names are sent beside the query and not inside its text, so no character in one can change what
// is asked. The second part shows how a name is divided into owner and repository.
void GitHubQueriesTest::namesTravelAsVariables()
{
    m_fake->addRepo(u"Acme/Widgets"_s);
    m_fake->addIssue(u"Acme/Widgets"_s, u"one"_s);
    // Pasted into the query, the quote and the braces would end the argument and add a viewer
    // field. The check for "viewer" below would then find it.
    const QString hostile = u"acme/x\") { id } r9: viewer { login } #\n\\"_s;
    const auto issues = test::await(api().issues({hostile, u"acme/widgets"_s}, std::nullopt));
    QCOMPARE(issues.size(), 1);
    QCOMPARE(issues[0].issue.repo, u"Acme/Widgets"_s); // as GitHub spells it
    const auto request = m_fake->requests(u"/graphql"_s)[0];
    QVERIFY(!request.query.contains(u"viewer"_s));
    QCOMPARE(request.asks[0].repo, hostile);
    QCOMPARE(request.variables.value("o0"_L1).toString(), u"acme"_s);
    // "acme/" is five characters, so the rest of the name has to arrive unchanged, with its line
    // break and backslash.
    QCOMPARE(request.variables.value("n0"_L1).toString(), hostile.mid(5));
    QCOMPARE(request.variables.value("n1"_L1).toString(), u"widgets"_s);

    m_fake->clearLog();
    // A name is split at its first slash: "a/b/c" becomes a and b/c, and "solo" without a slash
    // becomes an owner with an empty repository name.
    test::await(api().milestones({u"solo"_s, u"a/b/c"_s}));
    const auto asked = m_fake->requests(u"/graphql"_s)[0].variables;
    QCOMPARE(asked.value("o0"_L1).toString(), u"solo"_s);
    QCOMPARE(asked.value("n0"_L1).toString(), QString());
    QCOMPARE(asked.value("n1"_L1).toString(), u"b/c"_s);
}

void GitHubQueriesTest::issueNodeDecoding()
{
    // A raw reply, as it has to mix null, empty and filled fields in ways the fake's own data
    // would not. It also carries an error beside the data, which must not stop the data from being
    // read.
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, R"({"data":{"r0":{"nameWithOwner":"acme/widgets","issues":{
        "pageInfo":{"hasNextPage":false,"endCursor":null},
        "nodes":[
          {"id":"I_1","number":1,"title":"t","url":"u","updatedAt":"2025-03-07T09:15:00Z","state":"OPEN",
           "body":null,"labels":{"nodes":[]},"milestone":null,"projectItems":null},
          {"id":"I_2","number":2,"title":"t","url":"u","updatedAt":"2025-03-07T09:15:00Z","state":"OPEN",
           "body":"A\n<!-- tessaly-due: 2025-01-01 -->\n\n<!-- tessaly-due: 2025-02-02 -->",
           "labels":null,"milestone":{"title":"v1"},
           "projectItems":{"nodes":[{"project":null},{"project":{"title":"Roadmap"}}]}}
        ]}}},"errors":[{"message":"ignored"}]})"));
    const auto issues = test::await(api().issues({u"acme/widgets"_s}, std::nullopt));
    QCOMPARE(issues.size(), 2);
    const GitHubIssue& first = issues[0].issue;
    QCOMPARE(first.due, std::nullopt);
    // An empty list and null are kept apart: no labels gives an empty list, while null gives no
    // value, as for the projects below.
    QCOMPARE(first.labels, std::optional(QStringList()));
    QCOMPARE(first.milestone, std::nullopt);
    QCOMPARE(first.projects, std::nullopt);
    QCOMPARE(first.updatedAt, QDateTime(QDate(2025, 3, 7), QTime(9, 15), Qt::UTC));
    const GitHubIssue& second = issues[1].issue;
    // The body has two markers and the first one counts, so the day is 1 January and not 2
    // February.
    QCOMPARE(second.due, std::optional(u"2025-01-01"_s));
    QCOMPARE(second.labels, std::nullopt);
    QCOMPARE(second.milestone, std::optional(u"v1"_s));
    // The item whose project is null is skipped and the next one kept.
    QCOMPARE(second.projects, std::optional(QStringList{u"Roadmap"_s}));
}

// The node is there but has no title, body or lists. Unlike a null node it is not skipped: the
// whole reply fails with JsonError, so the caller is not given a list with an issue silently left
// out.
void GitHubQueriesTest::nodeMissingAFieldFailsTheReply()
{
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, R"({"data":{"r0":{"nameWithOwner":"acme/widgets","issues":{
        "pageInfo":{"hasNextPage":false},
        "nodes":[{"id":"I_1","number":1,"url":"u","updatedAt":"2025-03-07T09:15:00Z","state":"OPEN"}]}}}})"));
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api().issues({u"acme/widgets"_s}, std::nullopt)));
}

void GitHubQueriesTest::pagingEnds_data()
{
    QTest::addColumn<QByteArrayList>("pages");
    // A page without issues, so that the page information alone decides whether the client goes
    // on.
    const auto page = [](const char* pageInfo) {
        return QByteArray(R"({"data":{"r0":{"nameWithOwner":"acme/a","issues":{"pageInfo":)") + pageInfo
            + R"(,"nodes":[]}}}})";
    };
    QTest::newRow("more pages but no cursor") << QByteArrayList{page(R"({"hasNextPage":true,"endCursor":null})")};
    // The cursors are A, B and then A again. Following the last one would lead back to the second
    // page and round in a circle, so the client stops after three requests.
    QTest::newRow("a cursor that comes again")
        << QByteArrayList{page(R"({"hasNextPage":true,"endCursor":"A"})"),
                          page(R"({"hasNextPage":true,"endCursor":"B"})"),
                          page(R"({"hasNextPage":true,"endCursor":"A"})")};
}

void GitHubQueriesTest::pagingEnds()
{
    QFETCH(QByteArrayList, pages);
    for (const QByteArray& p : pages)
        m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, p));
    test::await(api().issues({u"acme/a"_s}, std::nullopt));
    // One request for each scripted page. A client that went on would reach the fake's own answers
    // and raise the count.
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), pages.size());

    // The same for the issues of a milestone.
    m_fake->clearLog();
    for (QByteArray p : pages) {
        // The same page in the shape of a milestone's reply. The new text opens and closes one
        // extra object, so the braces at the end still match. The loop works on a copy of each
        // page, leaving the test data as it was.
        p.replace(R"("r0":{"nameWithOwner":"acme/a",)", R"("node":{"repository":{"nameWithOwner":"acme/a"},)");
        m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, p));
    }
    test::await(api().milestoneIssues(u"MI_1"_s));
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), pages.size());
}

void GitHubQueriesTest::endlessPagingStopsAtItsBounds_data()
{
    QTest::addColumn<bool>("milestone");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("requests");
    // Every page offers a fresh cursor. The open issues of the repositories:
    // 2,000 pages after the first of a batch. A milestone's issues: 100
    // pages, at most 10,000 issues (the sixth page of 2,000 goes past it).
    QTest::newRow("issues, empty pages") << false << 0 << 2001;
    QTest::newRow("milestone issues, empty pages") << true << 0 << 100;
    QTest::newRow("milestone issues, oversized pages") << true << 2000 << 6;
}

// Feeds the client pages that never say they are the last. Once a bound is passed it must give up
// with PageLimit::Exceeded and not hand over the part it has read.
void GitHubQueriesTest::endlessPagingStopsAtItsBounds()
{
    QFETCH(bool, milestone);
    QFETCH(int, perPage);
    QFETCH(int, requests);
    // Runs up to and including requests, so one page more than expected is ready. A client that
    // went too far would get another endless page, and the count would show it.
    for (int page = 0; page <= requests; ++page) {
        QByteArray nodes;
        for (int i = 0; i < perPage; ++i) {
            if (i > 0)
                nodes += ',';
            // Page and place make up the id, such as I_3_17, so no two issues are alike and the
            // bound is met by different ones.
            nodes += R"({"id":"I_)" + QByteArray::number(page) + '_' + QByteArray::number(i)
                + R"(","number":1,"title":"t","url":"u","updatedAt":"2025-03-01T08:00:00Z","state":"OPEN","body":""})";
        }
        // The cursor carries the page number and so does not repeat. Otherwise the check for a
        // returning cursor would end the paging before the bound.
        const QByteArray connection = R"("issues":{"pageInfo":{"hasNextPage":true,"endCursor":"c)"
            + QByteArray::number(page) + R"("},"nodes":[)" + nodes + "]}";
        const QByteArray data = milestone
            ? R"({"node":{"repository":{"nameWithOwner":"acme/a"},)" + connection + "}}"
            : R"({"r0":{"nameWithOwner":"acme/a",)" + connection + "}}";
        m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, R"({"data":)" + data + "}"));
    }
    // A longer time to wait than elsewhere, as the longest row goes through 2,001 requests one
    // after another.
    if (milestone)
        QVERIFY_THROWS_EXCEPTION(PageLimit::Exceeded, test::await(api().milestoneIssues(u"MI_1"_s), std::chrono::seconds(120)));
    else
        QVERIFY_THROWS_EXCEPTION(PageLimit::Exceeded, test::await(api().issues({u"acme/a"_s}, std::nullopt), std::chrono::seconds(120)));
    // The count fixes where the bound lies. For the large pages, five times 2,000 is exactly
    // 10,000 and still allowed, and the sixth page makes 12,000.
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), requests);
}

void GitHubQueriesTest::milestonesOfRepositories()
{
    m_fake->addRepo(u"acme/widgets"_s);
    FakeGitHub::Milestone& due = m_fake->addMilestone(u"acme/widgets"_s, u"v1.0"_s, base);
    due.description = u"First"_s;
    m_fake->addMilestone(u"acme/widgets"_s, u"later"_s);
    // A closed milestone is not listed, so two of the three come back.
    m_fake->addMilestone(u"acme/widgets"_s, u"done"_s).closed = true;
    // The 1 is the number of the milestone in its repository: "v1.0" was added first.
    m_fake->addIssue(u"acme/widgets"_s, u"in v1"_s).milestone = 1;
    FakeGitHub::Issue& closedOne = m_fake->addIssue(u"acme/widgets"_s, u"closed in v1"_s);
    closedOne.milestone = 1;
    closedOne.closed = true;

    const auto milestones = test::await(api().milestones({u"acme/widgets"_s}));
    QCOMPARE(milestones.size(), 2);
    const GitHubMilestone& first = milestones[0];
    QCOMPARE(first.title, u"v1.0"_s);
    QCOMPARE(first.repo, u"acme/widgets"_s);
    QCOMPARE(first.dueOn, std::optional(base));
    QCOMPARE(first.description, std::optional(u"First"_s));
    QCOMPARE(first.number, std::optional<qint64>(1));
    // Two issues belong to the milestone, but only the open one is counted.
    QCOMPARE(first.openIssues, 1);
    QVERIFY(first.url.endsWith(u"/acme/widgets/milestone/1"_s));
    QCOMPARE(milestones[1].dueOn, std::nullopt);
    // No description on GitHub comes out as no value and not as an empty text, just as a missing
    // due time does.
    QCOMPARE(milestones[1].description, std::nullopt);
}

void GitHubQueriesTest::milestoneIssuesIncludeClosed()
{
    m_fake->addRepo(u"acme/widgets"_s);
    const QString id = m_fake->addMilestone(u"acme/widgets"_s, u"v1.0"_s).id;
    // 150 issues make a page of 100 and one of 50. Those with an odd number are closed, so the
    // state can be checked against the place.
    for (int i = 0; i < 150; ++i) {
        FakeGitHub::Issue& issue = m_fake->addIssue(u"acme/widgets"_s, u"I%1"_s.arg(i));
        issue.milestone = 1;
        issue.closed = i % 2 == 1;
    }
    m_fake->addIssue(u"acme/widgets"_s, u"elsewhere"_s);
    const auto issues = test::await(api().milestoneIssues(id));
    QCOMPARE(issues.size(), 150);
    QCOMPARE(issues[0].title, u"I0"_s); // oldest first
    // Here each issue carries its own closed state, as open and closed ones are listed together.
    // The listing by repository leaves that field unset.
    QCOMPARE(issues[0].closed, std::optional(false));
    QCOMPARE(issues[1].closed, std::optional(true));
    QCOMPARE(issues[149].title, u"I149"_s);
    QCOMPARE(issues[0].milestone, std::optional(u"v1.0"_s));
    const auto requests = m_fake->requests(u"/graphql"_s);
    QCOMPARE(requests.size(), 2);
    // The first request leaves the cursor variable out altogether, and the second sends the one it
    // got from the first page.
    QVERIFY(!requests[0].variables.contains("cursor"_L1));
    QVERIFY(requests[1].variables.value("cursor"_L1).isString());
}

void GitHubQueriesTest::milestoneIssuesOfUnknownId()
{
    // An id that GitHub does not know gives an empty list and no error, unlike the detail and the
    // body of an unknown issue, which fail.
    QVERIFY(test::await(api().milestoneIssues(u"MI_nothing"_s)).isEmpty());
}

void GitHubQueriesTest::issueDetailWithManyComments()
{
    m_fake->addRepo(u"acme/widgets"_s);
    // With CRLF line ends and a due marker, to show that the detail gives the body exactly as it
    // is stored and removes neither.
    const QString id = m_fake->addIssue(u"acme/widgets"_s, u"busy"_s, u"Body\r\n\r\n<!-- tessaly-due: 2025-03-07 -->"_s).id;
    m_fake->addComment(id, u"first"_s, std::nullopt);
    for (int i = 1; i < 150; ++i)
        m_fake->addComment(id, u"c%1"_s.arg(i));
    const IssueDetailData detail = test::await(api().issueDetail(id));
    QCOMPARE(detail.body, u"Body\r\n\r\n<!-- tessaly-due: 2025-03-07 -->"_s);
    // The comments stop at the first 100 and no second page is read, while commentCount gives the
    // full 150. A caller can tell from the two that some are left out.
    QCOMPARE(detail.comments.size(), 100);
    QCOMPARE(detail.commentCount, 150);
    QCOMPARE(detail.comments[0].body, u"first"_s);
    // A comment can come without an author, so author has to be checked before its login is read,
    // as in the next check.
    QCOMPARE(detail.comments[0].author, std::nullopt);
    QCOMPARE(detail.comments[1].author->login, u"mika"_s);
}

void GitHubQueriesTest::issueDetailOfUnknownIdFails()
{
    // An empty detail or body would look like an issue without text. Both calls throw instead, so
    // the caller can tell the two cases apart.
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api().issueDetail(u"I_nothing"_s)));
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api().issueBody(u"I_nothing"_s)));
}

void GitHubQueriesTest::issueBodyAsGitHubHoldsIt()
{
    m_fake->addRepo(u"acme/widgets"_s);
    const QString body = u"Line\r\n\r\n<!-- tessaly-due: 2025-03-07 -->"_s;
    const QString id = m_fake->addIssue(u"acme/widgets"_s, u"t"_s, body).id;
    // Line ends and marker must come back character for character. A caller that changes the
    // marker and sends the body back would otherwise alter the rest of the text too.
    QCOMPARE(test::await(api().issueBody(id)), body);
}

void GitHubQueriesTest::nodesTheTokenMayNotSeeAreSkipped_data()
{
    // Where GitHub puts the null, and what of the rest comes through.
    QTest::addColumn<QString>("list");
    // The way to one entry in the reply, from the outermost field to an index in a list. The fake
    // puts its null there, at index 0 in every row.
    QTest::addColumn<QJsonArray>("path");
    QTest::addColumn<QStringList>("kept");

    // Shared by three rows. The two that go deeper extend a copy, as << would change the array
    // itself.
    const QJsonArray issue0{u"r0"_s, u"issues"_s, u"nodes"_s, 0};
    QTest::newRow("repository") << u"repositories"_s << QJsonArray{u"viewer"_s, u"repositories"_s, u"nodes"_s, 0}
                                << QStringList{u"acme/widgets"_s};
    QTest::newRow("issue") << u"issues"_s << issue0 << QStringList{u"Old"_s};
    QTest::newRow("label") << u"labels"_s << (QJsonArray(issue0) << u"labels"_s << u"nodes"_s << 0)
                           << QStringList{u"ui"_s};
    QTest::newRow("project item") << u"projects"_s << (QJsonArray(issue0) << u"projectItems"_s << u"nodes"_s << 0)
                                  << QStringList{u"Roadmap"_s};
    QTest::newRow("milestone") << u"milestones"_s << QJsonArray{u"r0"_s, u"milestones"_s, u"nodes"_s, 0}
                               << QStringList{u"v2"_s};
    // A milestone lists its issues oldest first, so the hidden one is "Old" and "New" is left. In
    // the row for issues the newest comes first, and it is the other way round.
    QTest::newRow("issue of a milestone") << u"milestone issues"_s << QJsonArray{u"node"_s, u"issues"_s, u"nodes"_s, 0}
                                          << QStringList{u"New"_s};
    QTest::newRow("comment") << u"comments"_s << QJsonArray{u"node"_s, u"comments"_s, u"nodes"_s, 0}
                             << QStringList{u"second"_s};
}

// Every list in the data has two entries, and the first of the one under test is hidden. The other
// must come through, which shows that a null neither fails the reply nor empties the list.
void GitHubQueriesTest::nodesTheTokenMayNotSeeAreSkipped()
{
    QFETCH(QString, list);
    QFETCH(QJsonArray, path);
    QFETCH(QStringList, kept);

    m_fake->addRepo(u"acme/widgets"_s, base);
    m_fake->addRepo(u"acme/secret"_s, base.addDays(1)); // pushed last: listed first
    m_fake->addMilestone(u"acme/widgets"_s, u"v1"_s);
    const QString milestone = m_fake->addMilestone(u"acme/widgets"_s, u"v2"_s).id;
    FakeGitHub::Issue& old = m_fake->addIssue(u"acme/widgets"_s, u"Old"_s);
    // The 2 is the number of "v2", the milestone whose id is kept above.
    old.milestone = 2;
    FakeGitHub::Issue& recent = m_fake->addIssue(u"acme/widgets"_s, u"New"_s); // updated last: listed first
    recent.labels = {u"bug"_s, u"ui"_s};
    recent.projects = {u"Sprint"_s, u"Roadmap"_s};
    recent.milestone = 2;
    m_fake->addComment(recent.id, u"first"_s);
    m_fake->addComment(recent.id, u"second"_s);
    const QString recentId = recent.id;
    m_fake->forbidNext(path);

    QStringList got;
    if (list == "repositories"_L1) {
        for (const RepoSummary& r : test::await(api().viewer()).repos)
            got.append(r.nameWithOwner);
    } else if (list == "milestones"_L1) {
        for (const GitHubMilestone& m : test::await(api().milestones({u"acme/widgets"_s})))
            got.append(m.title);
    } else if (list == "milestone issues"_L1) {
        for (const GitHubIssue& i : test::await(api().milestoneIssues(milestone)))
            got.append(i.title);
    } else if (list == "comments"_L1) {
        const IssueDetailData detail = test::await(api().issueDetail(recentId));
        for (const IssueComment& c : detail.comments)
            got.append(c.body);
        // The total still counts the hidden comment, so it can be larger than the number of
        // comments handed over even when there are few.
        QCOMPARE(detail.commentCount, 2);
    } else {
        const auto issues = test::await(api().issues({u"acme/widgets"_s}, std::nullopt));
        for (const auto& listed : issues) {
            if (list == "issues"_L1)
                got.append(listed.issue.title);
            else if (listed.issue.id == recentId)
                got = list == "labels"_L1 ? *listed.issue.labels : *listed.issue.projects;
        }
    }
    QCOMPARE(got, kept);
}

// First sends the query by hand and looks at the raw reply, then lets the client read the same
// data. The first half pins down what the fake sends, so that the second half proves something
// about the client.
void GitHubQueriesTest::hiddenProjectItemComesAsGitHubSendsIt()
{
    m_fake->addRepo(u"acme/widgets"_s);
    FakeGitHub::Issue& issue = m_fake->addIssue(u"acme/widgets"_s, u"Planned"_s);
    // The entry without a value is the project the token may not see. It stands first, so skipping
    // it must not lose the one after it.
    issue.projects = {std::nullopt, u"Roadmap"_s};

    // The answer as it goes over the wire.
    QNetworkRequest request(QUrl(m_fake->url().toString() + u"/graphql"_s));
    request.setRawHeader("Authorization", "Bearer " + m_fake->token.toUtf8());
    const QString query = u"query($o0: String!, $n0: String!) { r0: repository(owner: $o0, name: $n0) { "
                          "nameWithOwner issues(first: 100, states: [OPEN], orderBy: {field: UPDATED_AT, direction: "
                          "DESC}) { pageInfo { hasNextPage endCursor } nodes { id number title url updatedAt state body "
                          "labels(first: 6) { nodes { name } } milestone { title } projectItems(first: 5) { nodes { "
                          "project { title } } } } } } }"_s;
    const QByteArray body = QJsonDocument(QJsonObject{
        {u"query"_s, query}, {u"variables"_s, QJsonObject{{u"o0"_s, u"acme"_s}, {u"n0"_s, u"widgets"_s}}}})
                                .toJson(QJsonDocument::Compact);
    const HttpResponse answer = test::await(httpSend(request, "POST"_ba, body));
    // The status is 200 although part of the answer is refused. In GraphQL such errors stand in
    // the body beside the data, so the status alone does not show them.
    QCOMPARE(answer.status, 200);
    const QJsonObject envelope = QJsonDocument::fromJson(answer.body).object();
    const QJsonObject node = envelope[u"data"_s][u"r0"_s][u"issues"_s][u"nodes"_s][0].toObject();
    // toString() gives its fallback for anything that is not a string. A null body would therefore
    // come out as "null" and fail the comparison with the empty text.
    QCOMPARE(node[u"body"_s].toString(u"null"_s), QString()); // "", never null
    const QJsonArray items = node[u"projectItems"_s][u"nodes"_s].toArray();
    QVERIFY(items[0].isNull());
    QCOMPARE(items[1][u"project"_s][u"title"_s].toString(), u"Roadmap"_s);
    const QJsonObject error = envelope[u"errors"_s][0].toObject();
    QCOMPARE(error[u"type"_s].toString(), u"FORBIDDEN"_s);
    // The path names the very entry that is null: first issue of alias r0, first project item.
    QCOMPARE(error[u"path"_s].toArray(),
             (QJsonArray{u"r0"_s, u"issues"_s, u"nodes"_s, 0, u"projectItems"_s, u"nodes"_s, 0}));
    QVERIFY(!error[u"message"_s].toString().isEmpty());

    // The client keeps the issue and the project it may see.
    const auto issues = test::await(api().issues({u"acme/widgets"_s}, std::nullopt));
    QCOMPARE(issues.size(), 1);
    QCOMPARE(issues[0].issue.projects, std::optional(QStringList{u"Roadmap"_s}));
}

void GitHubQueriesTest::demoDataServesTheClient()
{
    // The due days of the demo data are laid around the day passed in, so the dates checked below
    // belong to 9 December 2026 and have to move with it.
    m_fake->seedDemo(QDate(2026, 12, 9));
    const auto viewer = test::await(api().viewer());
    QCOMPARE(viewer.login, u"demo"_s);
    QStringList repos;
    for (const RepoSummary& r : viewer.repos)
        repos.append(r.nameWithOwner);
    QCOMPARE(repos.first(), u"morvik/tessaly"_s);
    QVERIFY(!repos.contains(u"acme/old-site"_s));

    const auto issues = test::await(api().issues(repos, std::nullopt));
    QStringList dues;
    for (const auto& listed : issues) {
        // A listing without a since time brings open issues only, so each entry is checked and not
        // just the count.
        QVERIFY(listed.open);
        if (listed.issue.due)
            dues.append(*listed.issue.due);
    }
    QVERIFY(dues.contains(u"2026-12-09"_s));  // due today
    QVERIFY(dues.contains(u"2026-12-08"_s));  // overdue
    QVERIFY(dues.contains(u"2026-12-29"_s));  // the body with CRLF line ends
    // Each issue adds at most one day, so fewer days than issues means that at least one issue has
    // none.
    QVERIFY(dues.size() < issues.size());     // and issues without a day

    const auto milestones = test::await(api().milestones(repos));
    // The demo data has to offer both kinds of milestone, with and without a due time, so that
    // each can be seen in the app.
    QVERIFY(std::any_of(milestones.begin(), milestones.end(), [](const GitHubMilestone& m) { return m.dueOn.has_value(); }));
    QVERIFY(std::any_of(milestones.begin(), milestones.end(), [](const GitHubMilestone& m) { return !m.dueOn; }));
}

TESSALY_TEST_MAIN(GitHubQueriesTest)
#include "GitHubQueriesTest.moc"
