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
// Failures: GitHubError (http, expired, denied, tokenNotStored), NetworkError,
// JsonError for answers that do not decode, Cancelled when `cancel` fires.
class GitHubAuth {
public:
    // Used when Info.json has no text under "TessalyGitHubClientID".
    static const QString defaultClientID;
    static const QString tokenAccount; // "github-token"

    // The client ID from Info.json, or the built-in one when the key is
    // missing or not text. None when the configured ID is empty: GitHub is
    // then switched off.
    static std::optional<GitHubAuth> create(Clock& clock = Clock::system());

    QString clientID() const { return m_clientID; }

    QCoro::Task<GitHubDeviceCode> requestCode(CancelFlag cancel = {}) const;
    // Returns once the token is in the keyring.
    QCoro::Task<> waitForToken(GitHubDeviceCode code, CancelFlag cancel = {}) const;

private:
    struct Answer {
        QByteArray body;
        int status = 0;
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
