#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "core/Json.h"
#include "github/RepoSummary.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace tessaly {

// The stateless GitHub client: GraphQL and one REST call, with the user's
// OAuth token as bearer. The store makes a fresh one from the keyring for
// each piece of work.
//
// Failures: GitHubError for statuses and GraphQL errors; NetworkError when
// there is no answer; JsonError when a reply does not decode; Cancelled when
// the cancel flag fires. Every request has a 60-second idle time-out.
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

    // The document of viewer(); the fake GitHub of the tests reads it too.
    static const QString viewerQuery;

private:
    struct Reply {
        std::optional<JsonObject> data;
        std::optional<QStringList> errors; // GitHub's messages
        QString body;
    };

    static QCoro::Task<Reply> exchange(GitHubAPI api, QString query, Variables variables);
    static QCoro::Task<JsonObject> dataOf(GitHubAPI api, QString query, Variables variables);
    static QCoro::Task<Viewer> viewerOf(GitHubAPI api);

    Options m_options;
};

} // namespace tessaly
