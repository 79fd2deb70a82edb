/*
 * Checks that edits sent through GitHubAPI reach GitHub as intended: changing an issue's body,
 * closing an issue with or without a comment, and plain REST calls. Before each test init() sets
 * up a fake server with one repository, one issue and one milestone, and api() makes a client that
 * holds the fake's token. The tests then compare two sides: what the call returned or threw, and
 * what the fake received and now stores. The second side matters for the failures, where an issue
 * must stay open or a milestone unchanged.
 */
#include "fakes/FakeGitHub.h"
#include "github/GitHubAPI.h"
#include "github/GitHubError.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The GraphQL operation names the fake received, in order.
QStringList mutations(const FakeGitHub& fake)
{
    QStringList out;
    for (const auto& request : fake.requests(u"/graphql"_s)) {
        // A request is listed once per name even if the name occurs in it several times. Names
        // found in the same request come out in this array's order, not in the order of the query.
        for (const char* name : {"updateIssue", "addComment", "closeIssue"}) {
            if (request.query.contains(QLatin1StringView(name) + u'('))
                out.append(QString::fromLatin1(name));
        }
    }
    return out;
}
} // namespace

class GitHubEditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void updateIssueBodyReturnsGitHubsTime();
    void updateOfUnknownIssueFails();
    void closeWithoutCommentPostsNone_data();
    void closeWithoutCommentPostsNone();
    void closeCommentKeepsItsBlanks();
    void refusedCommentStopsTheClose();
    void failedCommentRequestStopsTheClose();
    void refusedCloseIsAFailure();
    void restSucceedsOnAny2xx_data();
    void restSucceedsOnAny2xx();
    void restUpdatesTheMilestone();
    void restUnauthorizedFailsAtOnce();
    void restValidationFailure();
    void restStaysOnTheApiHost();

private:
    // Builds a new client on every call, so no state passes from one call to the next. Works only
    // after init(), as it reads the fake and the clock.
    GitHubAPI api() const { return GitHubAPI(m_fake->token, GitHubAPI::Options{m_clock.get(), {}, 60s}); }
    std::unique_ptr<FakeGitHub> m_fake;
    std::unique_ptr<ManualClock> m_clock;
    QString m_issue;
};

void GitHubEditsTest::init()
{
    m_fake = std::make_unique<FakeGitHub>();
    QVERIFY(m_fake->listen());
    m_fake->useForApp();
    m_clock = std::make_unique<ManualClock>();
    m_fake->addRepo(u"acme/widgets"_s);
    m_issue = m_fake->addIssue(u"acme/widgets"_s, u"Fix the login page"_s, u"Old"_s).id;
    // The first milestone of the repository, which is why the REST tests address it as number 1.
    m_fake->addMilestone(u"acme/widgets"_s, u"v1.0"_s);
}

void GitHubEditsTest::cleanup()
{
    // Nothing has to be cancelled first: each test awaits its calls to the end.
    m_fake.reset();
    m_clock.reset();
}

void GitHubEditsTest::updateIssueBodyReturnsGitHubsTime()
{
    m_fake->now = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // Blanks at the start, CRLF line ends, an HTML comment and a final newline: all things that
    // trimming or normalising would change.
    const QString body = u"  New text\r\n\r\n<!-- tessaly-due: 2025-03-07 -->\n"_s;
    const QDateTime updated = test::await(api().updateIssueBody(m_issue, body));
    // The fake stamps the edit one second after its `now`, so 03:04:06 shows that the time comes
    // from the answer to the edit.
    QCOMPARE(updated, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 6), Qt::UTC));
    QCOMPARE(m_fake->issue(m_issue)->body, body); // sent unchanged
    QCOMPARE(m_fake->issue(m_issue)->updatedAt, updated);
    QCOMPARE(test::await(api().issueBody(m_issue)), body);
}

// Surfaces as a JsonError, unlike close(), which reports an unknown issue as a GitHubError.
void GitHubEditsTest::updateOfUnknownIssueFails()
{
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api().updateIssueBody(u"I_nothing"_s, u"x"_s)));
}

void GitHubEditsTest::closeWithoutCommentPostsNone_data()
{
    QTest::addColumn<QString>("comment");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks and a line break") << u"  \n \t"_s;
}

// A comment made only of blanks counts as none, so the close is the single mutation sent and the
// issue gets no empty comment.
void GitHubEditsTest::closeWithoutCommentPostsNone()
{
    QFETCH(QString, comment);
    test::await(api().close(m_issue, comment));
    QCOMPARE(mutations(*m_fake), QStringList{u"closeIssue"_s});
    QVERIFY(m_fake->issue(m_issue)->closed);
    QVERIFY(m_fake->issue(m_issue)->comments.isEmpty());
}

// Blanks decide only whether there is a comment at all; one that has text is posted untrimmed. The
// comment goes out before the close.
void GitHubEditsTest::closeCommentKeepsItsBlanks()
{
    test::await(api().close(m_issue, u"  Done in 1.2 \n"_s));
    QCOMPARE(mutations(*m_fake), (QStringList{u"addComment"_s, u"closeIssue"_s}));
    const FakeGitHub::Issue* issue = m_fake->issue(m_issue);
    QVERIFY(issue->closed);
    QCOMPARE(issue->comments.size(), 1);
    QCOMPARE(issue->comments[0].body, u"  Done in 1.2 \n"_s);
}

// The comment is sent first, so when it is refused the issue is still open and the user's text is
// not lost behind a closed issue. The locked issue is what makes the fake refuse.
void GitHubEditsTest::refusedCommentStopsTheClose()
{
    m_fake->issue(m_issue)->locked = true;
    const auto error = awaitError<GitHubError>(api().close(m_issue, u"Done"_s));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::GraphQL);
    QCOMPARE(error->text(), u"Unable to create comment because issue is locked."_s);
    QCOMPARE(mutations(*m_fake), QStringList{u"addComment"_s});
    QVERIFY(!m_fake->issue(m_issue)->closed);
}

void GitHubEditsTest::failedCommentRequestStopsTheClose()
{
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(502, "Bad gateway"));
    const auto error = awaitError<GitHubError>(api().close(m_issue, u"Done"_s));
    QCOMPARE(error, GitHubError::http(502, u"Bad gateway"_s));
    // One request means that the comment was neither retried nor followed by the close.
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 1);
    QVERIFY(!m_fake->issue(m_issue)->closed);
}

void GitHubEditsTest::refusedCloseIsAFailure()
{
    const auto unknown = awaitError<GitHubError>(api().close(u"I_nothing"_s, QString()));
    QVERIFY(unknown);
    QCOMPARE(unknown->kind(), GitHubError::Kind::GraphQL);
    QCOMPARE(unknown->text(), u"Could not resolve to a node with the global id of 'I_nothing'."_s);

    // An answer of 200 without an error list, but with null where the closed issue should be. It
    // must not pass as success; as there is no message to quote, the error carries the whole body.
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, R"({"data":{"closeIssue":null}})"));
    const auto bare = awaitError<GitHubError>(api().close(m_issue, QString()));
    QVERIFY(bare);
    QCOMPARE(bare->text(), uR"({"data":{"closeIssue":null}})"_s);
    QVERIFY(!m_fake->issue(m_issue)->closed);
}

void GitHubEditsTest::restSucceedsOnAny2xx_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("204, no body") << 204 << QByteArray();
    QTest::newRow("201, a body that is no JSON") << 201 << "created"_ba;
}

// Success depends on the status alone. The body is not parsed, so an empty one or plain text must
// not throw.
void GitHubEditsTest::restSucceedsOnAny2xx()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_fake->scriptNext(u"/repos/acme/widgets/milestones/1"_s, RawReply::json(status, body));
    test::await(api().rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s, {{"title"_L1, u"x"_s}}));
}

void GitHubEditsTest::restUpdatesTheMilestone()
{
    const QDateTime noon(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
    test::await(api().rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s,
                           {{"title"_L1, u"v1.1"_s}, {"due_on"_L1, u"2025-03-07T12:00:00Z"_s}}));
    QCOMPARE(m_fake->milestone(u"acme/widgets"_s, 1)->title, u"v1.1"_s);
    QCOMPARE(m_fake->milestone(u"acme/widgets"_s, 1)->dueOn, std::optional(noon));
    const auto sent = m_fake->requests(u"/repos/acme/widgets/milestones/1"_s);
    QCOMPARE(sent[0].request.method, "PATCH"_ba);
    QCOMPARE(sent[0].request.header("Accept"), "application/vnd.github+json"_ba);
    QCOMPARE(sent[0].request.header("Authorization"), "Bearer " + m_fake->token.toUtf8());
    QCOMPARE(sent[0].request.header("Content-Type"), "application/json"_ba);

    // A default QJsonValue is null. It must be sent as an explicit null, because that clears the
    // date, while a key left out keeps its value, as the title does here.
    test::await(api().rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s, {{"due_on"_L1, QJsonValue()}}));
    QCOMPARE(m_fake->requests(u"/repos/acme/widgets/milestones/1"_s)[1].request.body, R"({"due_on":null})"_ba);
    QCOMPARE(m_fake->milestone(u"acme/widgets"_s, 1)->dueOn, std::nullopt);
    QCOMPARE(m_fake->milestone(u"acme/widgets"_s, 1)->title, u"v1.1"_s);
}

// The fake does not know this token. A 401 cannot get better by waiting, so there must be one
// request and no sleep pending.
void GitHubEditsTest::restUnauthorizedFailsAtOnce()
{
    GitHubAPI stale(u"gho_revoked"_s, GitHubAPI::Options{m_clock.get(), {}, 60s});
    const auto error = awaitError<GitHubError>(stale.rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s, {{"title"_L1, u"x"_s}}));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::Unauthorized);
    QVERIFY(error->text().contains(u"Bad credentials"_s));
    QCOMPARE(m_clock->pendingSleeps(), 0);
    QCOMPARE(m_fake->requestCount(u"/repos/acme/widgets/milestones/1"_s), 1);
}

void GitHubEditsTest::restValidationFailure()
{
    const auto error =
        awaitError<GitHubError>(api().rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s, {{"due_on"_L1, u"tomorrow"_s}}));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::Http);
    QCOMPARE(error->status(), 422);
    QVERIFY(error->text().contains(u"Validation Failed"_s));
    // The milestone was created without a date, and the rejected value must not have changed that.
    QCOMPARE(m_fake->milestone(u"acme/widgets"_s, 1)->dueOn, std::nullopt);
}

// A full address given as the path does not redirect the call, and the token with it, to another
// host. It is appended to the API's base address, so the fake receives it as an odd path and
// answers 404.
void GitHubEditsTest::restStaysOnTheApiHost()
{
    const auto error = awaitError<GitHubError>(api().rest("PATCH"_ba, u"http://evil.example/x"_s, {}));
    QVERIFY(error);
    QCOMPARE(error->status(), 404);
    QCOMPARE(m_fake->requests().size(), 1);
    QCOMPARE(m_fake->requests()[0].path, u"/http://evil.example/x"_s);
}

TESSALY_TEST_MAIN(GitHubEditsTest)
#include "GitHubEditsTest.moc"
