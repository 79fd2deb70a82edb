#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QTcpServer;
class QTcpSocket;

namespace tessaly {

class SleepWaiter;

// The receiver could not listen on 127.0.0.1 (the port is taken, say).
class LoopbackError : public std::runtime_error {
public:
    explicit LoopbackError(const QString& reason);
    // The Japanese text for the user.
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A one-shot HTTP receiver on 127.0.0.1 for the browser's OAuth redirect.
// It reads each connection only up to the end of the request line (at most
// 64 KiB), answers 200 with a short page when the query names "code" or
// "error" and 404 otherwise, and closes. The first such request is the
// outcome; later ones are answered but change nothing.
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

    // Bytes of a connection looked at before it is answered anyway.
    static constexpr qsizetype MaxRequestBytes = 65536;

    // No port (or 0): the system picks a free one when listening starts.
    explicit LoopbackReceiver(std::optional<quint16> port = std::nullopt, QObject* parent = nullptr);
    ~LoopbackReceiver() override;

    // Starts listening and returns the bound port. Throws LoopbackError.
    quint16 start();
    // Stops listening; answers already under way still go out.
    void stop();
    bool isListening() const;
    quint16 port() const;

    // The URL of the first request whose query names "code" or "error".
    // Throws Cancelled after cancel() or when the receiver is destroyed.
    // Once known, every later wait returns the same outcome at once.
    QCoro::Task<QUrl> waitForRedirect();
    // Ends the wait, present or future, with Cancelled unless a redirect
    // already arrived. Does not stop listening.
    void cancel();

    // The query of `url` as items in order, percent-decoded ("+" stays "+").
    static QList<QueryItem> queryItems(const QUrl& url);
    // The value of the first item called `name`; empty when there is no
    // such item or it has no "=".
    static std::optional<QString> queryValue(const QUrl& url, const QString& name);
    // The page shown in the browser after a redirect.
    static QByteArray returnPage();

private:
    enum class Outcome { Pending, Redirected, Cancelled };

    void acceptConnections();
    void answer(QTcpSocket* socket, const QByteArray& requestLine);
    void finish(Outcome outcome, const QUrl& redirect = {});

    std::optional<quint16> m_requestedPort;
    QTcpServer* m_server;
    Outcome m_outcome = Outcome::Pending;
    QUrl m_redirect;
    QList<QPointer<SleepWaiter>> m_waiters;
};

} // namespace tessaly
