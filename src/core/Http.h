#pragma once

#include "core/Cancel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <stdexcept>

class QNetworkAccessManager;

namespace tessaly {

// An HTTP answer, whatever its status; 4xx and 5xx are answers too.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Where the answer came from, after any redirect.
    QUrl url;
    // The service the request was for (HttpOptions::service).
    QString service;

    QByteArray header(const QByteArray& name) const;
    bool ok() const { return status >= 200 && status < 300; }
};

// No HTTP answer at all: the connection failed or broke off before the whole
// answer came, the server sent the request on to another origin, the answer
// took too long, or it was larger than the caller allows.
// It names the service and the address that could not be reached, so that
// the user can tell one failure from another.
//
// For a request that makes something (HttpOptions::unknownOutcome) and that
// had gone out when it failed, the server may have made it all the same:
// unknownOutcome() then holds what the user is to be told about it.
class NetworkError : public std::runtime_error {
public:
    enum class Kind { Transport, TimedOut, TooLarge };
    NetworkError(Kind kind, QNetworkReply::NetworkError code, const QString& text, QUrl url = {},
                 QString service = {}, QString unknownOutcome = {});
    Kind kind() const { return m_kind; }
    QNetworkReply::NetworkError code() const { return m_code; }
    QString text() const { return m_text; }
    // The request's address; empty when not known.
    QUrl url() const { return m_url; }
    // The service as the user knows it ("Google カレンダー", "GitHub"); empty
    // when not known.
    QString service() const { return m_service; }
    // Whether the request may have done what it asked for at the server.
    bool outcomeUnknown() const { return !m_unknownOutcome.isEmpty(); }
    QString unknownOutcome() const { return m_unknownOutcome; }

private:
    Kind m_kind;
    QNetworkReply::NetworkError m_code;
    QString m_text;
    QUrl m_url;
    QString m_service;
    QString m_unknownOutcome;
};

struct HttpOptions {
    // Idle time after which the request fails (no byte, header or redirect
    // for so long; it holds for every request a redirect leads to too);
    // every service uses 60 s.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // Answers longer than this are aborted.
    qint64 maxBody = 32 * 1024 * 1024;
    // The whole exchange must end within this time, however steadily the
    // answer trickles in.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
    // The service as the user knows it, named by a failure.
    QString service;
    // For requests that carry nothing secret (no token, no cookie, no
    // credentials) and whose answer is checked by other means: follow up to
    // this many redirects to other hosts too, never from https to http.
    // Zero keeps redirects within the request's origin.
    int foreignRedirects = 0;
    // Set for a request that makes something at the server (a comment, a
    // meeting, an event, a message): what the user is told when it failed
    // after it had gone out, so that it may have been made
    // ("ミーティングが作られたかもしれません。…"). Such a request goes out
    // once: Qt sends a request again by itself, on a new connection, when
    // its connection closed before any answer came, and the server would
    // make a second one. The request's body is handed to Qt so that it
    // cannot be read a second time, and Qt gives up instead.
    QString unknownOutcome = {};
};

// Lets `request` follow up to `limit` redirects to other hosts (never from
// https to http), sending no cookies and no stored credentials: for requests
// that carry nothing secret and whose answer is checked by other means.
void allowForeignRedirects(QNetworkRequest& request, int limit);

// The process-wide network access manager; GUI thread only.
QNetworkAccessManager& network();

// Sends one request and returns the answer. Throws NetworkError when there is
// no (complete) answer and Cancelled when `cancel` fires (the reply is
// aborted). Redirects are followed only within the origin (scheme, host and
// port) the request was made for: the request's headers, a bearer token
// among them, never reach another server; unless the options allow foreign
// redirects, which are then followed without cookies or stored credentials.
QCoro::Task<HttpResponse> httpSend(QNetworkRequest request, QByteArray verb, QByteArray body,
                                   CancelFlag cancel = {}, HttpOptions options = {});

} // namespace tessaly
