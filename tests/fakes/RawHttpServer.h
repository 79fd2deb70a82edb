#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpSocket;

namespace tessaly::test {

// One HTTP/1.1 request as a fake service sees it.
struct RawRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QString path() const;
};

// What a fake service answers. `delayMs` holds the answer back (the event
// loop keeps running); `trickleMs` sends the head at once and the body one
// byte at a time, this many milliseconds apart; `raw` sends these bytes as they are (no HTTP answer, or
// one cut short) and closes, `drop` closes the connection without
// answering, and `silent` keeps it open and never sends a byte (a server
// or proxy that went quiet). `kept` answers with what the service made of
// the request when it came, but only at releaseKept(): an answer made from
// the data of that moment that is slow to arrive.
struct RawReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    int trickleMs = 0;
    std::optional<QByteArray> raw;
    bool drop = false;
    bool silent = false;
    bool kept = false;

    static RawReply json(int status, const QByteArray& body)
    {
        RawReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }
};

// A minimal HTTP/1.1 server on 127.0.0.1 for fakes that need byte-level
// control: keep-alive, Content-Length bodies, answers that come late or are
// not HTTP. Requests larger than a few megabytes close the connection.
class RawHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<RawReply(const RawRequest&)>;

    explicit RawHttpServer(Handler handler, QObject* parent = nullptr);

    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    QUrl url() const;

    // While held, requests that arrive are kept unanswered, as if they were
    // still on their way to the service: the handler sees none of them until
    // release(), which hands them over in the order they came and lets later
    // ones through at once. heldCount() says how many wait.
    void hold() { m_holding = true; }
    void release();
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Sends the answers kept back (RawReply::kept), in the order they were
    // made; keptCount() says how many wait.
    void releaseKept();
    int keptCount() const { return static_cast<int>(m_kept.size()); }

private:
    void accept();
    void read(QTcpSocket* socket);
    void serve(QTcpSocket* socket, const RawRequest& request);
    void answer(QTcpSocket* socket, const RawReply& reply);
    void trickle(QTcpSocket* socket, QByteArray bytes, int intervalMs);
    void answered(QTcpSocket* socket);

    struct Connection {
        QByteArray buffer;
        bool busy = false; // an answer is still to go out
    };

    Handler m_handler;
    QTcpServer m_server;
    QHash<QTcpSocket*, Connection> m_connections;
    bool m_holding = false;
    QList<QPair<QPointer<QTcpSocket>, RawRequest>> m_held;
    QList<QPair<QPointer<QTcpSocket>, RawReply>> m_kept;
};

} // namespace tessaly::test
