#include "google/GoogleAuth.h"

#include "core/BearerToken.h"
#include "core/Clock.h"
#include "core/AnswerDecoder.h"
#include "core/Detach.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/Utf8.h"
#include "google/GoogleError.h"
#include "google/LoopbackReceiver.h"
#include "platform/AppActivation.h"
#include "platform/Keychain.h"
#include "platform/UrlOpener.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The token requests (sign-in, refresh, revocation) name Google when they
// cannot connect.
HttpOptions signInOptions()
{
    HttpOptions options;
    options.service = u"Google"_s;
    return options;
}

const QString scopes = u"https://www.googleapis.com/auth/calendar.events "
                       "https://www.googleapis.com/auth/calendar.calendarlist.readonly"_s;

// No token is believed to live longer than this, whatever the reply says.
constexpr qint64 MaxLifetimeSeconds = 24 * 60 * 60;

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The consent page with its query items in this order. Values keep ":" and
// "/" (the redirect URI reads as a URL); everything else outside the
// unreserved set is percent-encoded, so a "+" or "&" in a configured client
// id cannot change the query.
QUrl authorizationUrl(const GoogleClientConfig& config, const QString& redirectUri, const QString& challenge,
                      const QString& state)
{
    const QList<QPair<QString, QString>> items{
        {u"client_id"_s, config.clientID},
        {u"redirect_uri"_s, redirectUri},
        {u"response_type"_s, u"code"_s},
        {u"scope"_s, scopes},
        {u"code_challenge"_s, challenge},
        {u"code_challenge_method"_s, u"S256"_s},
        {u"state"_s, state},
        {u"access_type"_s, u"offline"_s},
        {u"prompt"_s, u"consent"_s},
    };
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += name.toUtf8() + '=' + value.toUtf8().toPercentEncoding(":/");
    }
    QUrl url = endpoints::join(endpoints::googleAuth(), u"o/oauth2/v2/auth"_s);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QNetworkRequest formRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded"_ba);
    return request;
}

} // namespace

GoogleAuth::GoogleAuth(GoogleClientConfig config, QObject* parent)
    : GoogleAuth(std::move(config), Clock::system(), parent)
{
}

GoogleAuth::GoogleAuth(GoogleClientConfig config, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_clock(clock)
    , m_expiry(distantPast())
{
}

GoogleAuth::~GoogleAuth()
{
    // A sign-in still running ends with Cancelled: its request is aborted,
    // and its receiver, a child of this object, goes with it.
    m_signIn.cancel();
}

QString GoogleAuth::randomString(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return base64Url(data);
}

QString GoogleAuth::challenge(const QString& verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QByteArray GoogleAuth::form(const QList<QPair<QString, QString>>& entries)
{
    QByteArray body;
    for (const auto& [key, value] : entries) {
        if (!body.isEmpty())
            body += '&';
        body += key.toUtf8() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

namespace {
// Any free port, as Google allows for installed applications, unless
// TESSALY_GOOGLE_LOOPBACK_PORT names one (a test that needs the port taken).
std::optional<quint16> loopbackPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("TESSALY_GOOGLE_LOOPBACK_PORT", &ok);
    if (ok && port > 0 && port < 65536)
        return static_cast<quint16>(port);
    return std::nullopt;
}
} // namespace

QCoro::Task<> GoogleAuth::signIn()
{
    QPointer<GoogleAuth> self(this);

    // Only one sign-in at a time: a newer one ends the older, whose receiver
    // stops listening now rather than when its owner notices.
    m_signIn.cancel();
    if (m_receiver) {
        m_receiver->cancel();
        m_receiver->stop();
    }
    const CancelFlag cancel;
    m_signIn = cancel;

    const QString verifier = randomString(32);
    const QString codeChallenge = challenge(verifier);
    const QString state = randomString(16);

    QPointer<LoopbackReceiver> receiver = new LoopbackReceiver(loopbackPort(), this);
    receiver->setExpectedState(state);
    m_receiver = receiver;
    setSignInPage(std::nullopt);
    const auto cleanup = qScopeGuard([self, receiver] {
        if (receiver) {
            receiver->stop();
            receiver->deleteLater();
        }
        if (self && self->m_receiver == receiver) {
            self->m_receiver = nullptr;
            self->setSignInPage(std::nullopt);
        }
    });

    const quint16 port = receiver->start();
    const QString redirectUri = u"http://127.0.0.1:"_s + QString::number(port);
    const QUrl consentPage = authorizationUrl(m_config, redirectUri, codeChallenge, state);
    // The page is offered to open by hand the whole time; when no browser
    // takes it, that is said at once. The receiver waits for a browser
    // started by hand the same way.
    setSignInPage(SignInPage{consentPage, false});
    const auto browserFailed = [self, receiver, consentPage] {
        if (self && receiver && self->m_receiver == receiver)
            self->setSignInPage(SignInPage{consentPage, true});
    };
    if (!UrlOpener::open(consentPage, browserFailed))
        browserFailed();

    const QUrl redirect = co_await receiver->waitForRedirect();
    if (!self)
        throw Cancelled();
    cancel.check();

    if (const auto error = LoopbackReceiver::queryValue(redirect, u"error"_s))
        throw GoogleError::denied(*error);
    const auto returnedState = LoopbackReceiver::queryValue(redirect, u"state"_s);
    const auto code = LoopbackReceiver::queryValue(redirect, u"code"_s);
    if (!returnedState || *returnedState != state || !code)
        throw GoogleError::badRedirect();

    // (The form is built apart from the co_await: GCC 12 cannot keep an
    // initializer list alive across a suspension.)
    Form exchange;
    exchange << qMakePair(u"code"_s, *code) << qMakePair(u"code_verifier"_s, verifier)
             << qMakePair(u"redirect_uri"_s, redirectUri) << qMakePair(u"grant_type"_s, u"authorization_code"_s);
    const TokenResponse reply = co_await tokenRequest(m_config, std::move(exchange), cancel);
    if (!self)
        throw Cancelled();
    cancel.check();

    if (!reply.refreshToken)
        throw GoogleError::noRefreshToken();
    // Reporting success without a stored token would sign the user out
    // again on the next start.
    if (!Keychain::write(QString::fromLatin1(RefreshTokenKey), *reply.refreshToken))
        throw GoogleError::tokenNotStored();
    remember(reply);
    AppActivation::bringToFront();
}

QCoro::Task<QString> GoogleAuth::validAccessToken(bool forceRefresh, CancelFlag cancel)
{
    QPointer<GoogleAuth> self(this);
    if (!forceRefresh && m_accessToken && m_clock.now() < m_expiry)
        co_return QString(*m_accessToken);

    const QString key = QString::fromLatin1(RefreshTokenKey);
    const auto refreshToken = Keychain::read(key);
    if (!refreshToken)
        throw GoogleError::notSignedIn();
    const quint64 signOuts = m_signOuts;

    TokenResponse reply;
    bool rejected = false;
    try {
        Form refresh;
        refresh << qMakePair(u"refresh_token"_s, *refreshToken) << qMakePair(u"grant_type"_s, u"refresh_token"_s);
        reply = co_await tokenRequest(m_config, std::move(refresh), cancel);
    } catch (const GoogleError& e) {
        if (e.kind() != GoogleError::Kind::Http || (e.status() != 400 && e.status() != 401))
            throw;
        rejected = true;
    }
    if (rejected) {
        // Leave a token stored by a sign-in that finished meanwhile alone.
        if (Keychain::read(key) == refreshToken)
            Keychain::remove(key);
        throw GoogleError::notSignedIn();
    }
    if (!self)
        throw Cancelled();
    cancel.check();
    // A token that arrives after the user signed out is not kept.
    if (self->m_signOuts != signOuts)
        throw GoogleError::notSignedIn();
    self->remember(reply);
    co_return QString(reply.accessToken);
}

void GoogleAuth::signOut()
{
    const QString key = QString::fromLatin1(RefreshTokenKey);
    if (const auto token = Keychain::read(key))
        detach(revoke(*token));
    Keychain::remove(key);
    m_accessToken.reset();
    m_expiry = distantPast();
    ++m_signOuts;
}

QCoro::Task<> GoogleAuth::revoke(QString token)
{
    const QByteArray body = form({{u"token"_s, token}});
    co_await httpSend(formRequest(endpoints::join(endpoints::googleToken(), u"revoke"_s)), "POST"_ba, body, {},
                      signInOptions());
}

QCoro::Task<GoogleAuth::TokenResponse> GoogleAuth::tokenRequest(GoogleClientConfig config, Form form,
                                                                CancelFlag cancel)
{
    form.append({u"client_id"_s, config.clientID});
    form.append({u"client_secret"_s, config.clientSecret});
    const HttpResponse response = co_await httpSend(formRequest(endpoints::join(endpoints::googleToken(), u"token"_s)),
                                                    "POST"_ba, GoogleAuth::form(form), cancel, signInOptions());
    cancel.check();
    if (response.status != 200)
        throw GoogleError::http(response.status, strictUtf8(response.body).value_or(QString()), response.url);
    co_return co_await answer::decode(response, &GoogleAuth::decodeTokenResponse);
}

GoogleAuth::TokenResponse GoogleAuth::decodeTokenResponse(const QByteArray& body)
{
    const JsonObject json = JsonObject::parse(body);
    TokenResponse reply;
    reply.accessToken = json.string("access_token"_L1);
    reply.expiresIn = json.integer("expires_in"_L1);
    reply.refreshToken = json.optString("refresh_token"_L1);
    if (!isUsableBearerToken(reply.accessToken))
        throw JsonError(u"access_token"_s, u"not a usable token"_s);
    return reply;
}

void GoogleAuth::setSignInPage(std::optional<SignInPage> page)
{
    if (m_signInPage == page)
        return;
    m_signInPage = std::move(page);
    Q_EMIT signInPageChanged();
}

void GoogleAuth::remember(const TokenResponse& reply)
{
    m_accessToken = reply.accessToken;
    m_expiry = m_clock.now().addSecs(std::clamp<qint64>(reply.expiresIn - 60, 0, MaxLifetimeSeconds));
}

} // namespace tessaly
