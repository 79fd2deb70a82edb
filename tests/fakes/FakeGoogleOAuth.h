#pragma once

#include "fakes/FakeHttpServer.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace tessaly::test {

// Google's OAuth 2.0 endpoints: the consent page (which decides at once,
// without a person), the token endpoint with PKCE checks, and revocation.
// Tokens are kept so the Calendar fake can check Bearer tokens.
class FakeGoogleOAuth {
public:
    enum class Consent { Approve, Deny };

    static constexpr auto DefaultClientID = "fake-client.apps.googleusercontent.com";
    static constexpr auto DefaultClientSecret = "fake-client-secret";

    FakeGoogleOAuth();

    // The one OAuth client Google knows.
    void setClient(const QString& id, const QString& secret);
    QString clientID() const { return m_clientID; }
    QString clientSecret() const { return m_clientSecret; }
    // Accept every client id and secret (the demo, whatever the
    // application was configured with).
    void setAcceptAnyClient(bool any) { m_anyClient = any; }

    // What the consent page answers: a code, or error=access_denied.
    void setConsent(Consent consent) { m_consent = consent; }
    // "expires_in" of new access tokens (Google: 3599).
    void setAccessTokenLifetime(int seconds) { m_lifetime = seconds; }
    // Whether the code exchange returns a refresh token.
    void setIssueRefreshTokens(bool issue) { m_issueRefreshTokens = issue; }

    // Tokens for tests that start signed in.
    QString issueRefreshToken();
    QString issueAccessToken();
    // Accepts `token` as one issued before (a benchmark's, whose
    // application keeps it in its own keyring).
    void acceptRefreshToken(const QString& token) { m_refreshTokens.append(token); }
    // Every access token issued so far counts as expired from now on.
    void expireAccessTokens();
    // Forget a refresh token and the access tokens issued from it.
    void revokeRefreshToken(const QString& token);

    bool isAccessTokenValid(const QString& token) const;
    QStringList refreshTokens() const { return m_refreshTokens; }
    QStringList revokedTokens() const { return m_revoked; }

    FakeResponse authorize(const FakeRequest& request);
    FakeResponse token(const FakeRequest& request);
    FakeResponse revoke(const FakeRequest& request);
    // Google's token-endpoint error body.
    static FakeResponse tokenError(int status, const QString& error, const QString& description);

private:
    struct Grant {
        QString clientID;
        QString redirectUri;
        QString challenge;
        QString scope;
    };
    struct AccessToken {
        QDateTime expiry;
        QString refreshToken; // the grant it came from; empty for seeded ones
    };

    bool clientMatches(const QString& id, const std::optional<QString>& secret) const;
    QString newAccessToken(const QString& refreshToken);
    FakeResponse tokenReply(const QString& accessToken, const QString& refreshToken, const QString& scope);

    QString m_clientID = QString::fromLatin1(DefaultClientID);
    QString m_clientSecret = QString::fromLatin1(DefaultClientSecret);
    bool m_anyClient = false;
    Consent m_consent = Consent::Approve;
    int m_lifetime = 3599;
    bool m_issueRefreshTokens = true;
    QHash<QString, Grant> m_codes;
    QStringList m_refreshTokens;
    QHash<QString, QString> m_refreshScopes;
    QHash<QString, AccessToken> m_accessTokens;
    QStringList m_revoked;
};

} // namespace tessaly::test
