#pragma once

#include "core/Clock.h"
#include "fakes/RawHttpServer.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaly::test {

// A fake GitHub on 127.0.0.1 that serves both hosts the client talks to:
// the device flow ("/login/device/code", "/login/oauth/access_token"),
// GraphQL ("/graphql") and the REST milestone update
// ("PATCH /repos/<owner>/<name>/milestones/<number>").
//
// It is stateful like GitHub (a closed issue stays closed, an edited body
// stays edited, a comment stays posted), checks the bearer token, and
// understands exactly the GraphQL documents the client sends: anything else
// is refused with GitHub's error envelope. Tests script single answers per
// path (a status, a body, a delay, bytes that are no HTTP) with scriptNext().
//
// Its answers have GitHub's shapes: a node the token may not see is a null
// element of its list with a FORBIDDEN error naming its path beside the
// data, an issue's body is never null, and every answer carries the
// x-ratelimit-* headers (rateLimitReply() gives the answers over the limit).
class FakeGitHub : public QObject {
    Q_OBJECT
public:
    struct Comment {
        QString id;
        QString body;
        QDateTime createdAt;
        std::optional<QString> author; // none: a deleted account
    };
    struct Issue {
        QString id;
        QString repo; // "owner/name"
        int number = 0;
        QString title;
        QString body; // "" when the issue has none, as GitHub's schema says
        bool closed = false;
        bool locked = false; // comments are refused
        // The token may comment but not close (a reader of someone else's
        // public repository): closeIssue is refused.
        bool closeRefused = false;
        QDateTime updatedAt;
        // When it was reopened, oldest first: its REOPENED_EVENT items.
        QList<QDateTime> reopenedAt;
        QStringList labels;
        std::optional<int> milestone;                // its number in the repository
        // A project the token cannot see is none: GitHub lists its item as
        // null, with a FORBIDDEN error.
        QList<std::optional<QString>> projects;
        QList<Comment> comments;
    };
    struct Milestone {
        QString id;
        QString repo;
        int number = 0;
        QString title;
        std::optional<QString> description;
        std::optional<QDateTime> dueOn;
        bool closed = false;
        QDateTime updatedAt;
    };
    struct Repo {
        QString nameWithOwner;
        std::optional<QDateTime> pushedAt;
        bool archived = false;
        // The token may not see it (an organisation's SAML enforcement, say):
        // GitHub lists it as null, and answers null for it, each time with
        // a FORBIDDEN error.
        bool forbidden = false;
    };

    // One repository of a batch query: its alias, "owner/name" as asked,
    // and the cursor it was asked with.
    struct Ask {
        QString alias;
        QString repo;
        std::optional<QString> cursor;
        bool operator==(const Ask&) const = default;
    };
    // A request as the fake saw it.
    struct Logged {
        RawRequest request;
        QString path;
        QString query;                // GraphQL document
        QJsonObject variables;        // GraphQL variables
        QList<Ask> asks;              // the repositories of a batch query, in alias order
        QMap<QString, QString> form;  // a device-flow form
        QJsonObject json;             // a REST body
    };

    // Answers of the token endpoint, in GitHub's words.
    enum class TokenAnswer { Pending, SlowDown, Expired, Denied, Granted };

    explicit FakeGitHub(QObject* parent = nullptr);

    bool listen(quint16 port = 0);
    QUrl url() const { return m_server.url(); }
    // Points TESSALY_GITHUB_URL and TESSALY_GITHUB_API_URL at this fake.
    void useForApp() const;

    // The signed-in user and the one token GitHub accepts.
    QString login = QStringLiteral("mika");
    QString token = QStringLiteral("gho_fake_token_1");
    // The time stamped on edits; each edit moves it on by a second.
    QDateTime now = QDateTime(QDate(2026, 12, 9), QTime(0, 0), Qt::UTC);

    // Data. Ids and numbers are assigned here; references stay valid until
    // the next add of the same kind.
    Repo& addRepo(const QString& nameWithOwner, std::optional<QDateTime> pushedAt = std::nullopt);
    Issue& addIssue(const QString& repo, const QString& title, const QString& body = QString());
    Milestone& addMilestone(const QString& repo, const QString& title,
                            std::optional<QDateTime> dueOn = std::nullopt);
    Comment& addComment(const QString& issueId, const QString& body,
                        std::optional<QString> author = QStringLiteral("mika"));
    Issue* issue(const QString& id);
    Issue* issue(const QString& repo, int number);
    // Someone reopens the closed issue on GitHub's site.
    void reopen(const QString& issueId);
    Milestone* milestone(const QString& id);
    Milestone* milestone(const QString& repo, int number);
    const QList<Repo>& repos() const { return m_repos; }
    const QList<Issue>& issues() const { return m_issues; }
    const QList<Milestone>& milestones() const { return m_milestones; }

    // A demo data set for the standalone fakes: a few repositories (one
    // archived), open issues with and without due markers (one with CRLF line
    // ends, one overdue), closed ones, comments, and milestones with and
    // without due dates, laid out around `today`.
    void seedDemo(QDate today);

    // Device flow. The code handed out, and how the token endpoint answers:
    // a poll that comes before the interval has passed since the code was
    // handed out or since the last poll gets "slow_down" with the interval
    // raised by 5 seconds (as GitHub does); otherwise queued answers first,
    // then Granted once approved, Denied once denied, Pending otherwise.
    // Both endpoints answer in JSON when the request's Accept header asks
    // for it and form-encoded otherwise, as GitHub does.
    QString deviceCode = QStringLiteral("3584d83530557fdd1f46af8289938c8ef79f9dc5");
    QString userCode = QStringLiteral("WDJB-MJHT");
    int expiresIn = 900;
    int interval = 5;
    // A queued SlowDown raises the interval the fake holds the client to by
    // 5 seconds, or to `interval` when given; the answer carries it only
    // when given (GitHub always sends it; a test may leave it out).
    void queueTokenAnswer(TokenAnswer answer, std::optional<int> interval = std::nullopt);
    // The interval the token endpoint holds the client to now.
    int currentInterval() const { return m_interval.value_or(interval); }
    // How many polls came too early and were answered "slow_down".
    int earlyPolls() const { return m_earlyPolls; }
    // Times the polls against `clock` (a test's manual clock) instead of the
    // real monotonic clock; nullptr puts the real one back.
    void useClock(const Clock* clock) { m_clock = clock; }
    void approve() { m_approved = true; }
    void deny() { m_denied = true; }

    // The next request to `path` gets `reply` instead of the fake's own
    // answer (queued per path, in order). Every answer is held back by
    // `delayMs` when set.
    void scriptNext(const QString& path, RawReply reply);
    void clearScripts() { m_scripted.clear(); }
    int delayMs = 0;

    // The next request that `which` picks is carried out as usual (GitHub
    // stores the comment, changes the body), and then its answer is
    // changed by `alter` on its way back: a gateway's 502 in its place,
    // the connection closed without it (`drop`), the answer late
    // (`delayMs`) or kept until releaseKeptAnswers() (`kept`), also past a
    // restart of the client. Alterations apply in the order given.
    using Pick = std::function<bool(const Logged&)>;
    void alterNext(Pick which, std::function<void(RawReply&)> alter);
    // Picks the GraphQL mutation of this field ("addComment"), or the
    // requests to this path.
    static Pick mutation(const QString& field);
    static Pick path(const QString& path);
    // Sends the answers kept by an alteration (or a held listing).
    void releaseKeptAnswers() { m_server.releaseKept(); }

    // A slow GitHub: while held, requests stay on their way (GitHub has
    // neither seen nor logged them) until release(), which lets them arrive
    // in order and every later one at once.
    void hold() { m_server.hold(); }
    void release() { m_server.release(); }
    int heldRequests() const { return m_server.heldCount(); }

    // A slow listing: while one is held, each answer to it is made when its
    // request arrives, from GitHub's data of that moment, but arrives only at
    // releaseListing(). Every other request is answered as usual meanwhile,
    // so that an edit can end while a sync waits for a list made before it.
    enum class Listing { Issues, Milestones };
    void holdListing(Listing listing) { m_heldListings.insert(listing); }
    // Stops holding and lets the answers held so far arrive.
    void releaseListing()
    {
        m_heldListings.clear();
        m_server.releaseKept();
    }
    int heldListings() const { return m_server.keptCount(); }

    // The next GraphQL answer whose data reaches `path` (GitHub's error path:
    // ["r0", "issues", "nodes", 1, "labels", "nodes", 0], say) holds null
    // there, with GitHub's FORBIDDEN error naming the path. One answer per call.
    void forbidNext(const QJsonArray& path) { m_forbidden.append(path); }

    // GitHub's answers to a client over its rate limits, for scriptNext():
    // GraphQL's primary limit is a 200 without data and a RATE_LIMITED error;
    // a secondary limit is a 403 (GraphQL) or 429 (REST) with retry-after;
    // REST's primary limit is a 403. Primary limits say when the window
    // resets (x-ratelimit-reset, `resetAt`) and that nothing remains.
    enum class RateLimit { GraphQLPrimary, GraphQLSecondary, RestPrimary, RestSecondary };
    RawReply rateLimitReply(RateLimit limit, const QDateTime& resetAt, int retryAfter = 60) const;

    QList<Logged> requests(const QString& path = {}) const;
    int requestCount(const QString& path) const { return static_cast<int>(requests(path).size()); }
    void clearLog() { m_log.clear(); }

private:
    RawReply handle(const RawRequest& request);
    // An answer of the device flow in the format the request asks for.
    static RawReply oauthReply(const Logged& logged, int status, const QJsonObject& fields);
    qint64 microseconds() const; // on the monotonic clock
    RawReply deviceCodeReply(Logged& logged);
    RawReply tokenReply(Logged& logged);
    RawReply restReply(Logged& logged);
    RawReply graphQLReply(Logged& logged);
    bool bearerOk(const RawRequest& request) const;
    static void readForm(Logged& logged);
    QDateTime stamp();

    // GraphQL, in FakeGitHubGraphQL.cpp. Each answers the documents of one
    // shape with a whole envelope ("data", "errors") and gives no value for
    // documents it does not know.
    std::optional<QJsonObject> viewerEnvelope(const QString& query, const QJsonObject& variables);
    std::optional<QJsonObject> batchEnvelope(const QString& query, const QJsonObject& variables, Logged& logged);
    std::optional<QJsonObject> nodeEnvelope(const QString& query, const QJsonObject& variables);
    std::optional<QJsonObject> mutationEnvelope(const QString& query, const QJsonObject& variables);
    // An issue's newest comments, a page back from a cursor, with the
    // time it was last reopened.
    QJsonObject latestCommentsEnvelope(int last, const QJsonObject& variables);
    // One issue node; `path` is where it stands in the answer, for the
    // errors of items the token may not see.
    QJsonObject issueNode(const Issue& issue, int labels, int projects, const QJsonArray& path,
                          QJsonArray& errors) const;
    void applyForbidden(QJsonObject& envelope);
    // GitHub's x-ratelimit-* headers on an answer that has none yet.
    void addRateHeaders(RawReply& reply, bool graphQL);
    QList<const Issue*> issuesOf(const QString& repo) const;
    const Repo* repo(const QString& nameWithOwner) const;

    RawHttpServer m_server;
    QList<Repo> m_repos;
    QList<Issue> m_issues;
    QList<Milestone> m_milestones;
    QList<QPair<TokenAnswer, std::optional<int>>> m_tokenAnswers;
    const Clock* m_clock = nullptr;
    std::optional<int> m_interval;      // raised by slow_down; none: `interval`
    std::optional<qint64> m_lastPollAt; // microseconds: the code's issue, then each poll
    int m_earlyPolls = 0;
    bool m_approved = false;
    bool m_denied = false;
    int m_nextId = 1;
    QHash<QString, QList<RawReply>> m_scripted;
    QList<Logged> m_log;
    QList<QJsonArray> m_forbidden;
    QList<QPair<Pick, std::function<void(RawReply&)>>> m_alterations;
    QSet<Listing> m_heldListings;
    int m_pointsUsed = 0;
};

} // namespace tessaly::test
