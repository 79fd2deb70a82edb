#include "google/LoopbackReceiver.h"

#include "core/Cancel.h"
#include "core/SleepWaiter.h"
#include "core/Utf8.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// How long an answered connection may take to finish sending its headers
// before it is closed anyway.
constexpr int LingerMs = 2000;

// The request target of a request line: its second word, "/" when there is
// none. A target that does not start with "/" could name another host in
// front of the path ("@example.com/"), so it counts as none.
QString targetOf(const QByteArray& requestLine)
{
    const QString line = strictUtf8(requestLine).value_or(QString());
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || !words.at(1).startsWith(u'/'))
        return u"/"_s;
    return words.at(1);
}

// The page shown in the browser, with its two lines of text.
QByteArray page(const QString& heading, const QString& note)
{
    return QStringList{
        u"<!doctype html><html lang=\"ja\"><meta charset=\"utf-8\"><title>TESSALY</title>"_s,
        u"<body style=\"margin:0;height:100vh;display:grid;place-items:center;background:#131616;color:#fff;"
        "font-family:-apple-system,sans-serif\">"_s,
        u"<div style=\"text-align:center\"><p style=\"font-size:20px;font-weight:700\">"_s + heading + u"</p>"_s,
        u"<p style=\"font-size:14px;color:rgba(255,255,255,.48)\">"_s + note + u"</p></div></body></html>"_s,
    }.join(u'\n').toUtf8();
}

// The answer to a redirect of another sign-in than the one waited for.
QByteArray foreignPage()
{
    static const QByteArray text = page(u"このログインは TESSALY が待っているものではありません"_s,
                                        u"TESSALY に戻って、表示されている手順でログインしてください。"_s);
    return text;
}

QByteArray reply(const QByteArray& status, const QByteArray& body)
{
    QByteArray out = "HTTP/1.1 " + status;
    out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    out += QByteArray::number(body.size());
    out += "\r\nConnection: close\r\n\r\n";
    out += body;
    return out;
}

} // namespace

struct LoopbackReceiver::Connection {
    QByteArray head; // what the client sent, capped at MaxRequestBytes
    bool answered = false;
    bool closing = false;
};

LoopbackError::LoopbackError(const QString& reason)
    : m_reason(reason)
{
    setWhat(u"loopback receiver: "_s + reason);
}

QString LoopbackError::message() const
{
    return u"ブラウザからの戻りを受け取る準備ができませんでした（"_s + m_reason + u"）。"_s;
}

LoopbackReceiver::LoopbackReceiver(std::optional<quint16> port, QObject* parent)
    : QObject(parent)
    , m_requestedPort(port)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackReceiver::acceptConnections);
}

LoopbackReceiver::~LoopbackReceiver()
{
    // Waiters find the receiver gone and end with Cancelled.
    for (const auto& waiter : std::exchange(m_waiters, {})) {
        if (waiter)
            waiter->finish();
    }
}

quint16 LoopbackReceiver::start()
{
    if (!m_server->listen(QHostAddress::LocalHost, m_requestedPort.value_or(0))) {
        // Said in Japanese, with the address: Qt's own text is English.
        const quint16 port = m_requestedPort.value_or(0);
        const QString address = port ? u"127.0.0.1:"_s + QString::number(port) : u"127.0.0.1"_s;
        switch (m_server->serverError()) {
        case QAbstractSocket::AddressInUseError:
            throw LoopbackError(address + u" はほかのプログラムが使っています"_s);
        case QAbstractSocket::SocketAccessError:
            throw LoopbackError(address + u" で待ち受けることが許されていません"_s);
        default:
            throw LoopbackError(address + u" で待ち受けられませんでした"_s);
        }
    }
    return m_server->serverPort();
}

void LoopbackReceiver::stop()
{
    m_server->close();
}

bool LoopbackReceiver::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackReceiver::port() const
{
    return m_server->serverPort();
}

void LoopbackReceiver::track(QTcpSocket* socket, std::shared_ptr<Connection> state)
{
    m_connections.removeIf([](const Held& held) { return held.socket.isNull() || held.state->closing; });
    // Connections that never finish must not pile up. The oldest one still
    // unanswered makes room (the browser sends its request at once, so it
    // is answered long before); an answered one is left to send its page.
    while (m_connections.size() >= MaxConnections) {
        auto victim = std::find_if(m_connections.begin(), m_connections.end(),
                                   [](const Held& held) { return !held.state->answered; });
        if (victim == m_connections.end())
            victim = m_connections.begin();
        const Held held = *victim;
        m_connections.erase(victim);
        held.state->closing = true;
        held.socket->abort();
        held.socket->deleteLater();
    }
    m_connections.append({socket, std::move(state)});
}

void LoopbackReceiver::acceptConnections()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(MaxRequestBytes);
        auto state = std::make_shared<Connection>();
        track(socket, state);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);

        const auto close = [socket, state] {
            if (state->closing)
                return;
            state->closing = true;
            socket->disconnectFromHost();
        };
        const auto answerOnce = [this, socket, state, close](const QByteArray& line) {
            state->answered = true;
            answer(socket, line);
            // Closing with request bytes still unread would reset the
            // connection and could lose the page: wait for the end of the
            // headers, but not for long.
            if (state->head.contains("\r\n\r\n") || state->head.size() >= MaxRequestBytes)
                close();
            else
                QTimer::singleShot(LingerMs, socket, close);
        };

        // A connection that has not sent its request line in time is
        // dropped unanswered.
        QTimer::singleShot(m_requestTimeout, socket, [socket, state] {
            if (state->answered || state->closing)
                return;
            state->closing = true;
            socket->abort();
            socket->deleteLater();
        });

        connect(socket, &QTcpSocket::readyRead, this, [socket, state, answerOnce, close] {
            const QByteArray data = socket->readAll();
            state->head.append(data.left(MaxRequestBytes - state->head.size()));
            // A client that closes before its request line is complete is
            // gone before it could be answered, and changes nothing.
            if (!state->answered) {
                const qsizetype eol = state->head.indexOf("\r\n");
                if (eol >= 0)
                    answerOnce(state->head.left(eol));
                else if (state->head.size() >= MaxRequestBytes)
                    answerOnce(state->head);
            } else if (state->head.contains("\r\n\r\n") || state->head.size() >= MaxRequestBytes) {
                close();
            }
        });
    }
}

LoopbackReceiver::Request LoopbackReceiver::parseRequestLine(const QByteArray& line)
{
    Request request;
    request.url = QUrl(u"http://127.0.0.1"_s + targetOf(line), QUrl::StrictMode);
    if (!request.url.isValid()) {
        request.url = QUrl();
        return request;
    }
    for (const QueryItem& item : queryItems(request.url)) {
        if (item.name == "code"_L1 || item.name == "error"_L1) {
            request.redirect = true;
            break;
        }
    }
    return request;
}

void LoopbackReceiver::answer(QTcpSocket* socket, const QByteArray& requestLine)
{
    const Request request = parseRequestLine(requestLine);
    if (!request.redirect) {
        socket->write(reply("404 Not Found", {}));
        return;
    }
    // Another program, an old tab or a page of someone else's making may
    // send what looks like a redirect; only the awaited sign-in's counts.
    if (m_expectedState && queryValue(request.url, u"state"_s) != m_expectedState) {
        socket->write(reply("400 Bad Request", foreignPage()));
        return;
    }
    socket->write(reply("200 OK", returnPage()));
    finish(Outcome::Redirected, request.url);
}

void LoopbackReceiver::finish(Outcome outcome, const QUrl& redirect)
{
    if (m_outcome != Outcome::Pending)
        return;
    m_outcome = outcome;
    m_redirect = redirect;
    for (const auto& waiter : std::exchange(m_waiters, {})) {
        if (waiter)
            waiter->finish();
    }
}

void LoopbackReceiver::cancel()
{
    finish(Outcome::Cancelled);
}

QCoro::Task<QUrl> LoopbackReceiver::waitForRedirect()
{
    QPointer<LoopbackReceiver> self(this);
    if (m_outcome == Outcome::Pending) {
        std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter(new SleepWaiter, [](SleepWaiter* w) {
            w->deleteLater();
        });
        m_waiters.append(waiter.get());
        co_await qCoro(waiter.get(), &SleepWaiter::finished);
        if (!self)
            throw Cancelled();
    }
    if (m_outcome == Outcome::Cancelled)
        throw Cancelled();
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return,
    // which would empty the stored outcome for the next wait.
    co_return QUrl(m_redirect);
}

QList<LoopbackReceiver::QueryItem> LoopbackReceiver::queryItems(const QUrl& url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    const QString query = url.query(QUrl::FullyEncoded);
    const auto decode = [](QStringView text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
    for (const QStringView piece : QStringView(query).split(u'&')) {
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0)
            items.append({decode(piece), std::nullopt});
        else
            items.append({decode(piece.left(eq)), decode(piece.mid(eq + 1))});
    }
    return items;
}

std::optional<QString> LoopbackReceiver::queryValue(const QUrl& url, const QString& name)
{
    for (const QueryItem& item : queryItems(url)) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

QByteArray LoopbackReceiver::returnPage()
{
    static const QByteArray text = page(u"TESSALY に戻ってください"_s, u"このタブは閉じてかまいません。"_s);
    return text;
}

} // namespace tessaly
