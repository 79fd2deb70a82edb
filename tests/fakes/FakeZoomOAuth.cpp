/*
 * Plays both halves of an OAuth code flow with PKCE against state held in memory. authorize()
 * checks the request, stores a Grant under a fresh code and redirects back; token() takes that
 * Grant out again, compares it with what the client now sends and issues an access and a refresh
 * token. Later refreshes trade one refresh token for a new pair. Access tokens are kept with their
 * expiry, which isAccessTokenValid() compares with the clock.
 */
#include "fakes/FakeZoomOAuth.h"

#include "fakes/FakeOAuthCodes.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

// The redirect URL the Zoom app lists: the loopback address, any port,
// the path "/callback", nothing else.
bool isAllowedRedirect(const QString& uri)
{
    // port() is -1 when the URL names no port, so the test for a positive port refuses such a URL.
    const QUrl url(uri, QUrl::StrictMode);
    return url.isValid() && url.scheme() == "http"_L1 && url.host() == "127.0.0.1"_L1 && url.port() > 0
        && url.path() == "/callback"_L1 && !url.hasQuery() && !url.hasFragment();
}

} // namespace

QString FakeZoomOAuth::issueRefreshToken()
{
    // The letter after the dot tells the kinds apart in a log: "r" for refresh tokens, "a" for
    // access tokens.
    const QString token = u"eyJzdiI6IjAwMDAwMSJ9.r"_s + fakeRandomToken(48);
    m_refreshTokens.append(token);
    return token;
}

QString FakeZoomOAuth::issueAccessToken()
{
    return newAccessToken();
}

QString FakeZoomOAuth::newAccessToken()
{
    const QString token = u"eyJzdiI6IjAwMDAwMSJ9.a"_s + fakeRandomToken(64);
    // The expiry is fixed at issue; a later setAccessTokenLifetime() affects new tokens only.
    m_accessTokens.insert(token, QDateTime::currentDateTimeUtc().addSecs(m_lifetime));
    return token;
}

void FakeZoomOAuth::expireAccessTokens()
{
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (QDateTime& expiry : m_accessTokens)
        expiry = past;
}

bool FakeZoomOAuth::isAccessTokenValid(const QString& token) const
{
    const auto it = m_accessTokens.constFind(token);
    // The comparison is strict, so a token with a lifetime of 0 is expired from the start.
    return it != m_accessTokens.constEnd() && QDateTime::currentDateTimeUtc() < *it;
}

bool FakeZoomOAuth::clientMatches(const QString& id) const
{
    // Even when any client will do, an empty id is refused: token() takes an empty clientID in a
    // Grant to mean that the code is unknown.
    return m_anyClient ? !id.isEmpty() : id == m_clientID;
}

FakeResponse FakeZoomOAuth::tokenError(int status, const QString& error, const QString& reason)
{
    return FakeResponse::json(status, QJsonObject{{u"reason"_s, reason}, {u"error"_s, error}});
}

FakeResponse FakeZoomOAuth::authorize(const FakeRequest& request)
{
    const QString clientID = request.queryValue(u"client_id"_s).value_or(QString());
    const QString redirectUri = request.queryValue(u"redirect_uri"_s).value_or(QString());
    // The client and the redirect are checked first. Errors here are shown as a page and not sent
    // to redirect_uri, which must not be followed before it has been checked.
    if (!clientMatches(clientID))
        return FakeResponse::html(400, u"Invalid client_id: "_s + clientID + u" (4,700)"_s);
    if (!isAllowedRedirect(redirectUri))
        return FakeResponse::html(400, u"Invalid redirect: "_s + redirectUri + u" (4,700)"_s);
    // A missing parameter is an empty optional, which is unequal to any string, so it fails here
    // too.
    if (request.queryValue(u"response_type"_s) != u"code"_s)
        return FakeResponse::html(400, u"Unsupported response type (4,700)"_s);
    const QString challenge = request.queryValue(u"code_challenge"_s).value_or(QString());
    if (request.queryValue(u"code_challenge_method"_s) != u"S256"_s || !isPkceText(challenge))
        return FakeResponse::html(400, u"Invalid code challenge (4,700)"_s);

    Pairs back;
    if (m_consent == Consent::Deny) {
        back.append({u"error"_s, u"access_denied"_s});
    } else {
        const QString code = fakeRandomToken(24);
        // Ties the code to the client, redirect and challenge, which token() compares at the
        // exchange.
        m_codes.insert(code, {clientID, redirectUri, challenge});
        back.append({u"code"_s, code});
    }
    if (const auto state = request.queryValue(u"state"_s))
        back.append({u"state"_s, *state});
    QByteArray query;
    // Values are percent-encoded so that a state such as "a&b" returns as "a%26b" and does not
    // split into two parameters. The names are plain literals and need no encoding.
    for (const auto& [name, value] : back)
        query += (query.isEmpty() ? "" : "&") + name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    QUrl location(redirectUri);
    // Replaces nothing, as isAllowedRedirect() refuses a URL that already has a query.
    location.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return FakeResponse::redirect(location);
}

FakeResponse FakeZoomOAuth::token(const FakeRequest& request)
{
    if (request.method != "POST")
        return tokenError(405, u"invalid_request"_s, u"Method not allowed"_s);
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return tokenError(400, u"invalid_request"_s, u"Invalid content type"_s);
    const auto value = [&](const char* name) { return request.formValue(QString::fromLatin1(name)); };
    const QString clientID = value("client_id").value_or(QString());
    if (!clientMatches(clientID))
        return tokenError(401, u"invalid_client"_s, u"Invalid client_id or client_secret"_s);

    const QString grantType = value("grant_type").value_or(QString());
    if (grantType == "authorization_code"_L1) {
        const auto code = value("code");
        // A code is good for one exchange, whatever its outcome.
        const Grant grant = code ? m_codes.take(*code) : Grant{};
        // A missing, unknown or already used code yields a default Grant, whose clientID is empty.
        if (grant.clientID.isEmpty())
            return tokenError(400, u"invalid_grant"_s, u"Invalid authorization code"_s);
        if (value("redirect_uri") != grant.redirectUri || clientID != grant.clientID)
            return tokenError(400, u"invalid_request"_s, u"Redirect URI mismatch."_s);
        const auto verifier = value("code_verifier");
        // Proves that the sender started the flow: the hash of its verifier must equal the
        // challenge stored with the code.
        if (!verifier || !isPkceText(*verifier) || fakeS256(*verifier) != grant.challenge)
            return tokenError(400, u"invalid_request"_s, u"Invalid code verifier"_s);
        return tokenReply(newAccessToken(), issueRefreshToken());
    }
    if (grantType == "refresh_token"_L1) {
        const QString refreshToken = value("refresh_token").value_or(QString());
        // Rotation: the token sent is used up, whatever comes next.
        if (!m_refreshTokens.removeOne(refreshToken))
            return tokenError(400, u"invalid_request"_s, u"Invalid Token!"_s);
        // Counts accepted refreshes; code exchanges and refused tokens leave it alone.
        ++m_refreshes;
        return tokenReply(newAccessToken(), issueRefreshToken());
    }
    return tokenError(400, u"unsupported_grant_type"_s, u"Unsupported grant type"_s);
}

FakeResponse FakeZoomOAuth::tokenReply(const QString& accessToken, const QString& refreshToken)
{
    // expires_in reports the same m_lifetime that newAccessToken() has just used for the stored
    // expiry.
    return FakeResponse::json(200, QJsonObject{
                                       {u"access_token"_s, accessToken},
                                       {u"token_type"_s, u"bearer"_s},
                                       {u"refresh_token"_s, refreshToken},
                                       {u"expires_in"_s, m_lifetime},
                                       {u"scope"_s, u"meeting:write:meeting"_s},
                                   });
}

} // namespace tessaly::test
