#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "core/ServiceError.h"

#include <chrono>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace tessaly {

class SleepWaiter;

// The receiver could not listen on 127.0.0.1 (the port is taken, say). Its
// message is shown to the user; the system's reason is the detail.
class LoopbackError : public ServiceError {
public:
    explicit LoopbackError(const QString& reason);
    QString message() const override;
    std::optional<QString> detail() const override { return m_reason; }

private:
    QString m_reason;
};

// A one-shot HTTP receiver on 127.0.0.1 for the browser's OAuth redirect.
// It reads each connection only up to the end of the request line (at most
// 64 KiB), answers 200 with a short page when the query names "code" or
// "error" and 404 otherwise, and closes. The first such request is the
// outcome; later ones are answered but change nothing.
//
// Any local program can reach the port, so with an expected state set only
// a redirect carrying that "state" counts: another one is answered 400 and
// the wait goes on. A connection has a few seconds to send its request line,
// and only a bounded number are held at once (the oldest gives way), so
// connections that never finish cannot shut the browser out.
//
// Lives on the GUI thread; nothing here blocks.
class LoopbackReceiver : public QObject {
    Q_OBJECT
public:
    struct QueryItem {
        QString name;
        // Empty for an item without "=" ("?error"); "" for "?error=".
        std::optional<QString> value;
        bool operator==(const QueryItem&) const = default;
    };

    // What the receiver makes of a request line.
    struct Request {
        // "http://127.0.0.1" followed by the request target ("/" when the
        // line has none, or one that does not start with "/"); empty when
        // that is no URL.
        QUrl url;
        // The query names "code" or "error".
        bool redirect = false;
    };

    // Bytes of a connection looked at before it is answered anyway.
    static constexpr qsizetype MaxRequestBytes = 65536;
    // Connections held at once; a new one beyond this closes the oldest
    // one that has not been answered.
    static constexpr int MaxConnections = 16;
    // How long a connection may take to send its request line.
    static constexpr std::chrono::milliseconds RequestTimeout{5000};

    // No port (or 0): the system picks a free one when listening starts.
    explicit LoopbackReceiver(std::optional<quint16> port = std::nullopt, QObject* parent = nullptr);
    ~LoopbackReceiver() override;

    // Only redirects whose "state" item is `state` end the wait (set before
    // the browser is sent off).
    void setExpectedState(const QString& state) { m_expectedState = state; }
    // For tests: the time a connection has to send its request line.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

    // Starts listening and returns the bound port. Throws LoopbackError.
    quint16 start();
    // Stops listening; answers already under way still go out.
    void stop();
    bool isListening() const;
    quint16 port() const;

    // The URL of the first request whose query names "code" or "error" (and
    // carries the expected state, when one is set). Throws Cancelled after cancel() or when the receiver is destroyed.
    // Once known, every later wait returns the same outcome at once.
    QCoro::Task<QUrl> waitForRedirect();
    // Ends the wait, present or future, with Cancelled unless a redirect
    // already arrived. Does not stop listening.
    void cancel();

    // Reads a request line (without its line end). Pure: the same bytes
    // always give the same request.
    static Request parseRequestLine(const QByteArray& line);
    // The query of `url` as items in order, percent-decoded ("+" stays "+").
    static QList<QueryItem> queryItems(const QUrl& url);
    // The value of the first item called `name`; empty when there is no
    // such item or it has no "=".
    static std::optional<QString> queryValue(const QUrl& url, const QString& name);
    // The page shown in the browser after a redirect.
    static QByteArray returnPage();

private:
    enum class Outcome { Pending, Redirected, Cancelled };
    struct Connection;
    struct Held {
        QPointer<QTcpSocket> socket;
        std::shared_ptr<Connection> state;
    };

    void acceptConnections();
    void track(QTcpSocket* socket, std::shared_ptr<Connection> state);
    void answer(QTcpSocket* socket, const QByteArray& requestLine);
    void finish(Outcome outcome, const QUrl& redirect = {});

    std::optional<quint16> m_requestedPort;
    std::optional<QString> m_expectedState;
    std::chrono::milliseconds m_requestTimeout = RequestTimeout;
    QTcpServer* m_server;
    QList<Held> m_connections; // oldest first
    Outcome m_outcome = Outcome::Pending;
    QUrl m_redirect;
    QList<QPointer<SleepWaiter>> m_waiters;
};

} // namespace tessaly
