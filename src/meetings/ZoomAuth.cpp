#include "meetings/ZoomAuth.h"

#include "core/AnswerDecoder.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/Utf8.h"
#include "google/GoogleAuth.h"
#include "meetings/ZoomError.h"
#include "platform/AppActivation.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/SecureRandom.h"
#include "platform/UrlOpener.h"

#include <QScopeGuard>
#include <QTimeZone>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// No token is believed to live longer than this, whatever the reply says.
constexpr qint64 MaxLifetimeSeconds = 24 * 60 * 60;
constexpr qsizetype MaxTokenLength = 4096;
// A token reply is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxTokenReplyBytes = 1024 * 1024;

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QString keyName()
{
    return QString::fromLatin1(ZoomAuth::RefreshTokenKey);
}

// A token goes into a header or a form as it is: printable ASCII, bounded.
bool usableToken(const QString& token)
{
    return !token.isEmpty() && token.size() <= MaxTokenLength
        && std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

} // namespace

std::optional<QString> ZoomAuth::configuredClientID()
{
    const auto id = AppInfo::string(QString::fromLatin1(ClientIDKey));
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

ZoomAuth::ZoomAuth(QString clientID, Clock& clock, quint16 port, QObject* parent)
    : QObject(parent)
    , m_clientID(std::move(clientID))
    , m_clock(clock)
    , m_port(port)
    , m_expiry(distantPast())
{
}

ZoomAuth::~ZoomAuth()
{
    // Work still running ends with Cancelled; the receiver, a child of this
    // object, goes with it.
    m_signIn.cancel();
    m_session.cancel();
}

QString ZoomAuth::randomString(int bytes)
{
    return QString::fromLatin1(
        SecureRandom::bytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl ZoomAuth::authorizationUrl(const QString& clientID, const QString& redirectUri, const QString& challenge,
                                const QString& state)
{
    const QList<QPair<QString, QString>> items{
        {u"response_type"_s, u"code"_s},
        {u"client_id"_s, clientID},
        {u"redirect_uri"_s, redirectUri},
        {u"code_challenge"_s, challenge},
        {u"code_challenge_method"_s, u"S256"_s},
        {u"state"_s, state},
    };
    // Values keep ":" and "/" (the redirect URI reads as a URL); everything
    // else outside the unreserved set is percent-encoded.
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += name.toUtf8() + '=' + value.toUtf8().toPercentEncoding(":/");
    }
    QUrl url = endpoints::join(endpoints::zoom(), u"oauth/authorize"_s);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void ZoomAuth::cancelSignIn()
{
    m_signIn.cancel();
    if (m_receiver) {
        m_receiver->cancel();
        m_receiver->stop();
    }
}

QCoro::Task<> ZoomAuth::signIn()
{
    QPointer<ZoomAuth> self(this);

    // Only one sign-in at a time: an older one ends now and frees the port.
    cancelSignIn();
    const CancelFlag cancel;
    m_signIn = cancel;

    const QString verifier = randomString(32);
    const QString state = randomString(16);
    const QString codeChallenge = GoogleAuth::challenge(verifier);

    QPointer<LoopbackReceiver> receiver = new LoopbackReceiver(m_port, this);
    m_receiver = receiver;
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

    quint16 port = 0;
    try {
        port = receiver->start();
    } catch (const LoopbackError& e) {
        throw ZoomError::portBusy(m_port, QString::fromStdString(e.what()));
    }
    const QString redirectUri = u"http://127.0.0.1:"_s + QString::number(port) + u"/callback"_s;
    // The page is offered to open by hand the whole time; when no browser
    // takes it, that is said at once.
    const QUrl consentPage = authorizationUrl(m_clientID, redirectUri, codeChallenge, state);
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
        throw ZoomError::denied(*error);
    const auto returnedState = LoopbackReceiver::queryValue(redirect, u"state"_s);
    if (!returnedState || *returnedState != state)
        throw ZoomError::badRedirect();
    const auto code = LoopbackReceiver::queryValue(redirect, u"code"_s);
    if (!code)
        throw ZoomError::badRedirect();

    // The browser is done with the receiver; the port is free again while
    // the code is exchanged, and the page is no longer offered.
    receiver->stop();
    setSignInPage(std::nullopt);

    // (Built apart from the co_await: GCC 12 cannot keep an initializer
    // list alive across a suspension.)
    Form exchange;
    exchange << qMakePair(u"grant_type"_s, u"authorization_code"_s) << qMakePair(u"code"_s, *code)
             << qMakePair(u"redirect_uri"_s, redirectUri) << qMakePair(u"code_verifier"_s, verifier);
    const TokenReply reply = co_await tokenRequest(m_clientID, std::move(exchange), cancel);
    // A sign-in given up meanwhile (cancelled, forgotten) signs nobody in.
    if (!self)
        throw Cancelled();
    cancel.check();

    // Reporting success without a stored token would sign the user out
    // again on the next start.
    if (reply.refreshToken && !Keychain::write(keyName(), *reply.refreshToken))
        throw ZoomError::tokenNotStored();
    m_ownRefreshToken = reply.refreshToken;
    remember(reply);
    AppActivation::bringToFront();
}

QCoro::Task<QString> ZoomAuth::validAccessToken()
{
    if (m_accessToken && m_clock.now() < m_expiry)
        co_return QString(*m_accessToken);
    if (!m_refresh.isRunning())
        m_refresh = SharedTask<QString>(refresh(m_session));
    const SharedTask<QString> shared = m_refresh;
    co_return co_await shared.result();
}

QCoro::Task<QString> ZoomAuth::refresh(CancelFlag session)
{
    QPointer<ZoomAuth> self(this);
    std::optional<QString> stored = Keychain::read(keyName());
    if (!stored)
        throw ZoomError::notSignedIn();
    m_ownRefreshToken = stored;

    TokenReply reply;
    // Another copy of the application on the same keyring may refresh with
    // the same token a moment earlier: Zoom then refuses this one, and the
    // keyring holds that copy's newer token. One more try, with that one.
    for (int attempt = 1;; ++attempt) {
        bool rejected = false;
        try {
            Form form;
            form << qMakePair(u"grant_type"_s, u"refresh_token"_s) << qMakePair(u"refresh_token"_s, *stored);
            reply = co_await tokenRequest(m_clientID, std::move(form), session);
        } catch (const ZoomError& e) {
            if (e.kind() != ZoomError::Kind::Http || (e.status() != 400 && e.status() != 401))
                throw;
            rejected = true;
        }
        if (!rejected)
            break;
        if (!self)
            throw Cancelled();
        session.check();
        const std::optional<QString> now = Keychain::read(keyName());
        if (attempt == 1 && now && now != stored) {
            stored = now;
            m_ownRefreshToken = stored;
            continue;
        }
        // Only the token Zoom refused goes: one stored meanwhile (by a new
        // sign-in) is still good.
        if (now == stored)
            Keychain::remove(keyName());
        throw ZoomError::notSignedIn();
    }
    if (!self)
        throw Cancelled();
    session.check();
    // The token just sent no longer works; when its successor cannot be
    // kept, the next refresh finds the old one refused and asks the user
    // to connect again.
    if (reply.refreshToken) {
        if (Keychain::write(keyName(), *reply.refreshToken))
            m_ownRefreshToken = reply.refreshToken;
        else
            qWarning("tessaly: the new Zoom refresh token could not be stored");
    }
    self->remember(reply);
    co_return QString(reply.accessToken);
}

void ZoomAuth::forget()
{
    endSession();
    Keychain::remove(keyName());
}

void ZoomAuth::forgetRefused()
{
    const std::optional<QString> own = std::exchange(m_ownRefreshToken, std::nullopt);
    endSession();
    if (own && Keychain::read(keyName()) == own)
        Keychain::remove(keyName());
}

void ZoomAuth::endSession()
{
    cancelSignIn();
    m_session.cancel();
    m_session = CancelFlag();
    m_refresh = {};
    m_ownRefreshToken.reset();
    m_accessToken.reset();
    m_expiry = distantPast();
}

QCoro::Task<ZoomAuth::TokenReply> ZoomAuth::tokenRequest(QString clientID, Form form, CancelFlag cancel)
{
    form.removeIf([](const auto& field) { return field.first == "client_id"_L1; });
    form.append({u"client_id"_s, clientID});
    QNetworkRequest request(endpoints::join(endpoints::zoom(), u"oauth/token"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded"_ba);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpOptions options;
    options.maxBody = MaxTokenReplyBytes;
    options.service = u"Zoom"_s;
    const HttpResponse response = co_await httpSend(request, "POST"_ba, GoogleAuth::form(form), cancel, options);
    cancel.check();
    if (response.status != 200)
        throw ZoomError::http(response.status, strictUtf8(response.body).value_or(QString()), response.url);
    co_return co_await answer::decode(response, &ZoomAuth::decodeTokenReply);
}

ZoomAuth::TokenReply ZoomAuth::decodeTokenReply(const QByteArray& body)
{
    const JsonObject json = JsonObject::parse(body);
    TokenReply reply;
    reply.accessToken = json.string("access_token"_L1);
    reply.expiresIn = json.integer("expires_in"_L1);
    reply.refreshToken = json.optString("refresh_token"_L1);
    if (!usableToken(reply.accessToken))
        throw JsonError(u"access_token"_s, u"not a usable token"_s);
    if (reply.refreshToken && !usableToken(*reply.refreshToken))
        throw JsonError(u"refresh_token"_s, u"not a usable token"_s);
    return reply;
}

void ZoomAuth::remember(const TokenReply& reply)
{
    m_accessToken = reply.accessToken;
    m_expiry = m_clock.now().addSecs(std::clamp<qint64>(reply.expiresIn - 60, 0, MaxLifetimeSeconds));
}

void ZoomAuth::setSignInPage(std::optional<SignInPage> page)
{
    if (m_signInPage == page)
        return;
    m_signInPage = std::move(page);
    Q_EMIT signInPageChanged();
}

} // namespace tessaly
