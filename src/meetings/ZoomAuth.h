#pragma once

#include "core/Cancel.h"
#include "core/SharedTask.h"
#include "google/LoopbackReceiver.h"
#include "platform/SignInPage.h"

#include <QByteArray>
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

// Zoom sign-in as a public OAuth 2.0 client (no secret): the authorization
// code with PKCE through the system browser and the loopback receiver, and
// the access tokens of the meetings client.
//
// The refresh token lives only in the keyring under "zoom-refresh-token";
// Zoom hands out a new one with every refresh and the old one stops
// working, so each is stored as soon as it arrives. The access token is
// kept in memory and counts as stale 60 seconds before Zoom's lifetime for
// it ends. Everything runs on the GUI thread; each request has a 60-second
// time-out.
class ZoomAuth : public QObject {
    Q_OBJECT
public:
    static constexpr auto RefreshTokenKey = "zoom-refresh-token";
    static constexpr auto ClientIDKey = "TessalyZoomClientID";
    // The port the browser hands the sign-in back on; the Zoom app's
    // redirect URL names it ("http://127.0.0.1:53682/callback").
    static constexpr quint16 RedirectPort = 53682;

    // The client id from Info.json: present when "TessalyZoomClientID" holds
    // a text that is not empty. Absent means Zoom is not configured.
    static std::optional<QString> configuredClientID();

    // `port`: where the receiver listens (0: a free one, for tests).
    explicit ZoomAuth(QString clientID, Clock& clock, quint16 port = RedirectPort, QObject* parent = nullptr);
    ~ZoomAuth() override;

    QString clientID() const { return m_clientID; }
    std::optional<QString> accessToken() const { return m_accessToken; }
    // From when the access token is no longer used; far in the past when
    // there is none.
    QDateTime expiry() const { return m_expiry; }
    // The receiver of a sign-in waiting for the browser; null otherwise.
    LoopbackReceiver* receiver() const { return m_receiver; }
    // Zoom's consent page while a sign-in waits for the browser, offered to
    // open by hand, and whether the browser could not be given it. Empty
    // otherwise.
    std::optional<SignInPage> signInPage() const { return m_signInPage; }

    // Opens Zoom's consent page in the browser, waits for the redirect,
    // exchanges the code and stores the refresh token. A second call while
    // one runs ends the first with Cancelled. Throws ZoomError (denied,
    // badRedirect, http, tokenNotStored, portBusy), NetworkError, JsonError,
    // SecureRandomError, Cancelled.
    QCoro::Task<> signIn();
    // Ends a running sign-in with Cancelled, wherever it is: waiting for the
    // browser or exchanging the code. Its port is free again at once.
    void cancelSignIn();

    // An access token that has not expired, refreshed when needed. Callers
    // that find it stale at the same time share one refresh. When Zoom
    // refuses a refresh (400, 401) while the keyring holds a newer token
    // than the one sent (another copy of the application refreshed first),
    // the refresh is tried once more with that one. A refresh still refused
    // forgets the refresh token it sent (not one stored meanwhile) and
    // throws ZoomError::notSignedIn; other failures leave the stored token
    // alone.
    QCoro::Task<QString> validAccessToken();

    // Forgets the sign-in: the stored refresh token and the access token
    // go, and a sign-in or refresh still running ends with Cancelled and
    // stores nothing. Nothing is sent to Zoom.
    void forget();
    // Forgets a sign-in that Zoom no longer takes, as forget() does, but
    // removes the stored refresh token only while it is still the one this
    // sign-in last sent or stored: one that another copy of the application
    // stored meanwhile (its own refresh, its own sign-in) stays.
    void forgetRefused();

    // `bytes` bytes from the system's secure random source in Base64URL
    // without "=" (32 bytes give 43 characters, 16 give 22). Throws
    // SecureRandomError when the source fails.
    static QString randomString(int bytes);
    // Zoom's consent page with its query items in this order: response_type,
    // client_id, redirect_uri, code_challenge, code_challenge_method, state.
    static QUrl authorizationUrl(const QString& clientID, const QString& redirectUri, const QString& challenge,
                                 const QString& state);

    // What the token endpoint answers with 200: a usable access token, its
    // lifetime in seconds and, when Zoom sent one, the next refresh token.
    struct TokenReply {
        QString accessToken;
        qint64 expiresIn = 0;
        std::optional<QString> refreshToken;
    };
    // Throws JsonError for a body that is not such an answer, or whose
    // tokens could not go into a header.
    static TokenReply decodeTokenReply(const QByteArray& body);

Q_SIGNALS:
    void signInPageChanged();

private:
    using Form = QList<QPair<QString, QString>>;

    static QCoro::Task<TokenReply> tokenRequest(QString clientID, Form form, CancelFlag cancel);
    QCoro::Task<QString> refresh(CancelFlag session);
    void remember(const TokenReply& reply);
    // The in-memory part of forget(): sign-ins and refreshes end, the
    // access token goes.
    void endSession();
    void setSignInPage(std::optional<SignInPage> page);

    QString m_clientID;
    Clock& m_clock;
    quint16 m_port;
    std::optional<QString> m_accessToken;
    QDateTime m_expiry;
    QPointer<LoopbackReceiver> m_receiver;
    std::optional<SignInPage> m_signInPage;
    CancelFlag m_signIn;
    // Cancelled by forget(): the refreshes of the forgotten sign-in.
    CancelFlag m_session;
    SharedTask<QString> m_refresh;
    // The refresh token this sign-in last sent or stored.
    std::optional<QString> m_ownRefreshToken;
};

} // namespace tessaly
