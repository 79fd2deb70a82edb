#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace tessaly::test {

using Pairs = QList<QPair<QString, QString>>;

// One request as the fake saw it.
struct FakeRequest {
    QByteArray method;
    QByteArray target;      // the request target exactly as sent
    QString path;           // percent-decoded path
    QStringList segments;   // the path's segments, each percent-decoded
    Pairs query;            // decoded as servers do ("+" is a space)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    std::optional<QString> queryValue(const QString& name) const;
    // The body as an application/x-www-form-urlencoded form.
    Pairs form() const;
    std::optional<QString> formValue(const QString& name) const;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> headers;

    static FakeResponse json(int status, const QJsonObject& object);
    static FakeResponse noContent();
    static FakeResponse html(int status, const QString& text);
    static FakeResponse redirect(const QUrl& location);
};

// What the next request(s) to one path get instead of the normal answer.
struct FakeScript {
    // Answer with this status; with no body given, the service's usual
    // error body for it. The request changes no state.
    std::optional<int> status{};
    // With a status and no body: the service's error body for this reason
    // (Google's "quotaExceeded", say) instead of its usual one.
    QString reason{};
    // Answer with exactly these bytes (a malformed body, say), with the
    // status above or 200. The request changes no state.
    std::optional<QByteArray> body{};
    // Wait this long before answering (or before handling normally).
    std::chrono::milliseconds delay{0};
    // Only requests with this method; empty: any.
    QByteArray method{};
    // How many requests the script applies to.
    int times = 1;
    // Leave the request unhandled until releaseAnswers(): a write that
    // the service is slow to carry out, which reads meanwhile do not see.
    bool hold = false;
};

// A small HTTP/1.1 server on 127.0.0.1 for fakes of remote services: every
// connection carries one request and is closed after the answer. Subclasses
// answer requests; tests script odd answers per path and read the log.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype MaxBodyBytes = 16 * 1024 * 1024;
    static constexpr qsizetype MaxLoggedRequests = 10000;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString& path = {}) const;

    // A short name for listings ("google").
    virtual QString name() const = 0;
    // Environment variables that point the application at this fake.
    virtual QList<QPair<QByteArray, QByteArray>> environment() const = 0;
    // Sets environment() in this process (for tests).
    void exportEnvironment() const;

    // Scripts the next requests whose decoded path equals `path`. Scripts
    // of one path apply in the order given.
    void script(const QString& path, FakeScript script);
    void clearScripts();
    // Every answer that no script delays goes out this long after its
    // request was read, like a server with many workers on a slow network
    // (for benchmarks): the answer is made at once, so requests waiting side
    // by side do not queue behind each other's work. Zero by default.
    void setAnswerDelay(std::chrono::milliseconds delay) { m_answerDelay = delay; }
    // While on, every answer that no script changes is made at once (from
    // the state of the moment) but kept until releaseAnswers(): reads that
    // come back late, after writes that went out later. Requests that come
    // after it is turned off are answered as usual.
    void holdAnswers(bool hold) { m_holdingAnswers = hold; }
    // Sends the kept answers, and handles the held requests, oldest first.
    void releaseAnswers();
    qsizetype heldAnswers() const { return m_held.size(); }

    // Every request handled so far, oldest first (the newest
    // MaxLoggedRequests only).
    const QList<FakeRequest>& requests() const { return m_log; }
    QList<FakeRequest> requests(const QString& path, const QByteArray& method = {}) const;
    int count(const QString& path, const QByteArray& method = {}) const;
    void clearRequests() { m_log.clear(); }

protected:
    virtual FakeResponse handle(const FakeRequest& request) = 0;
    // The body of a scripted status that came without a body.
    virtual FakeResponse errorFor(int status, const FakeRequest& request) = 0;
    // The same for a status scripted with a reason; services without
    // reasons answer as errorFor() does.
    virtual FakeResponse errorForReason(int status, const QString& reason, const FakeRequest& request)
    {
        Q_UNUSED(reason);
        return errorFor(status, request);
    }

private:
    void acceptConnections();
    void serve(QTcpSocket* socket, FakeRequest request);
    void respond(QTcpSocket* socket, const FakeResponse& response);
    std::optional<FakeScript> takeScript(const FakeRequest& request);

    QTcpServer* m_server;
    QHash<QString, QList<FakeScript>> m_scripts;
    QList<FakeRequest> m_log;
    std::chrono::milliseconds m_answerDelay{0};
    bool m_holdingAnswers = false;
    struct Held {
        QPointer<QTcpSocket> socket;
        std::function<FakeResponse()> answer;
    };
    QList<Held> m_held;
};

// Decodes "a=1&b=x+y" into pairs; "+" is a space, as in forms.
Pairs decodeForm(const QByteArray& text);
QByteArray reasonPhrase(int status);

} // namespace tessaly::test
