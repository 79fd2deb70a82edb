#pragma once

#include "core/Cancel.h"
#include "google/GoogleClientConfig.h"
#include "google/LoopbackReceiver.h"
#include "platform/SignInPage.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

class Clock;

// Google sign-in through the system browser (OAuth 2.0 authorization code
// with PKCE and a loopback redirect), and the access tokens of the Calendar
// API client.
//
// The refresh token lives only in the keyring under "google-refresh-token";
// the access token is kept in memory and counts as stale 60 seconds before
// Google's lifetime for it ends. Everything runs on the GUI thread and waits
// without blocking it; each HTTP request has a 60-second time-out.
class GoogleAuth : public QObject {
    Q_OBJECT
public:
    static constexpr auto RefreshTokenKey = "google-refresh-token";

    explicit GoogleAuth(GoogleClientConfig config, QObject* parent = nullptr);
    // With the clock that stamps the access token's expiry (tests).
    GoogleAuth(GoogleClientConfig config, Clock& clock, QObject* parent = nullptr);
    ~GoogleAuth() override;

    const GoogleClientConfig& config() const { return m_config; }
    std::optional<QString> accessToken() const { return m_accessToken; }
    // When the access token stops being used; far in the past when there
    // is none.
    QDateTime expiry() const { return m_expiry; }
    // The receiver of a sign-in waiting for the browser; null otherwise.
    // cancel() on it gives up the wait.
    LoopbackReceiver* receiver() const { return m_receiver; }
    // Google's consent page while a sign-in waits for the browser, and
    // whether the browser could not be given it: the user can always open it
    // by hand, and the receiver waits for that browser all the same. Empty
    // otherwise.
    std::optional<SignInPage> signInPage() const { return m_signInPage; }

    // Opens Google's consent page in the browser, waits for the redirect,
    // exchanges the code and stores the refresh token. A second call while
    // one is running cancels the first (it ends with Cancelled).
    // Throws GoogleError, LoopbackError, NetworkError, JsonError, Cancelled.
    QCoro::Task<> signIn();

    // A fresh access token, refreshed when stale or when `forceRefresh` is
    // set. A refresh rejected with 400 or 401 forgets the stored refresh
    // token and throws GoogleError::notSignedIn.
    QCoro::Task<QString> validAccessToken(bool forceRefresh, CancelFlag cancel = {});

    // Forgets the tokens at once and revokes the refresh token in the
    // background (its outcome is not awaited).
    void signOut();

    // `bytes` random bytes from the system's secure source in Base64URL
    // without "=" (32 bytes give 43 characters, 16 give 22).
    static QString randomString(int bytes);
    // The RFC 7636 S256 challenge of a PKCE verifier.
    static QString challenge(const QString& verifier);
    // An application/x-www-form-urlencoded body: keys as they are, values
    // percent-encoded except letters, digits and "-._~".
    static QByteArray form(const QList<QPair<QString, QString>>& entries);

Q_SIGNALS:
    void signInPageChanged();

public:
    // A token endpoint's answer 200.
    struct TokenResponse {
        QString accessToken;
        qint64 expiresIn = 0;
        std::optional<QString> refreshToken;
    };
    // Throws JsonError when the body does not decode or the access token
    // could not go into a header as it is.
    static TokenResponse decodeTokenResponse(const QByteArray& body);

private:
    using Form = QList<QPair<QString, QString>>;

    static QCoro::Task<TokenResponse> tokenRequest(GoogleClientConfig config, Form form, CancelFlag cancel);
    static QCoro::Task<> revoke(QString token);
    void remember(const TokenResponse& reply);
    void setSignInPage(std::optional<SignInPage> page);

    GoogleClientConfig m_config;
    Clock& m_clock;
    std::optional<QString> m_accessToken;
    QDateTime m_expiry;
    QPointer<LoopbackReceiver> m_receiver;
    std::optional<SignInPage> m_signInPage;
    CancelFlag m_signIn;
    quint64 m_signOuts = 0;
};

} // namespace tessaly
