/*
 * Plays an OAuth server from memory, so a client can go through sign-in without a real account.
 * authorize() checks the request and stores a grant under a fresh code; token() takes that grant
 * out, compares it with what the client sends and hands out an access token, with a refresh token
 * if those are switched on. Later calls to token() trade the refresh token for more access tokens.
 * revoke() and isAccessTokenValid() work on the same containers, so a revoked token stops counting
 * at once.
 */
#include "fakes/FakeGoogleOAuth.h"

#include "fakes/FakeOAuthCodes.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

bool isLoopbackRedirect(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    return url.isValid() && url.scheme() == "http"_L1 && (url.host() == "127.0.0.1"_L1 || url.host() == "localhost"_L1)
        && !url.hasQuery() && !url.hasFragment();
}

} // namespace

FakeGoogleOAuth::FakeGoogleOAuth() = default;

void FakeGoogleOAuth::setClient(const QString& id, const QString& secret)
{
    m_clientID = id;
    m_clientSecret = secret;
}

QString FakeGoogleOAuth::issueRefreshToken()
{
    const QString token = u"1//0g"_s + fakeRandomToken(48);
    m_refreshTokens.append(token);
    return token;
}

QString FakeGoogleOAuth::issueAccessToken()
{
    return newAccessToken(QString());
}

QString FakeGoogleOAuth::newAccessToken(const QString& refreshToken)
{
    const QString token = u"ya29.a0"_s + fakeRandomToken(64);
    // The expiry is fixed here, so a later setAccessTokenLifetime() affects only tokens issued
    // after it. With an empty refreshToken the entry belongs to no grant.
    m_accessTokens.insert(token, {QDateTime::currentDateTimeUtc().addSecs(m_lifetime), refreshToken});
    return token;
}

void FakeGoogleOAuth::expireAccessTokens()
{
    // The entries stay in the map with a past expiry, so isAccessTokenValid() refuses them while
    // revoke() still finds them.
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (AccessToken& token : m_accessTokens)
        token.expiry = past;
}

void FakeGoogleOAuth::revokeRefreshToken(const QString& token)
{
    m_refreshTokens.removeAll(token);
    m_accessTokens.removeIf([&](const auto& it) { return it.value().refreshToken == token; });
}

bool FakeGoogleOAuth::isAccessTokenValid(const QString& token) const
{
    const auto it = m_accessTokens.constFind(token);
    return it != m_accessTokens.constEnd() && QDateTime::currentDateTimeUtc() < it->expiry;
}

bool FakeGoogleOAuth::clientMatches(const QString& id, const std::optional<QString>& secret) const
{
    // Even here an empty id fails: token() recognises an unknown code by the empty clientID of its
    // grant, so a stored grant must not have one.
    if (m_anyClient)
        return !id.isEmpty();
    // authorize() passes no secret and has only the id checked. token() passes an empty string for
    // a missing one, which must still equal the configured secret.
    return id == m_clientID && (!secret || *secret == m_clientSecret);
}

FakeResponse FakeGoogleOAuth::tokenError(int status, const QString& error, const QString& description)
{
    return FakeResponse::json(status, QJsonObject{{u"error"_s, error}, {u"error_description"_s, description}});
}

FakeResponse FakeGoogleOAuth::authorize(const FakeRequest& request)
{
    const QString clientID = request.queryValue(u"client_id"_s).value_or(QString());
    const QString redirectUri = request.queryValue(u"redirect_uri"_s).value_or(QString());
    if (!clientMatches(clientID, std::nullopt))
        return FakeResponse::html(401, u"Error 401: invalid_client. The OAuth client was not found."_s);
    if (!isLoopbackRedirect(redirectUri))
        return FakeResponse::html(400, u"Error 400: redirect_uri_mismatch"_s);
    if (request.queryValue(u"response_type"_s) != u"code"_s)
        return FakeResponse::html(400, u"Error 400: invalid_request. Invalid response_type."_s);
    const QString challenge = request.queryValue(u"code_challenge"_s).value_or(QString());
    // A missing method fails too, since an empty optional differs from any string. The challenge
    // is only kept here; token() compares it with the hash of the verifier.
    if (request.queryValue(u"code_challenge_method"_s) != u"S256"_s || !isPkceText(challenge))
        return FakeResponse::html(400, u"Error 400: invalid_request. Invalid code_challenge."_s);

    Pairs back;
    if (const auto state = request.queryValue(u"state"_s))
        back.append({u"state"_s, *state});
    if (m_consent == Consent::Deny) {
        back.append({u"error"_s, u"access_denied"_s});
    } else {
        const QString code = u"4/0A"_s + fakeRandomToken(40);
        const QString scope = request.queryValue(u"scope"_s).value_or(QString());
        m_codes.insert(code, {clientID, redirectUri, challenge, scope});
        back.append({u"code"_s, code});
        back.append({u"scope"_s, scope});
    }
    QByteArray query;
    // Encoding makes the values plain ASCII, which the Latin-1 conversion and the strict parse
    // below rely on: a code starting "4/0A" is written "4%2F0A".
    for (const auto& [name, value] : back)
        query += (query.isEmpty() ? "" : "&") + name.toUtf8() + '=' + QUrl::toPercentEncoding(value);
    QUrl location(redirectUri);
    location.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return FakeResponse::redirect(location);
}

FakeResponse FakeGoogleOAuth::token(const FakeRequest& request)
{
    if (request.method != "POST")
        return tokenError(405, u"invalid_request"_s, u"Method not allowed"_s);
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return tokenError(400, u"invalid_request"_s, u"Invalid content type"_s);
    const auto value = [&](const char* name) { return request.formValue(QString::fromLatin1(name)); };
    const QString clientID = value("client_id").value_or(QString());
    if (!clientMatches(clientID, value("client_secret").value_or(QString())))
        return tokenError(401, u"invalid_client"_s, u"The OAuth client was not found."_s);

    const QString grantType = value("grant_type").value_or(QString());
    if (grantType == "authorization_code"_L1) {
        const auto code = value("code");
        if (!code)
            return tokenError(400, u"invalid_request"_s, u"Missing required parameter: code"_s);
        // A code is good for one exchange, whatever its outcome.
        const auto grant = m_codes.take(*code);
        // take() gives a default Grant for an unknown or already used code, and its empty clientID
        // is the sign.
        if (grant.clientID.isEmpty())
            return tokenError(400, u"invalid_grant"_s, u"Malformed auth code."_s);
        if (value("redirect_uri") != grant.redirectUri || clientID != grant.clientID)
            return tokenError(400, u"redirect_uri_mismatch"_s, u"Bad Request"_s);
        const auto verifier = value("code_verifier");
        if (!verifier)
            return tokenError(400, u"invalid_grant"_s, u"Missing code verifier."_s);
        if (!isPkceText(*verifier) || fakeS256(*verifier) != grant.challenge)
            return tokenError(400, u"invalid_grant"_s, u"Invalid code verifier."_s);
        // Stays empty when refresh tokens are switched off: tokenReply() then omits the field, and
        // the access token is tied to none.
        QString refreshToken;
        if (m_issueRefreshTokens) {
            refreshToken = issueRefreshToken();
            m_refreshScopes.insert(refreshToken, grant.scope);
        }
        return tokenReply(newAccessToken(refreshToken), refreshToken, grant.scope);
    }
    if (grantType == "refresh_token"_L1) {
        const QString refreshToken = value("refresh_token").value_or(QString());
        if (!m_refreshTokens.contains(refreshToken))
            return tokenError(400, u"invalid_grant"_s, u"Token has been expired or revoked."_s);
        // The empty argument keeps refresh_token out of the reply, so the client goes on with the
        // one it has. Seeded tokens have no entry in m_refreshScopes and get an empty scope.
        return tokenReply(newAccessToken(refreshToken), QString(), m_refreshScopes.value(refreshToken));
    }
    return tokenError(400, u"unsupported_grant_type"_s, u"Invalid grant_type: "_s + grantType);
}

FakeResponse FakeGoogleOAuth::tokenReply(const QString& accessToken, const QString& refreshToken, const QString& scope)
{
    QJsonObject reply{
        {u"access_token"_s, accessToken},
        {u"expires_in"_s, m_lifetime},
        {u"scope"_s, scope},
        {u"token_type"_s, u"Bearer"_s},
    };
    if (!refreshToken.isEmpty())
        reply.insert(u"refresh_token"_s, refreshToken);
    return FakeResponse::json(200, reply);
}

FakeResponse FakeGoogleOAuth::revoke(const FakeRequest& request)
{
    if (request.method != "POST")
        return tokenError(405, u"invalid_request"_s, u"Method not allowed"_s);
    const QString token = request.formValue(u"token"_s).value_or(request.queryValue(u"token"_s).value_or(QString()));
    // Revoking a refresh token takes its access tokens along, while revoking an access token
    // leaves the refresh token usable. A token found in neither place ends in the 400, so
    // m_revoked records only successful requests.
    if (m_refreshTokens.contains(token)) {
        revokeRefreshToken(token);
    } else if (m_accessTokens.contains(token)) {
        m_accessTokens.remove(token);
    } else {
        return tokenError(400, u"invalid_token"_s, u"Token expired or revoked"_s);
    }
    m_revoked.append(token);
    return FakeResponse::json(200, QJsonObject());
}

} // namespace tessaly::test
