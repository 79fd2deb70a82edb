/*
 * Posts GraphQL requests to GitHub, turns the answers into data or typed errors, and builds the
 * paged repository listing on top of that. A public method starts a static coroutine that owns a
 * copy of the client; viewerOf goes back through graphQL for each page, and dataOf relies on
 * exchange to send and on decodeReply to sort the answer. The methods leave the client unchanged,
 * but its copies point to the same clock, which has to outlive their work.
 */
#include "github/GitHubAPI.h"

#include "core/AnswerDecoder.h"
#include "core/BearerToken.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/PageLimit.h"
#include "github/GitHubError.h"
#include "github/GitHubText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tessaly {

HttpOptions GitHubAPI::httpOptions(std::chrono::milliseconds timeout)
{
    HttpOptions options;
    options.timeout = timeout;
    options.service = u"GitHub"_s;
    return options;
}

// $cursor is nullable: the first request leaves it out and so starts at the beginning of the list.
// The page size of 100 times MaxRepositoryPages gives 10000, the same figure as MaxRepositories.
const QString GitHubAPI::viewerQuery = u"query($cursor: String) { viewer { login\n"
    "  repositories(first: 100, after: $cursor, isArchived: false,\n"
    "               affiliations: [OWNER, COLLABORATOR, ORGANIZATION_MEMBER],\n"
    "               ownerAffiliations: [OWNER, COLLABORATOR, ORGANIZATION_MEMBER],\n"
    "               orderBy: {field: PUSHED_AT, direction: DESC}) {\n"
    "    pageInfo { hasNextPage endCursor }\n"
    "    nodes { nameWithOwner url pushedAt issues(states: OPEN) { totalCount } milestones(states: OPEN) { totalCount } }\n"
    "  } } }"_s;

GitHubAPI::GitHubAPI(QString token)
    : GitHubAPI(std::move(token), Options())
{
}

GitHubAPI::GitHubAPI(QString token, Options options)
    : token(std::move(token))
    , m_options(std::move(options))
{
}

QByteArray GitHubAPI::bearerHeader(const QString& token)
{
    // A token with a blank, a control character or a line break would end
    // the header and write others: it is no token GitHub issued, so the
    // user has to sign in again.
    if (!isUsableBearerToken(token))
        throw GitHubError::unauthorized({});
    return "Bearer " + token.toUtf8();
}

AnswerOrigin GitHubAPI::origin()
{
    return {u"GitHub"_s, endpoints::githubApi()};
}

QCoro::Task<JsonObject> GitHubAPI::graphQL(QString query, Variables variables) const
{
    return answer::naming(origin(), dataOf(*this, std::move(query), std::move(variables)));
}

QCoro::Task<GitHubAPI::Viewer> GitHubAPI::viewer() const
{
    return answer::naming(origin(), viewerOf(*this));
}

// The parameters are taken by value because the coroutine is suspended while the network works;
// references to a caller's temporaries could dangle by then.
QCoro::Task<GitHubAPI::Reply> GitHubAPI::exchange(GitHubAPI api, QString query, Variables variables,
                                                  QString unknownOutcome)
{
    QJsonObject vars;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        vars.insert(it.key(), it.value());
    const QByteArray body = QJsonDocument(QJsonObject{{"query"_L1, query}, {"variables"_L1, vars}})
                                .toJson(QJsonDocument::Compact);

    QNetworkRequest request(endpoints::join(endpoints::githubApi(), u"graphql"_s));
    request.setRawHeader("Authorization", bearerHeader(api.token));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    HttpOptions http = httpOptions(api.m_options.timeout);
    http.unknownOutcome = unknownOutcome;

    HttpResponse answer = co_await httpSend(request, "POST"_ba, body, api.m_options.cancel, http);
    // The repeat reuses the same request and body, mutations included, since a 401 means the
    // request was refused. Other statuses go straight to decodeReply, which therefore has no case
    // for 401.
    if (answer.status == 401) {
        // A token GitHub has just issued is sometimes refused for a moment.
        co_await api.m_options.clock->sleep(std::chrono::seconds(2), api.m_options.cancel);
        answer = co_await httpSend(request, "POST"_ba, body, api.m_options.cancel, http);
        if (answer.status == 401)
            throw GitHubError::unauthorized(GitHubText::fromUtf8(answer.body));
    }
    // The lambda ignores the bytes it is handed and keeps the whole answer by value, because
    // decodeReply also needs the status, the headers and the URL.
    const auto decode = [answer](const QByteArray&) { return decodeReply(answer); };
    Reply reply = co_await answer::decode(answer, decode);
    // A cancel that fires during decoding still ends the operation here instead of delivering a
    // reply nobody waits for.
    api.m_options.cancel.check();
    co_return reply;
}

GitHubAPI::Reply GitHubAPI::decodeReply(const HttpResponse& answer)
{
    if (answer.status != 200) {
        // This has to come before the general failure, or a 403 caused by the rate limit would be
        // reported as an ordinary HTTP error. It returns normally when the answer shows no limit.
        throwIfRateLimited(answer, false);
        throw GitHubError::http(answer.status, GitHubText::fromUtf8(answer.body), answer.url);
    }

    const JsonObject envelope = JsonObject::parse(answer.body);
    Reply reply;
    reply.data = envelope.optObject("data"_L1);
    if (const auto errors = envelope.optObjects("errors"_L1)) {
        QStringList messages;
        bool limited = false;
        for (const JsonObject& error : *errors) {
            messages.append(error.string("message"_L1));
            // GitHub's documents spell it both ways.
            const QString type = error.optString("type"_L1).value_or(QString());
            limited = limited || type == "RATE_LIMITED"_L1 || type == "RATE_LIMIT"_L1;
        }
        // With `named` true the call always throws, so the line below is reached only for other
        // errors or when data came along. Partial data is thus kept even beside a rate-limit
        // error.
        if (limited && !reply.data)
            throwIfRateLimited(answer, true);
        reply.errors = messages;
    }
    // Made text only for a failure that shows it: a large answer is not
    // copied for nothing.
    reply.raw = answer.body;
    reply.server = answer.url;
    return reply;
}

QString GitHubAPI::Reply::body() const
{
    return GitHubText::fromUtf8(raw);
}

void GitHubAPI::throwIfRateLimited(const HttpResponse& answer, bool named)
{
    const QString body = GitHubText::fromUtf8(answer.body);
    if (!named && answer.status != 403 && answer.status != 429)
        return;
    // Only whole seconds from 0 to 86400 count as a wait. "60" is taken, while "86401", a negative
    // number or the date form of the header leaves hasWait false.
    bool waitOk = false;
    const int wait = answer.header("retry-after").trimmed().toInt(&waitOk);
    const bool hasWait = waitOk && wait >= 0 && wait <= 24 * 3600;
    const bool exhausted = answer.header("x-ratelimit-remaining").trimmed() == "0";
    // A 403 is also what a token without access gets: only GitHub's signs of
    // a limit make it one.
    if (!named && answer.status == 403 && !hasWait && !exhausted
        && !body.contains(u"rate limit"_s, Qt::CaseInsensitive))
        return;
    std::optional<QDateTime> resetAt;
    bool resetOk = false;
    const qint64 reset = answer.header("x-ratelimit-reset").trimmed().toLongLong(&resetOk);
    // Epoch seconds, within this century: anything else is no time.
    if (resetOk && reset > 946684800 && reset < 4102444800)
        resetAt = QDateTime::fromSecsSinceEpoch(reset, Qt::UTC);
    // The reset time is passed on only when the quota is used up or GitHub named the limit. A 403
    // with retry-after 60 and 12 requests remaining reports the 60 seconds and drops the reset
    // time, which belongs to a quota that is not exhausted. A 429 without usable headers still
    // throws, with neither value.
    throw GitHubError::rateLimited(answer.status, body, hasWait ? std::optional(wait) : std::nullopt,
                                   (exhausted || named) ? resetAt : std::nullopt, answer.url);
}

QCoro::Task<JsonObject> GitHubAPI::dataOf(GitHubAPI api, QString query, Variables variables)
{
    Reply reply = co_await exchange(api, std::move(query), std::move(variables));
    // Data wins over errors, so a caller of graphQL never learns of errors that came with it. Code
    // that must notice a refused mutation has to call exchange and look at the Reply itself.
    if (reply.data)
        co_return *reply.data;
    if (reply.errors)
        throw GitHubError::graphQL(reply.errors->join(u'\n'), reply.server);
    throw GitHubError::graphQL(reply.body(), reply.server);
}

QCoro::Task<GitHubAPI::Viewer> GitHubAPI::viewerOf(GitHubAPI api)
{
    Viewer result;
    std::optional<QString> cursor;
    QSet<QString> seen;
    // Counts pages and repositories over the whole walk, so the object must live outside the loop.
    PageLimit limit(MaxRepositoryPages, MaxRepositories, origin());
    for (;;) {
        Variables variables;
        if (cursor)
            variables.insert(u"cursor"_s, *cursor);
        const JsonObject data = co_await api.graphQL(viewerQuery, variables);
        const JsonObject viewer = data.object("viewer"_L1);
        const JsonObject repositories = viewer.object("repositories"_L1);
        const JsonObject pageInfo = repositories.object("pageInfo"_L1);
        const bool hasNextPage = pageInfo.boolean("hasNextPage"_L1);
        const std::optional<QString> endCursor = pageInfo.optString("endCursor"_L1);
        result.login = viewer.string("login"_L1);
        for (const JsonObject& node : repositories.presentObjects("nodes"_L1))
            result.repos.append(RepoSummary::fromReply(node));
        // Takes the running total, not the size of this page: after two full pages it is given
        // 200.
        limit.items(result.repos.size());
        // A cursor seen before would page through the same repositories forever.
        if (!hasNextPage || !endCursor || seen.contains(*endCursor))
            break;
        // Remembering every cursor also catches longer cycles: after A and B, another A ends the
        // walk. The repositories of that last page stay in the result, as they were appended
        // before the test, and no error is raised.
        seen.insert(*endCursor);
        cursor = endCursor;
        limit.nextPage();
    }
    co_return result;
}

} // namespace tessaly
