// The write operations of GitHubAPI: an issue's body, closing an issue with
// a comment, and the REST request of the milestone update.
#include "github/GitHubAPI.h"

#include "core/AnswerDecoder.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/IsoDate.h"
#include "github/GitHubError.h"
#include "github/GitHubText.h"

#include <QJsonDocument>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tessaly {

QCoro::Task<QDateTime> GitHubAPI::updateIssueBody(QString id, QString body) const
{
    return answer::naming(origin(), updateIssueBodyWith(*this, std::move(id), std::move(body)));
}

QCoro::Task<> GitHubAPI::close(QString issueID, QString comment) const
{
    return closeWith(*this, std::move(issueID), std::move(comment));
}

QCoro::Task<> GitHubAPI::addComment(QString issueID, QString comment) const
{
    return addCommentWith(*this, std::move(issueID), std::move(comment));
}

QCoro::Task<std::optional<QDateTime>> GitHubAPI::closeIssue(QString issueID) const
{
    return answer::naming(origin(), closeIssueWith(*this, std::move(issueID)));
}

QCoro::Task<QByteArray> GitHubAPI::rest(QByteArray method, QString path, QJsonObject json) const
{
    return restWith(*this, std::move(method), std::move(path), std::move(json));
}

void GitHubAPI::requireResult(const Reply& reply, QLatin1StringView field)
{
    if (reply.data && reply.data->optObject(field))
        return;
    if (reply.errors)
        throw GitHubError::graphQL(reply.errors->join(u'\n'), reply.server);
    throw GitHubError::graphQL(reply.body(), reply.server);
}

QCoro::Task<QDateTime> GitHubAPI::updateIssueBodyWith(GitHubAPI api, QString id, QString body)
{
    const Variables variables{{u"id"_s, id}, {u"body"_s, body}};
    const JsonObject data = co_await api.graphQL(
        u"mutation($id: ID!, $body: String!) { updateIssue(input: {id: $id, body: $body}) { issue { updatedAt } } }"_s,
        variables);
    co_return IsoDate::read(data.object("updateIssue"_L1).object("issue"_L1), "updatedAt"_L1);
}

QCoro::Task<> GitHubAPI::closeWith(GitHubAPI api, QString issueID, QString comment)
{
    // A refused comment leaves the issue open.
    if (!comment.trimmed().isEmpty())
        co_await addCommentWith(api, issueID, comment);
    co_await closeIssueWith(api, issueID);
}

// GitHub answers a refused mutation with its field null beside the errors;
// that is a failure.
QCoro::Task<> GitHubAPI::addCommentWith(GitHubAPI api, QString issueID, QString comment)
{
    const Variables variables{{u"id"_s, issueID}, {u"body"_s, comment}};
    // Sent once: a second one would post the comment twice.
    const Reply reply = co_await exchange(
        api,
        u"mutation($id: ID!, $body: String!) { addComment(input: {subjectId: $id, body: $body}) { clientMutationId } }"_s,
        variables,
        u"メモがコメントとして付いたかもしれません。もう一度閉じると、メモが付いているかを GitHub で確かめてから"
        "閉じます（同じメモを二度は付けません）。"_s);
    requireResult(reply, "addComment"_L1);
}

QCoro::Task<std::optional<QDateTime>> GitHubAPI::closeIssueWith(GitHubAPI api, QString issueID)
{
    const Variables variables{{u"id"_s, issueID}};
    const Reply reply = co_await exchange(
        api, u"mutation($id: ID!) { closeIssue(input: {issueId: $id, stateReason: COMPLETED}) { issue { updatedAt } } }"_s,
        variables);
    requireResult(reply, "closeIssue"_L1);
    // When the issue was closed on GitHub: a list read before it shows the
    // issue open, one read after a reopening shows it open and newer.
    const auto issue = reply.data->object("closeIssue"_L1).optObject("issue"_L1);
    co_return issue ? IsoDate::readOptional(*issue, "updatedAt"_L1) : std::nullopt;
}

QCoro::Task<QByteArray> GitHubAPI::restWith(GitHubAPI api, QByteArray method, QString path, QJsonObject json)
{
    const QUrl base = endpoints::githubApi();
    // The path is appended to the API root's path, so it cannot lead to
    // another host; what makes no URL at all fails here.
    const QUrl url = endpoints::join(base, path);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port())
        throw std::invalid_argument("not a path of GitHub's REST interface");
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", bearerHeader(api.token));
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    const HttpResponse response = co_await httpSend(request, method, QJsonDocument(json).toJson(QJsonDocument::Compact),
                                                    api.m_options.cancel, httpOptions(api.m_options.timeout));
    if (response.status == 401)
        throw GitHubError::unauthorized(GitHubText::fromUtf8(response.body));
    if (!response.ok()) {
        throwIfRateLimited(response, false);
        throw GitHubError::http(response.status, GitHubText::fromUtf8(response.body), response.url);
    }
    co_return response.body;
}

} // namespace tessaly
