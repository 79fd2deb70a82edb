#pragma once

#include "core/ServiceError.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// Every failure of the GitHub side that is not a transport or decoding
// failure. The carried text (a reply body or GitHub's messages) never
// appears in message(); it is the problem's detail.
class GitHubError final : public ServiceError {
public:
    enum class Kind {
        Unauthorized,     // text: the reply body
        Http,             // status and text: the reply body
        GraphQL,          // text: GitHub's messages, one a line, or the body
        NotConfigured,
        Expired,
        Denied,
        NotSignedIn,
        ChangedElsewhere,
        TokenNotStored,   // the keyring refused the token after sign-in
        RateLimited,      // status and text: the reply body; when to ask again, if GitHub said
    };

    static GitHubError unauthorized(QString body) { return {Kind::Unauthorized, 401, std::move(body)}; }
    // `server`: where the answer came from, which the message names.
    static GitHubError http(int status, QString body, QUrl server = {})
    {
        GitHubError error(Kind::Http, status, std::move(body));
        error.m_server = std::move(server);
        error.setWhat(error.message());
        return error;
    }
    // `server`: where the answer came from, which the message names.
    static GitHubError graphQL(QString text, QUrl server = {})
    {
        GitHubError error(Kind::GraphQL, 0, std::move(text));
        error.m_server = std::move(server);
        error.setWhat(error.message());
        return error;
    }
    static GitHubError notConfigured() { return {Kind::NotConfigured, 0, {}}; }
    static GitHubError expired() { return {Kind::Expired, 0, {}}; }
    static GitHubError denied() { return {Kind::Denied, 0, {}}; }
    static GitHubError notSignedIn() { return {Kind::NotSignedIn, 0, {}}; }
    static GitHubError changedElsewhere() { return {Kind::ChangedElsewhere, 0, {}}; }
    static GitHubError tokenNotStored() { return {Kind::TokenNotStored, 0, {}}; }
    // GitHub refused the request for its rate limit: ask again `retryAfter`
    // seconds later, or after `resetAt`, or (neither known) a little later.
    static GitHubError rateLimited(int status, QString body, std::optional<int> retryAfter,
                                   std::optional<QDateTime> resetAt, QUrl server = {});

    Kind kind() const { return m_kind; }
    // The HTTP status of Http (401 for Unauthorized, 0 otherwise).
    int status() const { return m_status; }
    // The carried text: the reply body or GitHub's messages.
    QString text() const { return m_text; }
    // RateLimited: the seconds GitHub asked to wait, or when its window resets.
    std::optional<int> retryAfter() const { return m_retryAfter; }
    std::optional<QDateTime> resetAt() const { return m_resetAt; }
    // Http, GraphQL, RateLimited: the server that answered; empty when not
    // known.
    // (Not compared by ==.)
    QUrl server() const { return m_server; }

    QString message() const override;
    // "401 " + body for Unauthorized, the body for Http and RateLimited, the
    // messages for GraphQL; none for the other kinds.
    std::optional<QString> detail() const override;

    bool operator==(const GitHubError& other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_text == other.m_text
            && m_retryAfter == other.m_retryAfter && m_resetAt == other.m_resetAt;
    }

private:
    GitHubError(Kind kind, int status, QString text);

    Kind m_kind;
    int m_status;
    QString m_text;
    std::optional<int> m_retryAfter;
    std::optional<QDateTime> m_resetAt;
    QUrl m_server;
};

} // namespace tessaly
