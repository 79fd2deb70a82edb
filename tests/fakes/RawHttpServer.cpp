/*
 * Speaks HTTP directly over TCP sockets, so that a handler can choose late, broken or missing
 * answers. read() collects bytes in the connection's buffer; a complete request goes through
 * serve() to the handler, and its reply through answer() to the socket. `busy` spans that path: it
 * is set before the request is passed on and cleared in answered(), which also looks for the next
 * request. hold() stops requests before the handler, while `kept` stops replies after it.
 */
#include "fakes/RawHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace tessaly::test {

namespace {
constexpr qsizetype maxHead = 64 * 1024;
constexpr qsizetype maxBody = 16 * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}
} // namespace

// The first match wins. A missing header and an empty one both give an empty array.
QByteArray RawRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The target has no scheme or host, so a dummy one is put before it to parse it as a URL:
// "/a%20b?x=1" gives "/a b".
QString RawRequest::path() const
{
    return QUrl::fromEncoded("http://host" + target).path();
}

RawHttpServer::RawHttpServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::accept);
}

bool RawHttpServer::listen(quint16 port, const QHostAddress& address)
{
    return m_server.listen(address, port);
}

QUrl RawHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void RawHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
        m_connections.insert(socket, {});
    }
}

void RawHttpServer::read(QTcpSocket* socket)
{
    // One request at a time per connection: the next is parsed only after
    // the answer to this one went out (clients do not pipeline).
    Connection& connection = m_connections[socket];
    connection.buffer += socket->readAll();
    if (connection.busy)
        return;
    const QByteArray& buffer = connection.buffer;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > maxHead)
            socket->abort();
        return;
    }
    RawRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
        socket->abort();
        return;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    // Stays 0 without a Content-Length, so such a request is taken to have no body.
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    if (length < 0 || length > maxBody) {
        socket->abort();
        return;
    }
    // A head of 100 bytes and a body of 20 need 124 bytes with the blank line. Nothing has been
    // removed yet, so when more bytes come the request is parsed again from its start.
    if (buffer.size() < headEnd + 4 + length)
        return;
    // `buffer` refers to connection.buffer, so the body must be copied out before the bytes are
    // removed.
    request.body = buffer.mid(headEnd + 4, length);
    connection.buffer.remove(0, headEnd + 4 + length);
    // Set before serve(), because an immediate answer clears it inside that call; set afterwards,
    // it would leave the connection busy for good.
    connection.busy = true;
    if (m_holding) {
        m_held.append({QPointer<QTcpSocket>(socket), request});
        return;
    }
    serve(socket, request);
}

void RawHttpServer::release()
{
    m_holding = false;
    const QList<QPair<QPointer<QTcpSocket>, RawRequest>> held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        // A client that gave up meanwhile is gone with its request.
        if (socket)
            serve(socket, request);
    }
}

void RawHttpServer::releaseKept()
{
    // These go straight to answer(), so delayMs has no effect on a kept reply, while trickleMs
    // still does.
    const QList<QPair<QPointer<QTcpSocket>, RawReply>> kept = std::exchange(m_kept, {});
    for (const auto& [socket, reply] : kept) {
        if (socket)
            answer(socket, reply);
    }
}

void RawHttpServer::serve(QTcpSocket* socket, const RawRequest& request)
{
    // The handler runs now even for a delayed or kept reply, which therefore reflects the data at
    // this moment.
    const RawReply reply = m_handler(request);
    if (reply.kept) {
        m_kept.append({QPointer<QTcpSocket>(socket), reply});
        return;
    }
    if (reply.delayMs > 0) {
        // The socket may be deleted during the delay; the guard is then null.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard)
                answer(guard, reply);
        });
    } else {
        answer(socket, reply);
    }
}

void RawHttpServer::answer(QTcpSocket* socket, const RawReply& reply)
{
    if (reply.drop) {
        socket->abort();
        return;
    }
    // Without answered() the connection stays busy, so later requests on it only collect in the
    // buffer.
    if (reply.silent)
        return;
    if (reply.raw) {
        socket->write(*reply.raw);
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    if (reply.status != 204) {
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (reply.trickleMs > 0 && !reply.body.isEmpty()) {
        socket->write(out);
        trickle(socket, reply.body, reply.trickleMs);
        return;
    }
    if (reply.status != 204)
        out += reply.body;
    socket->write(out);
    answered(socket);
}

void RawHttpServer::trickle(QTcpSocket* socket, QByteArray bytes, int intervalMs)
{
    // A child of the socket, so it ends with it. The first byte goes out after one interval: 5
    // bytes at 20 ms take about 100 ms.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, bytes, sent] {
        socket->write(bytes.mid(*sent, 1));
        if (++*sent < bytes.size())
            return;
        timer->stop();
        timer->deleteLater();
        answered(socket);
    });
    timer->start(intervalMs);
}

void RawHttpServer::answered(QTcpSocket* socket)
{
    Connection& connection = m_connections[socket];
    connection.busy = false;
    // Bytes already in the buffer raise no new readyRead, so a request that came while busy must
    // be picked up here. The zero timer goes through the event loop, which keeps read() from
    // nesting inside itself, and it does not fire once the socket is deleted.
    if (socket->bytesAvailable() > 0 || !connection.buffer.isEmpty())
        QTimer::singleShot(0, socket, [this, socket] { read(socket); });
}

} // namespace tessaly::test
