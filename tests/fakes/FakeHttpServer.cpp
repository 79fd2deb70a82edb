/*
 * Reads HTTP requests from loopback sockets and answers them from scripts or from the subclass.
 * The readyRead handler gathers bytes until head and body are complete, then serve() logs the
 * request, takes a matching script and decides when the answer is made and when it is sent. The
 * making and the sending are separate steps, because a late answer may have to show either the
 * state at arrival or the state at release. A script must be set before its request is complete,
 * since serve() looks it up just once. It all runs on signals and timers, so the event loop must
 * be running.
 */
#include "fakes/FakeHttpServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

QString decodeComponent(QByteArray bytes, bool plusIsSpace)
{
    // This comes before the percent decoding so that an encoded plus survives: "a+b%2B" becomes "a
    // b+".
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

std::optional<QString> firstValue(const Pairs& pairs, const QString& name)
{
    // The first pair with the name wins; a name that is present without a value gives an empty
    // string, not nullopt.
    for (const auto& [key, value] : pairs) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Parses the request line and headers; false when they are not HTTP.
bool parseHead(const QByteArray& head, FakeRequest& request)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    // The split is on single spaces, so a doubled space adds an empty word and the line is
    // refused. The target must be a path; a full URL or "*" fails here.
    if (words.size() != 3 || !words[2].startsWith("HTTP/1.") || !words[1].startsWith('/'))
        return false;
    request.method = words[0];
    request.target = words[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Trimming also removes the "\r" that splitting at "\n" leaves on each line.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The query is cut off before decoding, so an encoded "%3F" stays part of the path.
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.path = decodeComponent(rawPath, false);
    // Splitting before decoding keeps an encoded slash inside its segment: "/a%2Fb/c" gives the
    // segments "a/b" and "c", though the path reads "/a/b/c". The path "/" gives one empty
    // segment.
    const QList<QByteArray> rawSegments = rawPath.mid(1).split('/');
    for (const QByteArray& segment : rawSegments)
        request.segments.append(decodeComponent(segment, false));
    if (question >= 0)
        request.query = decodeForm(request.target.mid(question + 1));
    return true;
}

// What one connection has received so far, kept between readyRead signals.
struct Pending {
    QByteArray data;
    // Set as soon as the connection's one request is settled, by an error or by serve(); later
    // bytes are then dropped.
    bool served = false;
};

} // namespace

Pairs decodeForm(const QByteArray& text)
{
    Pairs pairs;
    // Splitting an empty text would give one empty piece, and so a pair with an empty name.
    if (text.isEmpty())
        return pairs;
    for (const QByteArray& piece : text.split('&')) {
        // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            pairs.append({decodeComponent(piece, true), QString()});
        else
            pairs.append({decodeComponent(piece.left(eq), true), decodeComponent(piece.mid(eq + 1), true)});
    }
    return pairs;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Keeps the status line in three parts for a code without an entry.
    default: return "Status";
    }
}

// Names match in any case and the first match wins. A missing header and an empty one both give an
// empty result.
QByteArray FakeRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<QString> FakeRequest::queryValue(const QString& name) const
{
    return firstValue(query, name);
}

Pairs FakeRequest::form() const
{
    // Parsed anew on each call, whatever Content-Type the request names.
    return decodeForm(body);
}

std::optional<QString> FakeRequest::formValue(const QString& name) const
{
    return firstValue(form(), name);
}

FakeResponse FakeResponse::json(int status, const QJsonObject& object)
{
    FakeResponse r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return r;
}

FakeResponse FakeResponse::noContent()
{
    FakeResponse r;
    r.status = 204;
    // An empty type makes respond() leave out the header; otherwise the JSON default would go out.
    r.contentType.clear();
    return r;
}

FakeResponse FakeResponse::html(int status, const QString& text)
{
    FakeResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = "<!doctype html><html><body><p>" + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    return r;
}

FakeResponse FakeResponse::redirect(const QUrl& location)
{
    FakeResponse r;
    r.status = 302;
    r.contentType = "text/html; charset=UTF-8";
    // The encoded form keeps the header value to plain ASCII.
    r.headers.append({"Location"_ba, location.toEncoded()});
    return r;
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::acceptConnections);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeHttpServer::url(const QString& path) const
{
    return QUrl(u"http://127.0.0.1:"_s + QString::number(port()) + path);
}

void FakeHttpServer::exportEnvironment() const
{
    for (const auto& [name, value] : environment())
        qputenv(name.constData(), value);
}

void FakeHttpServer::script(const QString& path, FakeScript script)
{
    m_scripts[path].append(std::move(script));
}

void FakeHttpServer::clearScripts()
{
    m_scripts.clear();
}

QList<FakeRequest> FakeHttpServer::requests(const QString& path, const QByteArray& method) const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_log) {
        // An empty method matches every request to the path.
        if (r.path == path && (method.isEmpty() || r.method == method))
            out.append(r);
    }
    return out;
}

int FakeHttpServer::count(const QString& path, const QByteArray& method) const
{
    return static_cast<int>(requests(path, method).size());
}

void FakeHttpServer::acceptConnections()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The server object is the socket's parent, so without this closed sockets would pile up
        // until the server goes.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The handler needs state that lasts from one signal to the next; the shared pointer is
        // freed together with the connection that holds the handler.
        auto pending = std::make_shared<Pending>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] {
            if (pending->served) {
                socket->readAll();
                return;
            }
            pending->data += socket->readAll();
            const qsizetype headEnd = pending->data.indexOf("\r\n\r\n");
            // The blank line has not arrived, so wait for more. Exactly 65536 bytes without it are
            // still waited on; one more gives 431.
            if (headEnd < 0) {
                if (pending->data.size() > MaxHeaderBytes) {
                    pending->served = true;
                    respond(socket, FakeResponse::html(431, u"Request headers too large"_s));
                }
                return;
            }
            FakeRequest request;
            if (!parseHead(pending->data.left(headEnd), request)) {
                pending->served = true;
                respond(socket, FakeResponse::html(400, u"Bad request"_s));
                return;
            }
            // Checked before Content-Length, because the end of a chunked body cannot be found
            // from a length.
            if (!request.header("Transfer-Encoding").isEmpty()) {
                pending->served = true;
                respond(socket, FakeResponse::html(501, u"Chunked bodies are not supported"_s));
                return;
            }
            bool ok = true;
            const QByteArray lengthText = request.header("Content-Length");
            // No Content-Length counts as 0, so a plain GET is complete at the blank line. Text
            // that is not a number clears ok and is refused below.
            const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
            if (!ok || length < 0 || length > MaxBodyBytes) {
                pending->served = true;
                respond(socket, FakeResponse::html(413, u"Bad or too large Content-Length"_s));
                return;
            }
            const qsizetype bodyStart = headEnd + 4;
            // The body is still incomplete, and the next signal parses the whole buffer again.
            // With the body at 104 and a length of 20, a buffer of 120 bytes holds 16 and waits;
            // 124 is enough.
            if (pending->data.size() - bodyStart < length)
                return;
            request.body = pending->data.mid(bodyStart, length);
            // Set before serve(), as the answer may be held or delayed and bytes arriving
            // meanwhile must not start a second request.
            pending->served = true;
            serve(socket, std::move(request));
        });
    }
}

std::optional<FakeScript> FakeHttpServer::takeScript(const FakeRequest& request)
{
    const auto it = m_scripts.find(request.path);
    if (it == m_scripts.end())
        return std::nullopt;
    // Scripts for other methods are passed over and stay in place, so the order counts only among
    // scripts that fit the request.
    for (qsizetype i = 0; i < it->size(); ++i) {
        FakeScript& s = (*it)[i];
        if (!s.method.isEmpty() && s.method != request.method)
            continue;
        // Copied first, because removeAt() destroys the entry that s refers to. With times at 2,
        // the first request leaves 1 and the second removes the script.
        FakeScript taken = s;
        if (--s.times <= 0)
            it->removeAt(i);
        return taken;
    }
    return std::nullopt;
}

void FakeHttpServer::serve(QTcpSocket* socket, FakeRequest request)
{
    if (m_log.size() >= MaxLoggedRequests)
        m_log.removeFirst();
    // Logged before any script is applied, so held and scripted requests count too.
    m_log.append(request);

    const std::optional<FakeScript> script = takeScript(request);
    // Nothing is answered until this is called, and handle() then sees the state of that moment.
    // It owns copies of the request and script because it may outlive this call. A script with
    // only a delay or hold falls through to handle().
    const auto answer = [this, request, script]() -> FakeResponse {
        if (script && script->body) {
            FakeResponse r;
            r.status = script->status.value_or(200);
            r.body = *script->body;
            return r;
        }
        if (script && script->status && !script->reason.isEmpty())
            return errorForReason(*script->status, script->reason, request);
        if (script && script->status)
            return errorFor(*script->status, request);
        return handle(request);
    };
    // Kept uncalled: handle() runs in releaseAnswers(), so its changes stay unseen until then.
    if (script && script->hold) {
        m_held.append({socket, answer});
        return;
    }
    if (script && script->delay.count() > 0) {
        // With the socket as context, the timer does nothing once the socket is gone. The answer
        // is made when the timer fires, not now.
        QTimer::singleShot(script->delay, socket, [this, socket, answer] { respond(socket, answer()); });
        return;
    }
    if (m_holdingAnswers) {
        // Unlike a scripted hold, answer() runs here and only its finished response is stored.
        m_held.append({socket, [response = answer()] { return response; }});
        return;
    }
    if (m_answerDelay.count() > 0) {
        QElapsedTimer read;
        read.start();
        const FakeResponse response = answer();
        // The time spent making the answer counts towards the delay: of 50 ms, 20 ms of work
        // leaves 30, and 70 ms leaves 0.
        const auto left = std::max<qint64>(0, m_answerDelay.count() - read.elapsed());
        QTimer::singleShot(left, socket, [this, socket, response] { respond(socket, response); });
        return;
    }
    respond(socket, answer());
}

void FakeHttpServer::releaseAnswers()
{
    // The list is emptied first, so anything held while these answers are made waits for the next
    // release and does not disturb the loop.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& h : held) {
        // The pointer is null once the client has gone and its socket was deleted; a request held
        // by a script is then not handled at all.
        if (h.socket)
            respond(h.socket, h.answer());
    }
}

void FakeHttpServer::respond(QTcpSocket* socket, const FakeResponse& response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    // Closes only after the written bytes have gone out; the disconnected signal then deletes the
    // socket.
    socket->disconnectFromHost();
}

} // namespace tessaly::test
