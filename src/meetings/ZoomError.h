#pragma once

#include "core/ServiceError.h"

#include <QString>
#include <QUrl>

namespace tessaly {

// A failure of the Zoom side: sign-in, token or meetings API. message() is
// the Japanese text for the user; the carried text (a refusal, a reply body,
// a reason) never appears in it except for Denied.
class ZoomError : public ServiceError {
public:
    enum class Kind {
        Denied,         // the redirect carried "error"; text: its value
        Http,           // a token or meetings request answered otherwise than it should; text: the body
        NotConfigured,  // no Zoom client id in Info.json
        BadRedirect,    // the redirect's state is missing or wrong, or it has no code
        NotSignedIn,    // no refresh token stored, or Zoom no longer accepts it
        TokenNotStored, // the keyring refused the refresh token of a sign-in
        PortBusy,       // the redirect port could not be opened; text: the reason
    };

    static ZoomError denied(const QString& text);
    // `server`: where the answer came from, which the message names.
    static ZoomError http(int status, const QString& body, const QUrl& server = {});
    static ZoomError notConfigured();
    static ZoomError badRedirect();
    static ZoomError notSignedIn();
    static ZoomError tokenNotStored();
    static ZoomError portBusy(quint16 port, const QString& reason);

    Kind kind() const { return m_kind; }
    // The HTTP status of Http; the port of PortBusy; 0 otherwise.
    int status() const { return m_status; }
    // The refusal text of Denied, the reply body of Http, the reason of PortBusy.
    QString text() const { return m_text; }
    // Http: the server that answered; empty when not known.
    QUrl server() const { return m_server; }

    // The Japanese message shown to the user.
    QString message() const override;
    // Http: "HTTP " and the status, then the reply body (shortened) on the
    // next line, so the copy button the message names is always there.
    // PortBusy: the reason. None for the other kinds.
    std::optional<QString> detail() const override;

private:
    ZoomError(Kind kind, int status, QString text);

    Kind m_kind;
    int m_status = 0;
    QString m_text;
    QUrl m_server;
};

} // namespace tessaly
