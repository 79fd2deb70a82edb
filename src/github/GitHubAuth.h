#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "github/GitHubDeviceCode.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// Sign-in to GitHub by the OAuth device flow: requestCode() gets a user
// code for the user to type on GitHub's verification page (showing the code
// and opening the page is the caller's), and waitForToken() polls until the
// user has done so, then keeps the access token in the keyring under
// "github-token". There is no refresh token and no client secret.
//
// GitHub's interval is a minimum: a poll never goes out before it has passed
// since the last answer (or the code's arrival), measured on the clock, even
// when a sleep ends early.
//
// Failures: GitHubError (http, expired, denied, tokenNotStored), NetworkError,
// JsonError for answers that do not decode or a token that is no usable
// bearer token, Cancelled when `cancel` fires.
class GitHubAuth {
public:
    static const QString tokenAccount; // "github-token"

    // The client ID of the OAuth application registered for this build,
    // from Info.json ("TessalyGitHubClientID", set by
    // -DTESSALY_GITHUB_CLIENT_ID). None when it is missing, not text or
    // empty: GitHub is then not configured. There is no built-in ID.
    static std::optional<GitHubAuth> create(Clock& clock = Clock::system());

    QString clientID() const { return m_clientID; }

    QCoro::Task<GitHubDeviceCode> requestCode(CancelFlag cancel = {}) const;
    // Returns once the token is in the keyring.
    QCoro::Task<> waitForToken(GitHubDeviceCode code, CancelFlag cancel = {}) const;

    // What one answer of the token endpoint means while waiting: the token
    // (a usable bearer token), or another poll `wait` seconds after this
    // answer. `wait` is the wait so far, `expired` whether the code's
    // lifetime is over. Throws GitHubError (http, expired, denied) and
    // JsonError (also for an answer of 200 that is neither a token nor an
    // error of the device flow). `server` is the server that answered.
    struct Poll {
        std::optional<QString> token;
        qint64 wait = 0;
    };
    static Poll readPoll(int status, const QByteArray& body, qint64 wait, bool expired, const QUrl& server);

private:
    struct Answer {
        QByteArray body;
        int status = 0;
        QUrl url; // the server that answered
    };
    using Form = QList<QPair<QString, QString>>;

    GitHubAuth(QString clientID, Clock& clock) : m_clientID(std::move(clientID)), m_clock(&clock) {}

    static QCoro::Task<Answer> post(QUrl address, Form form, CancelFlag cancel);
    static QCoro::Task<GitHubDeviceCode> requestCodeWith(GitHubAuth auth, CancelFlag cancel);
    static QCoro::Task<> waitForTokenWith(GitHubAuth auth, GitHubDeviceCode code, CancelFlag cancel);

    QString m_clientID;
    Clock* m_clock;
};

} // namespace tessaly
