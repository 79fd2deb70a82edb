#pragma once

#include "core/Problem.h"
#include "core/ServiceError.h"
#include "google/GoogleAPIFailure.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace tessaly {

// The failures of the Google side: sign-in, token handling and the Calendar
// API. Thrown as an exception; message() is the Japanese text for the user.
class GoogleError : public ServiceError {
public:
    enum class Kind {
        Denied,         // the redirect carried "error" (the user refused)
        Http,           // a token request answered with a status other than 200
        Api,            // a Calendar API reply the client does not accept
        BadRedirect,    // the redirect's state is missing or wrong, or it has no code
        NoRefreshToken, // the token reply held no refresh token
        NotSignedIn,    // no refresh token is stored, or Google rejected it
        TokenNotStored, // the refresh token could not be written to the keyring
        EventGone,      // a write reached an event that is no longer at Google
    };

    static GoogleError denied(const QString& value);
    // `server`: where the answer came from, which the message names.
    static GoogleError http(int status, const QString& body, const QUrl& server = {});
    static GoogleError api(const GoogleAPIFailure& failure);
    static GoogleError badRedirect();
    static GoogleError noRefreshToken();
    static GoogleError notSignedIn();
    static GoogleError tokenNotStored();
    // A change (patch) of an event Google no longer has: it answered 404 or
    // 410, or 200 with the event "cancelled" (deleted events stay so at
    // Google, and a patch of one changes nothing the user sees). `reply`
    // holds the answer for the detail; none when nothing was sent.
    static GoogleError eventGone(const std::optional<GoogleAPIFailure>& reply = std::nullopt);

    Kind kind() const { return m_kind; }
    // Denied: the value of the "error" item.
    QString deniedValue() const { return m_text; }
    // Http: the reply status and body; Api: the failure's status.
    int status() const { return m_status; }
    QString body() const { return m_text; }
    // Http: the server that answered; empty when not known.
    QUrl server() const { return m_server; }
    // Api, EventGone: the decoded reply.
    const GoogleAPIFailure& failure() const { return m_failure; }

    QString message() const override;
    // Http: the reply body; Api, EventGone: the raw reply text.
    std::optional<QString> detail() const override;
    // The button the problem banner offers: only for an API failure that
    // carries a link.
    std::optional<Problem::Action> action() const override;

private:
    GoogleError(Kind kind, QString text = {}, int status = 0, GoogleAPIFailure failure = {});

    Kind m_kind;
    QString m_text;
    int m_status = 0;
    GoogleAPIFailure m_failure;
    QUrl m_server;
};

} // namespace tessaly
