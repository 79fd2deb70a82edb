#pragma once

#include "fakes/FakeHttpServer.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly::test {

// Zoom's OAuth endpoints for a public client with PKCE: the consent page
// ("/oauth/authorize", which decides at once, without a person) and the
// token endpoint ("/oauth/token"). Refresh tokens rotate as at Zoom: each
// refresh hands out a new one and the one sent stops working. Access tokens
// are kept so the meetings fake can check Bearer tokens.
class FakeZoomOAuth {
public:
    enum class Consent { Approve, Deny };

    static constexpr auto DefaultClientID = "fakeZoomPublicClient1";

    // The one OAuth client Zoom knows.
    void setClientID(const QString& id) { m_clientID = id; }
    QString clientID() const { return m_clientID; }
    // Accept every client id (the demo, whatever Tessaly was configured with).
    void setAcceptAnyClient(bool any) { m_anyClient = any; }

    // What the consent page answers: a code, or error=access_denied.
    void setConsent(Consent consent) { m_consent = consent; }
    // "expires_in" of new access tokens (Zoom: 3599).
    void setAccessTokenLifetime(int seconds) { m_lifetime = seconds; }

    // Tokens for tests that start signed in.
    QString issueRefreshToken();
    QString issueAccessToken();
    // Every access token issued so far counts as expired from now on.
    void expireAccessTokens();

    bool isAccessTokenValid(const QString& token) const;
    // The refresh tokens that still work.
    QStringList refreshTokens() const { return m_refreshTokens; }
    // How many refreshes succeeded.
    int refreshes() const { return m_refreshes; }

    FakeResponse authorize(const FakeRequest& request);
    FakeResponse token(const FakeRequest& request);
    // Zoom's token-endpoint error body: {"reason": …, "error": …}.
    static FakeResponse tokenError(int status, const QString& error, const QString& reason);

private:
    struct Grant {
        QString clientID;
        QString redirectUri;
        QString challenge;
    };

    bool clientMatches(const QString& id) const;
    QString newAccessToken();
    FakeResponse tokenReply(const QString& accessToken, const QString& refreshToken);

    QString m_clientID = QString::fromLatin1(DefaultClientID);
    bool m_anyClient = false;
    Consent m_consent = Consent::Approve;
    int m_lifetime = 3599;
    int m_refreshes = 0;
    QHash<QString, Grant> m_codes;
    QStringList m_refreshTokens;
    QHash<QString, QDateTime> m_accessTokens;
};

} // namespace tessaly::test
