#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "core/Http.h"
#include "core/Json.h"
#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github/IssueDetailData.h"
#include "github/RepoSummary.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace tessaly {

struct HttpResponse;

// The stateless GitHub client: GraphQL and one REST call, with the user's
// OAuth token as bearer. The store makes a fresh one from the keyring for
// each piece of work.
//
// Failures: GitHubError for statuses and GraphQL errors (rateLimited when
// GitHub names its rate limit: a RATE_LIMITED error without data, or a 403 or
// 429 with retry-after, no points remaining, or a rate-limit message);
// NetworkError when there is no answer; JsonError when a reply does not
// decode; PageLimit::Exceeded when a listing runs past its bounds (below);
// Cancelled when the cancel flag fires. Every request has a 60-second idle
// time-out.
//
// The operations copy the client into their coroutine, so a temporary
// GitHubAPI may go away while its operation runs.
class GitHubAPI {
public:
    using Variables = QMap<QString, QString>;

    struct Options {
        Clock* clock = &Clock::system(); // the two-second wait after a first 401
        CancelFlag cancel;               // aborts the request in flight
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
    };

    struct Viewer {
        QString login;
        QList<RepoSummary> repos;
    };

    // An issue of a listing, and whether it is open (an incremental
    // listing also brings the issues closed since).
    struct ListedIssue {
        GitHubIssue issue;
        bool open = true;
        bool operator==(const ListedIssue&) const = default;
    };

    // Bounds of the paged listings. viewer(): pages and repositories.
    static constexpr int MaxRepositoryPages = 100;
    static constexpr qsizetype MaxRepositories = 10000;
    // issues(): the pages after the first of each batch, and issues in all.
    static constexpr int MaxIssuePages = 2000;
    static constexpr qsizetype MaxIssues = 200000;
    // milestoneIssues(): pages and issues.
    static constexpr int MaxMilestoneIssuePages = 100;
    static constexpr qsizetype MaxMilestoneIssues = 10000;

    explicit GitHubAPI(QString token);
    GitHubAPI(QString token, Options options);

    QString token;

    // Sends a GraphQL document with its variables (all texts) and returns
    // the reply's "data" object. A first answer 401 is repeated once after
    // two seconds; only a second 401 fails with unauthorized. Data is
    // returned even when errors come with it; without data, the errors (or
    // the body) fail with graphQL.
    QCoro::Task<JsonObject> graphQL(QString query, Variables variables = {}) const;

    // The signed-in user's login and repositories (owned, collaborating or
    // through an organisation; not archived; most recently pushed first).
    QCoro::Task<Viewer> viewer() const;

    // The document of viewer().
    static const QString viewerQuery;

    // Reads -------------------------------------------------------------
    // The requests of one operation go one after the other; a failure of
    // any ends the operation and drops what earlier ones brought.

    // The open issues of `repositories` ("owner/name"), ten repositories to
    // a request, each paged by its own cursor. With `since`, the issues
    // updated since then, closed ones included (open false). A repository
    // GitHub does not resolve is left out.
    QCoro::Task<QList<ListedIssue>> issues(QStringList repositories, std::optional<QDateTime> since) const;
    // The first 50 open milestones of each repository, twenty repositories
    // to a request; repositories GitHub does not resolve are left out.
    QCoro::Task<QList<GitHubMilestone>> milestones(QStringList repositories) const;
    // Every issue of a milestone, open and closed (`closed` set), oldest
    // first; empty when the id names no milestone.
    QCoro::Task<QList<GitHubIssue>> milestoneIssues(QString id) const;
    // The issue's body with its first 100 comments.
    QCoro::Task<IssueDetailData> issueDetail(QString id) const;
    // The issue's body exactly as GitHub holds it.
    QCoro::Task<QString> issueBody(QString id) const;
    // The signed-in user's login.
    QCoro::Task<QString> viewerLogin() const;

    // An issue's newest comments, paged back (100 to a page) until they
    // reach back to `since` or there are no more, oldest first; and when
    // the issue was last reopened. What a close reads before it posts a
    // memo a second time.
    struct LatestComments {
        struct Comment {
            QString body;
            QDateTime createdAt;
            bool byViewer = false; // the signed-in user wrote it
        };
        QList<Comment> comments;
        std::optional<QDateTime> lastReopened;
    };
    static constexpr int MaxCommentPages = 20;
    QCoro::Task<LatestComments> latestComments(QString issueID, QDateTime since) const;

    // Edits -------------------------------------------------------------

    // Replaces the issue's body; returns GitHub's update time of the issue.
    QCoro::Task<QDateTime> updateIssueBody(QString id, QString body) const;
    // Closes the issue as completed, after posting `comment` unless it is
    // blank. A comment GitHub refuses stops the close.
    QCoro::Task<> close(QString issueID, QString comment) const;
    // The two steps of close(): posting a comment, and closing the issue
    // as completed. The close gives GitHub's update time of the closed
    // issue; none when its answer does not tell it.
    QCoro::Task<> addComment(QString issueID, QString comment) const;
    QCoro::Task<std::optional<QDateTime>> closeIssue(QString issueID) const;
    // One REST request: `path` below the API root, without a leading "/";
    // any 2xx is success and gives the answer's body, 401 fails with
    // unauthorized at once, anything else with http. Never repeated.
    QCoro::Task<QByteArray> rest(QByteArray method, QString path, QJsonObject json) const;

    // Date-times as GitHub reads them: "2025-03-01T08:15:00Z".
    static QString iso(const QDateTime& instant);

    // One node of a listing as GitHub sends it, in the repository
    // `nameWithOwner`: an issue (open when its state is "OPEN") and a
    // milestone. Throw JsonError when the node does not decode.
    static ListedIssue issueFromReply(const JsonObject& node, const QString& nameWithOwner);
    static GitHubMilestone milestoneFromReply(const JsonObject& node, const QString& nameWithOwner);

    // A GraphQL answer as read from its envelope.
    struct Reply {
        std::optional<JsonObject> data;
        std::optional<QStringList> errors; // GitHub's messages
        QByteArray raw;                    // the answer's body as it came
        QUrl server;                       // where it came from (after redirects)
        // The body as text, for the failures that carry it.
        QString body() const;
    };
    // The envelope of an answer other than 401: throws GitHubError::http
    // (or rateLimited) for a status other than 200, rateLimited for errors
    // that name the rate limit when no data came, JsonError when the
    // envelope does not decode.
    static Reply decodeReply(const HttpResponse& answer);
    // Throws GitHubError::rateLimited when `answer` is GitHub refusing a
    // client over its rate limit; `named` when a GraphQL error says so.
    static void throwIfRateLimited(const HttpResponse& answer, bool named);

    // Who answers: GitHub at its API host, as decoding failures name it.
    static AnswerOrigin origin();

private:

    // "Bearer " and the token; throws GitHubError::unauthorized for a token
    // that cannot go into a header.
    static QByteArray bearerHeader(const QString& token);
    // The options of every request: the idle time-out, and the service a
    // connection failure names.
    static HttpOptions httpOptions(std::chrono::milliseconds timeout);
    // One GraphQL request and its envelope. A mutation that makes
    // something carries what the user is told when it may have been made
    // without an answer (HttpOptions::unknownOutcome).
    static QCoro::Task<Reply> exchange(GitHubAPI api, QString query, Variables variables,
                                       QString unknownOutcome = {});
    static QCoro::Task<JsonObject> dataOf(GitHubAPI api, QString query, Variables variables);
    static QCoro::Task<Viewer> viewerOf(GitHubAPI api);
    static QCoro::Task<QList<ListedIssue>> issuesOf(GitHubAPI api, QStringList repositories,
                                                   std::optional<QDateTime> since);
    static QCoro::Task<QList<GitHubMilestone>> milestonesOf(GitHubAPI api, QStringList repositories);
    static QCoro::Task<QList<GitHubIssue>> milestoneIssuesOf(GitHubAPI api, QString id);
    static QCoro::Task<IssueDetailData> issueDetailOf(GitHubAPI api, QString id);
    static QCoro::Task<QString> issueBodyOf(GitHubAPI api, QString id);
    static QCoro::Task<QDateTime> updateIssueBodyWith(GitHubAPI api, QString id, QString body);
    static QCoro::Task<> closeWith(GitHubAPI api, QString issueID, QString comment);
    static QCoro::Task<> addCommentWith(GitHubAPI api, QString issueID, QString comment);
    static QCoro::Task<std::optional<QDateTime>> closeIssueWith(GitHubAPI api, QString issueID);
    static QCoro::Task<QByteArray> restWith(GitHubAPI api, QByteArray method, QString path, QJsonObject json);
    static QCoro::Task<QString> viewerLoginOf(GitHubAPI api);
    static QCoro::Task<LatestComments> latestCommentsOf(GitHubAPI api, QString issueID, QDateTime since);
    // A mutation's result field must be there: null (with GitHub's errors)
    // means GitHub refused it.
    static void requireResult(const Reply& reply, QLatin1StringView field);

    Options m_options;
};

} // namespace tessaly
