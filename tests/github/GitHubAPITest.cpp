/*
 * Runs the real GitHub client against a local HTTP server that plays GitHub, with a clock that
 * moves only when a test says so. A typical test queues replies for a path, starts a call,
 * advances the clock if the call is sleeping, awaits the result or the error, and then looks at
 * the requests the server recorded. Queued replies are used up in order, so they must be in place
 * before the call starts. The tables at the end pin down the messages shown to the user, which
 * carry the host and port of the server.
 */
#include "core/Http.h"
#include "core/PageLimit.h"
#include "core/Problem.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubAPI.h"
#include "github/GitHubError.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Used where the reply is scripted or the transport is what counts, so that the content of the
// document plays no part in the result.
const QString anyQuery = u"query { viewer { login } }"_s;
} // namespace

class GitHubAPITest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both run around every data row, not just around every test, so each row starts with a new
    // server and clock. The _data slots run before init() and cannot use the two members.
    void init();
    void cleanup();

    void sendsBearerAndJson();
    void tokenThatCannotBeAHeaderSendsNothing_data();
    void tokenThatCannotBeAHeaderSendsNothing();
    void secondUnauthorizedFailsAfterTwoSeconds();
    void firstUnauthorizedIsRepeatedOnce();
    void otherStatusFailsAtOnce_data();
    void otherStatusFailsAtOnce();
    void envelope_data();
    void envelope();
    void replyThatIsNoJsonFailsToDecode();
    void answerThatIsNoHttpPassesThrough();
    void unknownDocumentIsRefused();
    void viewerPagesByCursor();
    void viewerStopsWithoutCursorOrOnRepeat_data();
    void viewerStopsWithoutCursorOrOnRepeat();
    void viewerFailureDropsEarlierPages();
    void endlessViewerPagingStopsAtItsBounds_data();
    void endlessViewerPagingStopsAtItsBounds();
    void redirectToAnotherHostKeepsTokenAndDocument();
    void requestTimesOut();
    void silenceAfterARedirectTimesOut();
    void waitingKeepsTheEventLoopRunning();
    void cancelEndsTheWaitAndTheRequest();
    void errorDetailCarriesTheText_data();
    void errorDetailCarriesTheText();
    void rateLimitsSayWhenToTryAgain_data();
    void rateLimitsSayWhenToTryAgain();
    void failuresNameGitHubAndItsHost_data();
    void failuresNameGitHubAndItsHost();

private:
    // Callers write `api().graphQL(...)` and await the task in a later statement, when this
    // temporary client is already gone; a task must therefore not lean on the client that started
    // it. Copies of a CancelFlag share their state, which lets a test keep its own copy and cancel
    // the call through it. The last option is the time-out, long enough here not to interfere.
    GitHubAPI api(CancelFlag cancel = {}) const
    {
        return GitHubAPI(m_fake->token, GitHubAPI::Options{m_clock.get(), std::move(cancel), 60s});
    }

    // The port differs from run to run, so expected messages take it from url() rather than from a
    // constant.
    std::unique_ptr<FakeGitHub> m_fake;
    // Handed to clients as a plain pointer, so it has to outlive the tasks that sleep on it.
    std::unique_ptr<ManualClock> m_clock;
};

void GitHubAPITest::init()
{
    m_fake = std::make_unique<FakeGitHub>();
    QVERIFY(m_fake->listen());
    m_fake->useForApp();
    m_clock = std::make_unique<ManualClock>();
}

void GitHubAPITest::cleanup()
{
    // Replies that were queued but not used go with the server, so they cannot leak into the next
    // row.
    m_fake.reset();
    m_clock.reset();
}

void GitHubAPITest::sendsBearerAndJson()
{
    m_fake->addRepo(u"acme/widgets"_s);
    const auto viewer = test::await(api().viewer());
    QCOMPARE(viewer.login, u"mika"_s);
    const auto sent = m_fake->requests(u"/graphql"_s);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].request.header("Authorization"), "Bearer gho_fake_token_1"_ba);
    QCOMPARE(sent[0].request.header("Content-Type"), "application/json"_ba);
    const QJsonObject body = QJsonDocument::fromJson(sent[0].request.body).object();
    // The document is compared letter by letter, indentation included: a change to the query in
    // the client has to be repeated here.
    QCOMPARE(body.value("query"_L1).toString(),
             u"query($cursor: String) { viewer { login\n  repositories(first: 100, after: $cursor, isArchived: false,\n"
             "               affiliations: [OWNER, COLLABORATOR, ORGANIZATION_MEMBER],\n"
             "               ownerAffiliations: [OWNER, COLLABORATOR, ORGANIZATION_MEMBER],\n"
             "               orderBy: {field: PUSHED_AT, direction: DESC}) {\n"
             "    pageInfo { hasNextPage endCursor }\n"
             "    nodes { nameWithOwner url pushedAt issues(states: OPEN) { totalCount } milestones(states: OPEN) { totalCount } }\n"
             "  } } }"_s);
    // The first page sends `variables` as an empty object and leaves `cursor` out, instead of
    // sending it as null.
    QVERIFY(body.value("variables"_L1).isObject());
    QVERIFY(body.value("variables"_L1).toObject().isEmpty());
}

void GitHubAPITest::tokenThatCannotBeAHeaderSendsNothing_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("rest");
    // A line break would end the Authorization header and turn the rest of the token into a header
    // of its own. The client has to refuse such a token before it opens a request, on the GraphQL
    // and on the REST path alike.
    QTest::newRow("GraphQL, line break") << u"gho_x\r\nX-Injected: 1"_s << false;
    QTest::newRow("GraphQL, line feed") << u"gho_x\nX-Injected: 1"_s << false;
    // The literal knows its length, so the NUL stays inside and the text has seven characters
    // instead of ending after five.
    QTest::newRow("GraphQL, NUL") << QString(u"gho_x\0y"_s) << false;
    QTest::newRow("GraphQL, blank") << u"gho_x y"_s << false;
    QTest::newRow("GraphQL, empty") << QString() << false;
    QTest::newRow("REST, line break") << u"gho_x\r\nX-Injected: 1"_s << true;
}

void GitHubAPITest::tokenThatCannotBeAHeaderSendsNothing()
{
    QFETCH(QString, token);
    QFETCH(bool, rest);
    // The milestone exists, so the REST row cannot fail merely because its target is missing.
    m_fake->addMilestone(u"acme/widgets"_s, u"v1"_s);
    const GitHubAPI bad(token, GitHubAPI::Options{m_clock.get(), {}, 60s});
    const auto error = rest ? awaitError<GitHubError>(bad.rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s,
                                                               QJsonObject{{"title"_L1, u"v2"_s}}))
                            : awaitError<GitHubError>(bad.graphQL(anyQuery));
    QVERIFY(error);
    // Signing in again is the way out.
    QCOMPARE(error->kind(), GitHubError::Kind::Unauthorized);
    QVERIFY(m_fake->requests().isEmpty());
}

void GitHubAPITest::secondUnauthorizedFailsAfterTwoSeconds()
{
    // The two bodies differ to show which one is reported: the error carries the answer to the
    // second try.
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"first"})"));
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"Bad credentials"})"));
    auto task = api().graphQL(anyQuery);
    // The clock may move only once the client is asleep; advancing earlier would be lost, since
    // the sleep would then be counted from the later time.
    QVERIFY(waitUntil([&] { return m_clock->pendingSleeps() == 1; }));
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 1);
    // The wait is exactly two seconds: after 1999 ms there is still one request, and one more
    // millisecond releases the second.
    m_clock->advance(1999ms);
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 1);
    m_clock->advance(1ms);
    const auto error = awaitError<GitHubError>(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::Unauthorized);
    QCOMPARE(error->text(), uR"({"message":"Bad credentials"})"_s);
    // An Unauthorized error puts the status before the text in its detail; an Http error gives the
    // text alone.
    QCOMPARE(error->detail(), u"401 "_s + uR"({"message":"Bad credentials"})"_s);
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 2);
}

void GitHubAPITest::firstUnauthorizedIsRepeatedOnce()
{
    m_fake->addRepo(u"acme/widgets"_s);
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(401, R"({"message":"Bad credentials"})"));
    auto task = api().viewer();
    QVERIFY(waitUntil([&] { return m_clock->pendingSleeps() == 1; }));
    m_clock->advance(2s);
    const auto viewer = test::await(std::move(task));
    QCOMPARE(viewer.repos.size(), 1);
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 2);
    // The repeat has to be the same request, byte for byte.
    QCOMPARE(m_fake->requests()[0].request.body, m_fake->requests()[1].request.body);
}

void GitHubAPITest::otherStatusFailsAtOnce_data()
{
    QTest::addColumn<bool>("afterUnauthorized");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // A 403 without GitHub's signs of a rate limit: a token without access.
    QTest::newRow("403") << false << 403 << R"({"message":"Resource not accessible by integration"})"_ba
                         << uR"({"message":"Resource not accessible by integration"})"_s;
    // Only 200 counts as success for GraphQL, not the whole 2xx range.
    QTest::newRow("201 is no success") << false << 201 << "{}"_ba << u"{}"_s;
    // The second answer decides the kind of error: a 500 after a 401 is an Http failure and no
    // longer an Unauthorized one.
    QTest::newRow("500 after a 401") << true << 500 << "oops"_ba << u"oops"_s;
    // Bytes that cannot be read as UTF-8 give an empty text, while the status is still reported.
    QTest::newRow("body that is no UTF-8") << false << 502 << "\xff\xfe"_ba << QString();
}

void GitHubAPITest::otherStatusFailsAtOnce()
{
    QFETCH(bool, afterUnauthorized);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    // The 401 must be queued first, since it is the answer to the first request.
    if (afterUnauthorized)
        m_fake->scriptNext(u"/graphql"_s, RawReply::json(401, "{}"));
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(status, body));
    auto task = api().graphQL(anyQuery);
    if (afterUnauthorized) {
        QVERIFY(waitUntil([&] { return m_clock->pendingSleeps() == 1; }));
        m_clock->advance(2s);
    }
    const auto error = awaitError<GitHubError>(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::Http);
    QCOMPARE(error->status(), status);
    QCOMPARE(error->text(), text);
    QCOMPARE(error->detail(), text);
    // One request without a 401 and two with it: no status but 401 leads to a repeat here.
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), afterUnauthorized ? 2 : 1);
    if (status == 403)
        QCOMPARE(error->message(), u"GitHub（127.0.0.1:"_s + QString::number(m_fake->url().port())
                                       + u"）から失敗が返りました（403）。「詳細をコピー」を押して、中身を送ってください。"_s);
}

void GitHubAPITest::envelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("returnsData");
    QTest::addColumn<QString>("text"); // of the graphQL failure
    // Data wins over errors: when `data` is an object, the errors beside it are dropped and the
    // call succeeds. With null data the messages are joined by line feeds, and without any errors
    // the raw body becomes the text.
    QTest::newRow("data with errors") << R"({"data":{"x":1},"errors":[{"message":"r1 not found"}]})"_ba << true << QString();
    QTest::newRow("null data, two errors")
        << R"({"data":null,"errors":[{"message":"one","type":"X"},{"message":"two"}]})"_ba << false << u"one\ntwo"_s;
    QTest::newRow("empty object") << "{}"_ba << false << u"{}"_s;
    QTest::newRow("only unknown keys") << R"({"extensions":{}})"_ba << false << uR"({"extensions":{}})"_s;
}

void GitHubAPITest::envelope()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, returnsData);
    QFETCH(QString, text);
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, body));
    if (returnsData) {
        const JsonObject data = test::await(api().graphQL(anyQuery));
        QCOMPARE(data.integer("x"_L1), 1);
        return;
    }
    const auto error = awaitError<GitHubError>(api().graphQL(anyQuery));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::GraphQL);
    QCOMPARE(error->text(), text);
}

void GitHubAPITest::replyThatIsNoJsonFailsToDecode()
{
    // Four ways to miss the expected shape: no JSON at all, `data` that is not an object, an error
    // entry without a message, and an array at the top. Each is a JsonError, not a GitHubError.
    for (const QByteArray& body : {"<html>Unicorn!</html>"_ba, R"({"data":"text"})"_ba,
                                  R"({"data":null,"errors":[{"code":1}]})"_ba, "[]"_ba}) {
        m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, body));
        QVERIFY_THROWS_EXCEPTION(JsonError, test::await(api().graphQL(anyQuery)));
    }
}

void GitHubAPITest::answerThatIsNoHttpPassesThrough()
{
    // The network layer itself tries again a few times when a connection
    // ends without a proper answer; every try here gets the same.
    RawReply garbage;
    garbage.raw = "SSH-2.0-OpenSSH_9.2\r\n"_ba;
    RawReply dropped;
    dropped.drop = true;
    for (const RawReply& reply : {garbage, dropped}) {
        // Eight copies are more than the network layer uses up, so no try falls through to the
        // server's regular answer. The spare ones are cleared before the next kind of reply.
        for (int i = 0; i < 8; ++i)
            m_fake->scriptNext(u"/graphql"_s, reply);
        QVERIFY_THROWS_EXCEPTION(NetworkError, test::await(api().graphQL(anyQuery)));
        // The two-second wait belongs to a 401 alone; a broken connection must not start it.
        QCOMPARE(m_clock->pendingSleeps(), 0);
        m_fake->clearScripts();
    }
}

void GitHubAPITest::unknownDocumentIsRefused()
{
    // Nothing is scripted, so the answer is the fake's own: it refuses a document it does not
    // know, and a query changed only in the client would fail instead of passing unnoticed.
    const auto error = awaitError<GitHubError>(api().graphQL(u"query { repository(owner: \"a\", name: \"b\") { id } }"_s));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::GraphQL);
    QVERIFY(error->text().startsWith(u"Parse error"_s));
}

void GitHubAPITest::viewerPagesByCursor()
{
    // Each repository is pushed one second before the previous one, so newest first means r000 to
    // r229. At 100 per page that makes 100, 100 and 30, hence three requests.
    for (int i = 0; i < 230; ++i)
        m_fake->addRepo(u"acme/r%1"_s.arg(i, 3, 10, QLatin1Char('0')), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-i));
    // Pushed later than all the others, so it would come first if archived repositories were not
    // left out.
    m_fake->addRepo(u"acme/archived"_s, QDateTime(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC)).archived = true;
    const auto viewer = test::await(api().viewer());
    QCOMPARE(viewer.repos.size(), 230);
    QCOMPARE(viewer.repos.first().nameWithOwner, u"acme/r000"_s);
    QCOMPARE(viewer.repos.last().nameWithOwner, u"acme/r229"_s);
    const auto sent = m_fake->requests(u"/graphql"_s);
    QCOMPARE(sent.size(), 3);
    QVERIFY(sent[0].variables.isEmpty());
    QVERIFY(!sent[1].variables.value("cursor"_L1).toString().isEmpty());
    QVERIFY(sent[2].variables.value("cursor"_L1) != sent[1].variables.value("cursor"_L1));
}

void GitHubAPITest::viewerStopsWithoutCursorOrOnRepeat_data()
{
    QTest::addColumn<QByteArrayList>("pages");
    QTest::addColumn<int>("repos");
    // `pageInfo` goes in as raw JSON, which lets a row say null as well as a quoted cursor.
    const auto page = [](const char* pageInfo, const char* repo) {
        return QByteArray(R"({"data":{"viewer":{"login":"mika","repositories":{"pageInfo":)") + pageInfo
            + R"(,"nodes":[{"nameWithOwner":")" + repo
            + R"(","url":"u","pushedAt":null,"issues":{"totalCount":1},"milestones":{"totalCount":0}}]}}}})";
    };
    QTest::newRow("more pages but no cursor")
        << QByteArrayList{page(R"({"hasNextPage":true,"endCursor":null})", "a/one")} << 1;
    // The third page brings back A after B. Comparing with the previous cursor alone would miss
    // that and go round forever; all cursors seen so far have to be remembered. The three pages
    // already read are kept and no error is raised.
    QTest::newRow("a cursor that comes again")
        << QByteArrayList{page(R"({"hasNextPage":true,"endCursor":"A"})", "a/one"),
                          page(R"({"hasNextPage":true,"endCursor":"B"})", "a/two"),
                          page(R"({"hasNextPage":true,"endCursor":"A"})", "a/three")}
        << 3;
}

void GitHubAPITest::viewerStopsWithoutCursorOrOnRepeat()
{
    QFETCH(QByteArrayList, pages);
    QFETCH(int, repos);
    for (const QByteArray& p : pages)
        m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, p));
    const auto viewer = test::await(api().viewer());
    QCOMPARE(viewer.repos.size(), repos);
    // As many requests as pages: the client stops by itself and does not ask once more.
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), pages.size());
}

void GitHubAPITest::viewerFailureDropsEarlierPages()
{
    // This node has no `pushedAt` and still decodes; otherwise the call would fail here and the
    // second request would not be sent.
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(200, R"({"data":{"viewer":{"login":"mika","repositories":{
        "pageInfo":{"hasNextPage":true,"endCursor":"A"},
        "nodes":[{"nameWithOwner":"a/one","url":"u","issues":{"totalCount":1},"milestones":{"totalCount":0}}]}}}})"));
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(502, "Bad gateway"));
    // The whole call fails, so a caller cannot mistake the first page for the complete list.
    const auto error = awaitError<GitHubError>(api().viewer());
    QVERIFY(error);
    QCOMPARE(error->status(), 502);
    QCOMPARE(m_fake->requests(u"/graphql"_s)[1].variables, (QJsonObject{{"cursor"_L1, u"A"_s}}));
}

void GitHubAPITest::endlessViewerPagingStopsAtItsBounds_data()
{
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("requests");
    // Every page offers a fresh cursor: at most 100 pages and 10,000
    // repositories (the sixth page of 2,000 goes past it).
    QTest::newRow("empty pages") << 0 << 100;
    // Five pages make exactly 10,000, which is still allowed; the sixth brings 12,000 and ends the
    // call.
    QTest::newRow("oversized pages") << 2000 << 6;
}

void GitHubAPITest::endlessViewerPagingStopsAtItsBounds()
{
    QFETCH(int, perPage);
    QFETCH(int, requests);
    // One page more than expected is queued, so a client that does not stop gets another good page
    // and shows up in the request count. The cursor changes with every page, which keeps the check
    // for repeated cursors out of play.
    for (int page = 0; page <= requests; ++page) {
        QByteArray nodes;
        for (int i = 0; i < perPage; ++i) {
            if (i > 0)
                nodes += ',';
            nodes += R"({"nameWithOwner":"a/r)" + QByteArray::number(page) + '_' + QByteArray::number(i)
                + R"(","url":"u","pushedAt":null,"issues":{"totalCount":1},"milestones":{"totalCount":0}})";
        }
        m_fake->scriptNext(u"/graphql"_s,
                           RawReply::json(200, R"({"data":{"viewer":{"login":"mika","repositories":{"pageInfo":)"
                                                   R"({"hasNextPage":true,"endCursor":"c)"
                                                   + QByteArray::number(page) + R"("},"nodes":[)" + nodes + "]}}}}"));
    }
    // The oversized pages take time to build and decode, hence the longer limit.
    QVERIFY_THROWS_EXCEPTION(PageLimit::Exceeded, test::await(api().viewer(), 120s));
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), requests);
}

// A 307 would send the token and the document again, to wherever GitHub's
// answer pointed.
void GitHubAPITest::redirectToAnotherHostKeepsTokenAndDocument()
{
    // Declared before the server that writes to it, so it is destroyed after it.
    QList<RawRequest> elsewhere;
    RawHttpServer other([&](const RawRequest& request) {
        elsewhere.append(request);
        // A good answer on purpose: had the redirect been followed, the call would succeed and no
        // error would come.
        return RawReply::json(200, R"({"data":{"viewer":{"login":"x"}}})");
    });
    QVERIFY(other.listen());
    RawReply redirect = RawReply::json(307, {});
    redirect.headers.append({"Location", other.url().toEncoded() + "/graphql"});
    m_fake->scriptNext(u"/graphql"_s, redirect);
    const auto error = awaitError<NetworkError>(api().graphQL(anyQuery));
    QVERIFY(error);
    // The error may arrive before a stray request does, so the other server gets a moment to see
    // one.
    QTest::qWait(50);
    QVERIFY(elsewhere.isEmpty());
}

void GitHubAPITest::requestTimesOut()
{
    // The answer takes ten times as long as the client is willing to wait.
    m_fake->delayMs = 2000;
    GitHubAPI impatient(m_fake->token, GitHubAPI::Options{m_clock.get(), {}, 200ms});
    try {
        test::await(impatient.graphQL(anyQuery));
        QFAIL("no time-out");
    } catch (const NetworkError& e) {
        QCOMPARE(e.kind(), NetworkError::Kind::TimedOut);
    }
}

// GitHub moves the request within its host to a path that takes the
// connection and then sends nothing: the request fails after the idle
// time-out as it would without the redirect, naming GitHub and its host.
void GitHubAPITest::silenceAfterARedirectTimesOut()
{
    RawReply moved = RawReply::json(307, {});
    // A path without a host stays on the same server, and such a redirect is followed, unlike one
    // that leads to another host.
    moved.headers.append({"Location"_ba, "/moved/graphql"_ba});
    m_fake->scriptNext(u"/graphql"_s, moved);
    RawReply silent;
    silent.silent = true;
    m_fake->scriptNext(u"/moved/graphql"_s, silent);
    GitHubAPI impatient(m_fake->token, GitHubAPI::Options{m_clock.get(), {}, 300ms});
    const auto error = awaitError<NetworkError>(impatient.graphQL(anyQuery));
    QVERIFY(error);
    QCOMPARE(error->kind(), NetworkError::Kind::TimedOut);
    // Shows that the redirect was really followed and that the time-out struck on the second leg,
    // without another try.
    QCOMPARE(m_fake->requestCount(u"/moved/graphql"_s), 1);
    QCOMPARE(problemFrom(std::make_exception_ptr(*error)).message,
             u"GitHub（127.0.0.1:"_s + QString::number(m_fake->url().port())
                 + u"）への要求がタイムアウトになりました。ネットワークの接続を確かめてから、もう一度試してください。"_s);
}

void GitHubAPITest::waitingKeepsTheEventLoopRunning()
{
    m_fake->delayMs = 300;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    test::await(api().viewer());
    // About 30 ticks fit into the 300 ms; asking for 10 leaves room for a slow machine, while a
    // wait that blocks the event loop would give next to none.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void GitHubAPITest::cancelEndsTheWaitAndTheRequest()
{
    CancelFlag duringWait;
    m_fake->scriptNext(u"/graphql"_s, RawReply::json(401, "{}"));
    auto waiting = api(duringWait).graphQL(anyQuery);
    QVERIFY(waitUntil([&] { return m_clock->pendingSleeps() == 1; }));
    // The clock is not advanced, so nothing but the flag can end this sleep, and no second request
    // may follow.
    duringWait.cancel();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(waiting)));
    QCOMPARE(m_fake->requestCount(u"/graphql"_s), 1);

    CancelFlag inFlight;
    m_fake->delayMs = 5000;
    auto sending = api(inFlight).graphQL(anyQuery);
    // The count includes the request of the first half. Once it reaches two the call is in flight,
    // and the server would hold its answer for five seconds.
    QVERIFY(waitUntil([&] { return m_fake->requestCount(u"/graphql"_s) == 2; }));
    inFlight.cancel();
    // The limit of one second is well below that delay, so the call must end through the flag.
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(sending), 1s));
}

void GitHubAPITest::errorDetailCarriesTheText_data()
{
    QTest::addColumn<GitHubError>("error");
    QTest::addColumn<std::optional<QString>>("detail");
    QTest::addColumn<QString>("message");
    // These errors are made directly and not from an answer, so their messages name no host.
    QTest::newRow("unauthorized") << GitHubError::unauthorized(u"body"_s) << std::optional(u"401 body"_s)
                                  << u"GitHub の接続が使えなくなりました。「もう一度接続」を押してください（それまでは前に読んだイシューを出しておきます）。"_s;
    QTest::newRow("http") << GitHubError::http(502, u"body"_s) << std::optional(u"body"_s)
                          << u"GitHub から失敗が返りました（502）。「詳細をコピー」を押して、中身を送ってください。"_s;
    QTest::newRow("graphQL") << GitHubError::graphQL(u"one\ntwo"_s) << std::optional(u"one\ntwo"_s)
                             << u"GitHub から読み込めないものがありました。「詳細をコピー」を押して、中身を送ってください。"_s;
    // Without an answer from GitHub there is no text to copy, and the detail is absent rather than
    // empty.
    QTest::newRow("expired") << GitHubError::expired() << std::optional<QString>()
                             << u"コードの期限が切れました。もう一度「GitHub に接続」を押してください。"_s;
    QTest::newRow("changed elsewhere") << GitHubError::changedElsewhere() << std::optional<QString>()
                                       << u"直しているあいだに、ほかで本文が変わりました。上書きしないよう送るのをやめました。直した文はコピーしてあります。"_s;
}

void GitHubAPITest::errorDetailCarriesTheText()
{
    QFETCH(GitHubError, error);
    QFETCH(std::optional<QString>, detail);
    QFETCH(QString, message);
    QCOMPARE(error.detail(), detail);
    QCOMPARE(error.message(), message);
    // what() carries the same message encoded as UTF-8.
    QCOMPARE(QString::fromUtf8(error.what()), message);
}

void GitHubAPITest::rateLimitsSayWhenToTryAgain_data()
{
    QTest::addColumn<bool>("rest");
    QTest::addColumn<RawReply>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // "%1" stands for the host that answered.
    const QString busy = u"GitHub（%1）への問い合わせが多すぎたため、しばらく受け付けてもらえません。"_s;
    // The window resets at 01:37 UTC, 10:37 in Tokyo.
    const QDateTime reset(QDate(2026, 12, 9), QTime(1, 37), Qt::UTC);
    using Limit = FakeGitHub::RateLimit;
    // init() has not run yet, so this row table makes its own fake. It only builds replies and
    // does not listen; its port would be the wrong one anyway, which is why the messages keep
    // "%1".
    const FakeGitHub github;
    // A used-up GraphQL limit arrives with status 200, so the body has to be examined before the
    // answer is taken for success or for a plain GraphQL error.
    QTest::newRow("GraphQL primary: 200 with RATE_LIMITED") << false << github.rateLimitReply(Limit::GraphQLPrimary, reset)
                                                          << 200 << busy + u"10:37 を過ぎてから読み直してください。"_s;
    QTest::newRow("GraphQL secondary: 403 with retry-after")
        << false << github.rateLimitReply(Limit::GraphQLSecondary, reset, 60) << 403
        << busy + u"約 1 分待ってから読み直してください。"_s;
    QTest::newRow("REST primary: 403, nothing remaining") << true << github.rateLimitReply(Limit::RestPrimary, reset)
                                                        << 403 << busy + u"10:37 を過ぎてから読み直してください。"_s;
    // 150 seconds are two and a half minutes and are shown as 3, so the user is not told to come
    // back too early.
    QTest::newRow("REST secondary: 429 with retry-after")
        << true << github.rateLimitReply(Limit::RestSecondary, reset, 150) << 429
        << busy + u"約 3 分待ってから読み直してください。"_s;
    QTest::newRow("429 that says nothing more") << false << RawReply::json(429, ""_ba) << 429
                                                << busy + u"少し待ってから読み直してください。"_s;
    // No header helps here: the wording of the message alone sets this 403 apart from one for
    // missing access, and without a time the advice stays general.
    QTest::newRow("403 naming a secondary limit only in its message")
        << true
        << RawReply::json(403, R"({"message":"You have exceeded a secondary rate limit. Please wait a few minutes before you try again."})")
        << 403 << busy + u"少し待ってから読み直してください。"_s;
}

void GitHubAPITest::rateLimitsSayWhenToTryAgain()
{
    QFETCH(bool, rest);
    QFETCH(RawReply, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The server's path starts with a slash, while rest() takes it without one.
    const QString path = rest ? u"/repos/acme/widgets/milestones/1"_s : u"/graphql"_s;
    m_fake->scriptNext(path, answer);
    const auto error = rest ? awaitError<GitHubError>(api().rest("PATCH"_ba, u"repos/acme/widgets/milestones/1"_s,
                                                                 QJsonObject{{u"title"_s, u"v2"_s}}))
                            : awaitError<GitHubError>(api().graphQL(anyQuery));
    QVERIFY(error);
    QCOMPARE(error->kind(), GitHubError::Kind::RateLimited);
    QCOMPARE(error->status(), status);
    QCOMPARE(error->message(), message.arg(u"127.0.0.1:"_s + QString::number(m_fake->url().port())));
    // The detail is the body as it came, even for the GraphQL answer with status 200.
    QCOMPARE(error->detail(), std::optional(QString::fromUtf8(answer.body)));
    QCOMPARE(m_fake->requestCount(path), 1); // never repeated at once
}

void GitHubAPITest::failuresNameGitHubAndItsHost_data()
{
    QTest::addColumn<RawReply>("answer");
    QTest::addColumn<QString>("message"); // "%1" stands for GitHub's host
    QTest::newRow("500") << RawReply::json(500, "{}")
                         << u"GitHub（%1）から失敗が返りました（500）。「詳細をコピー」を押して、中身を送ってください。"_s;
    QTest::newRow("502 of a proxy") << RawReply::json(502, "<html>Bad Gateway</html>")
                                    << u"GitHub（%1）から失敗が返りました（502）。「詳細をコピー」を押して、中身を送ってください。"_s;
    // Built by hand to show that the header alone is enough for a waiting time, whatever the body
    // says.
    RawReply limited = RawReply::json(429, R"({"message":"slow down"})");
    limited.headers.append({"retry-after"_ba, "60"_ba});
    QTest::newRow("429 with retry-after")
        << limited << u"GitHub（%1）への問い合わせが多すぎたため、しばらく受け付けてもらえません。約 1 分待ってから読み直してください。"_s;
    QTest::newRow("200 that is no JSON")
        << RawReply::json(200, "<html>proxy login</html>")
        << u"GitHub（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("200 without the viewer's login")
        << RawReply::json(200, R"({"data":{"viewer":{"repositories":{"pageInfo":{"hasNextPage":false},"nodes":[]}}}})")
        << u"GitHub（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("200 of neither data nor errors")
        << RawReply::json(200, "{}")
        << u"GitHub（%1）から読み込めないものがありました。「詳細をコピー」を押して、中身を送ってください。"_s;
    QTest::newRow("200 of errors only")
        << RawReply::json(200, R"({"errors":[{"message":"Something went wrong"}]})")
        << u"GitHub（%1）から読み込めないものがありました。「詳細をコピー」を押して、中身を送ってください。"_s;
    // The items are bare objects, so their number and not their content has to end the reading;
    // 60,000 is far beyond the 10,000 repositories allowed.
    QByteArray many = R"({"data":{"viewer":{"login":"mika","repositories":{"pageInfo":{"hasNextPage":false},"nodes":[)";
    for (int i = 0; i < 60000; ++i)
        many += i ? ",{}" : "{}";
    QTest::newRow("200 of too many items") << RawReply::json(200, many + "]}}}}")
                                           << u"GitHub（%1）から届くデータの件数が多すぎるため、読み込みをやめました。"_s;
}

// Every failure of an answer names GitHub and the host that answered.
void GitHubAPITest::failuresNameGitHubAndItsHost()
{
    QFETCH(RawReply, answer);
    QFETCH(QString, message);
    m_fake->scriptNext(u"/graphql"_s, answer);
    try {
        test::await(api().viewer());
        QFAIL("no failure");
    } catch (...) {
        QCOMPARE(problemFrom(std::current_exception()).message,
                 message.arg(u"127.0.0.1:"_s + QString::number(m_fake->url().port())));
    }
}

// The class with Q_OBJECT is declared in this source file, so its moc output is included below,
// after the full declaration.
TESSALY_TEST_MAIN(GitHubAPITest)
#include "GitHubAPITest.moc"
