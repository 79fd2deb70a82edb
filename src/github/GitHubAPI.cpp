#include "github/GitHubAPI.h"

#include "core/Endpoints.h"
#include "core/Http.h"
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

QCoro::Task<JsonObject> GitHubAPI::graphQL(QString query, Variables variables) const
{
    return dataOf(*this, std::move(query), std::move(variables));
}

QCoro::Task<GitHubAPI::Viewer> GitHubAPI::viewer() const
{
    return viewerOf(*this);
}

QCoro::Task<GitHubAPI::Reply> GitHubAPI::exchange(GitHubAPI api, QString query, Variables variables)
{
    QJsonObject vars;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        vars.insert(it.key(), it.value());
    const QByteArray body = QJsonDocument(QJsonObject{{"query"_L1, query}, {"variables"_L1, vars}})
                                .toJson(QJsonDocument::Compact);

    QNetworkRequest request(endpoints::join(endpoints::githubApi(), u"graphql"_s));
    request.setRawHeader("Authorization", "Bearer " + api.token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    const HttpOptions http = httpOptions(api.m_options.timeout);

    HttpResponse answer = co_await httpSend(request, "POST"_ba, body, api.m_options.cancel, http);
    if (answer.status == 401) {
        // A token GitHub has just issued is sometimes refused for a moment.
        co_await api.m_options.clock->sleep(std::chrono::seconds(2), api.m_options.cancel);
        answer = co_await httpSend(request, "POST"_ba, body, api.m_options.cancel, http);
        if (answer.status == 401)
            throw GitHubError::unauthorized(GitHubText::fromUtf8(answer.body));
    }
    if (answer.status != 200)
        throw GitHubError::http(answer.status, GitHubText::fromUtf8(answer.body));

    const JsonObject envelope = JsonObject::parse(answer.body);
    Reply reply;
    reply.data = envelope.optObject("data"_L1);
    if (const auto errors = envelope.optObjects("errors"_L1)) {
        QStringList messages;
        for (const JsonObject& error : *errors)
            messages.append(error.string("message"_L1));
        reply.errors = messages;
    }
    reply.body = GitHubText::fromUtf8(answer.body);
    co_return reply;
}

QCoro::Task<JsonObject> GitHubAPI::dataOf(GitHubAPI api, QString query, Variables variables)
{
    Reply reply = co_await exchange(api, std::move(query), std::move(variables));
    if (reply.data)
        co_return *reply.data;
    if (reply.errors)
        throw GitHubError::graphQL(reply.errors->join(u'\n'));
    throw GitHubError::graphQL(reply.body);
}

QCoro::Task<GitHubAPI::Viewer> GitHubAPI::viewerOf(GitHubAPI api)
{
    Viewer result;
    std::optional<QString> cursor;
    QSet<QString> seen;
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
        for (const JsonObject& node : repositories.objects("nodes"_L1))
            result.repos.append(RepoSummary::fromReply(node));
        // A cursor seen before would page through the same repositories forever.
        if (!hasNextPage || !endCursor || seen.contains(*endCursor))
            break;
        seen.insert(*endCursor);
        cursor = endCursor;
    }
    co_return result;
}

} // namespace tessaly
