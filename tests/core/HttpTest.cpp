#include "core/Http.h"
#include "core/Problem.h"
#include "fakes/RawHttpServer.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
// Sends one request and notes when it has ended, however it ended.
QCoro::Task<> send(QNetworkRequest request, CancelFlag cancel, bool* ended)
{
    try {
        co_await httpSend(request, "POST"_ba, "{}", cancel);
    } catch (...) {
    }
    *ended = true;
}
// The failure of one request; none when it got an answer.
std::optional<NetworkError> failureOf(QNetworkRequest request, QByteArray verb, QByteArray body,
                                      HttpOptions options = {})
{
    return awaitError<NetworkError>(httpSend(std::move(request), std::move(verb), std::move(body), {}, options));
}

QNetworkRequest bearerRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer secret-token");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    return request;
}

// Sends one GET and notes its status (0 when it failed) and whether it was
// cancelled.
struct Sent {
    int status = 0;
    bool cancelled = false;
    bool ended = false;
};
QCoro::Task<> get(QNetworkRequest request, CancelFlag cancel, Sent* sent)
{
    try {
        const HttpResponse response = co_await httpSend(request, "GET"_ba, {}, cancel);
        sent->status = response.status;
    } catch (const Cancelled&) {
        sent->cancelled = true;
    } catch (...) {
    }
    sent->ended = true;
}

// The replies Qt holds now.
qsizetype repliesMade()
{
    return network().findChildren<QNetworkReply*>().size();
}

// The replies Qt holds for `server` that have not ended.
qsizetype repliesInFlightTo(const QUrl& server)
{
    qsizetype count = 0;
    for (const QNetworkReply* reply : network().findChildren<QNetworkReply*>())
        count += !reply->isFinished() && reply->url().port() == server.port();
    return count;
}

// "サーバ（127.0.0.1:port）"
QString serverAt(const QUrl& url)
{
    return u"サーバ（127.0.0.1:"_s + QString::number(url.port()) + u"）"_s;
}
} // namespace

class HttpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestCancelledBeforeItWentOut();
    void redirectToAnotherOriginIsNotFollowed_data();
    void redirectToAnotherOriginIsNotFollowed();
    void redirectWithinTheOriginIsFollowed();
    void tricklingAnswerEndsAtTheDeadline();
    void silenceAfterARedirectEndsAtTheIdleTimeOut_data();
    void silenceAfterARedirectEndsAtTheIdleTimeOut();
    void answerCutShortIsAConnectionFailure_data();
    void answerCutShortIsAConnectionFailure();
    void burstOfRequestsIsHandedOverAFewAPass();
    void requestCancelledWhileItWaitsItsTurn();
    void fewRequestsAreInFlightToOneServerInTheOrderAsked();
    void cancelledAndFailedRequestsGiveTheirPlaceBack();
    void requestThatCreatesIsSentOnce_data();
    void requestThatCreatesIsSentOnce();
    void requestThatCreatesAndNeverWentOutIsNoUnknown();
};

// Qt signals finished() twice for a reply aborted before its request was
// written: once from abort() and once more later. The second must reach no
// coroutine.
void HttpTest::requestCancelledBeforeItWentOut()
{
    int delay = 0;
    RawHttpServer server([&](const RawRequest&) {
        RawReply reply = RawReply::json(200, "{}");
        reply.delayMs = delay;
        return reply;
    });
    QVERIFY(server.listen());
    const QNetworkRequest request(QUrl(server.url().toString() + u"/x"_s));

    // A first request leaves a kept-alive connection behind.
    bool first = false;
    send(request, {}, &first);
    QVERIFY(waitUntil([&] { return first; }));

    delay = 60000;
    bool cancelled = false;
    CancelFlag cancel;
    send(request, cancel, &cancelled);
    cancel.cancel();
    QVERIFY(cancelled);

    // The late second finished() comes while the next request runs.
    delay = 0;
    for (int i = 0; i < 3; ++i) {
        bool next = false;
        send(request, {}, &next);
        QVERIFY(waitUntil([&] { return next; }));
    }
    QTest::qWait(50);
}

void HttpTest::redirectToAnotherOriginIsNotFollowed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("302 of a read") << 302 << "GET"_ba;
    QTest::newRow("301 of a read") << 301 << "GET"_ba;
    QTest::newRow("303 of a post") << 303 << "POST"_ba;
    QTest::newRow("307 of a post") << 307 << "POST"_ba;
    QTest::newRow("308 of a post") << 308 << "POST"_ba;
}

// The token and the body stay with the server they were meant for, whatever
// that server answers.
void HttpTest::redirectToAnotherOriginIsNotFollowed()
{
    QFETCH(int, status);
    QFETCH(QByteArray, verb);
    QList<RawRequest> elsewhere;
    RawHttpServer other([&](const RawRequest& request) {
        elsewhere.append(request);
        return RawReply::json(200, R"({"data":{}})");
    });
    QVERIFY(other.listen());
    RawHttpServer api([&](const RawRequest&) {
        RawReply reply = RawReply::json(status, {});
        reply.headers.append({"Location", other.url().toEncoded() + "/collect"});
        return reply;
    });
    QVERIFY(api.listen());

    const auto error = failureOf(bearerRequest(QUrl(api.url().toString() + u"/graphql"_s)), verb,
                                 R"({"query":"{ viewer { login } }"})");
    QTest::qWait(100);
    QVERIFY(elsewhere.isEmpty());
    QVERIFY(error);
    QCOMPARE(error->kind(), NetworkError::Kind::Transport);
    QCOMPARE(problemFrom(std::make_exception_ptr(*error)).message,
             serverAt(api.url()) + u"が要求を別のサーバへ転送しようとしたため、中止しました。"_s);
}

void HttpTest::redirectWithinTheOriginIsFollowed()
{
    QList<RawRequest> seen;
    RawHttpServer api([&](const RawRequest& request) {
        seen.append(request);
        if (request.path() == u"/old"_s) {
            RawReply reply = RawReply::json(302, {});
            reply.headers.append({"Location"_ba, "/new"_ba});
            return reply;
        }
        return RawReply::json(200, R"({"ok":true})");
    });
    QVERIFY(api.listen());
    const HttpResponse response = await(httpSend(bearerRequest(QUrl(api.url().toString() + u"/old"_s)), "GET"_ba, {}));
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, R"({"ok":true})"_ba);
    // (Qt at times sends the first request twice when it has a body, even
    // an empty one.)
    QCOMPARE(seen.last().path(), u"/new"_s);
    QCOMPARE(seen.last().header("Authorization"), "Bearer secret-token"_ba);
}

// One byte every 100 ms never lets the idle time-out (300 ms) fire; the
// deadline (1 s) ends the request all the same.
void HttpTest::tricklingAnswerEndsAtTheDeadline()
{
    RawHttpServer server([](const RawRequest&) {
        RawReply reply = RawReply::json(200, QByteArray(2000, ' ') + "{}");
        reply.trickleMs = 100;
        return reply;
    });
    QVERIFY(server.listen());
    QElapsedTimer elapsed;
    elapsed.start();
    const auto error = failureOf(QNetworkRequest(QUrl(server.url().toString() + u"/slow"_s)), "GET"_ba, {},
                                 {.timeout = std::chrono::milliseconds(300),
                                  .deadline = std::chrono::seconds(1),
                                  .service = u"GitHub"_s});
    QVERIFY(error);
    QCOMPARE(error->kind(), NetworkError::Kind::TimedOut);
    QVERIFY2(elapsed.elapsed() < 5000, QByteArray::number(elapsed.elapsed()).constData());
    // It names the service and its host, in Japanese.
    const Problem problem = problemFrom(std::make_exception_ptr(*error));
    QCOMPARE(problem.message, u"GitHub（127.0.0.1:"_s + QString::number(server.url().port())
                                  + u"）への要求がタイムアウトになりました。ネットワークの接続を確かめてから、"
                                    u"もう一度試してください。"_s);
    QVERIFY2(!problem.detail.value_or(QString()).contains(u"within"_s), qPrintable(problem.detail.value_or(QString())));
}

void HttpTest::silenceAfterARedirectEndsAtTheIdleTimeOut_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("toAnotherHost");
    QTest::addColumn<int>("redirects");
    QTest::newRow("302 within the origin") << "GET"_ba << false << 1;
    QTest::newRow("three 302s within the origin") << "GET"_ba << false << 3;
    QTest::newRow("307 of a post within the origin") << "POST"_ba << false << 1;
    QTest::newRow("302 to another host") << "GET"_ba << true << 1;
    QTest::newRow("two 302s, then another host") << "GET"_ba << true << 3;
}

// A server that accepts the connection and then sends nothing fails the
// request after the idle time-out, whether or not a redirect led there; the
// failure names the host that went silent.
void HttpTest::silenceAfterARedirectEndsAtTheIdleTimeOut()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, toAnotherHost);
    QFETCH(int, redirects);
    RawHttpServer silent([](const RawRequest&) {
        RawReply reply;
        reply.silent = true;
        return reply;
    });
    QVERIFY(silent.listen());
    RawHttpServer first([&](const RawRequest& request) {
        const int step = request.path().mid(u"/step"_s.size()).toInt();
        if (request.path() == u"/silent"_s) {
            RawReply reply;
            reply.silent = true;
            return reply;
        }
        RawReply reply = RawReply::json(verb == "POST" ? 307 : 302, {});
        const bool last = step + 1 >= redirects;
        const QByteArray next = !last ? "/step" + QByteArray::number(step + 1)
            : toAnotherHost           ? silent.url().toEncoded() + "/archive.zip"
                                      : "/silent"_ba;
        reply.headers.append({"Location"_ba, next});
        return reply;
    });
    QVERIFY(first.listen());

    QNetworkRequest request(QUrl(first.url().toString() + u"/step0"_s));
    const QUrl silentAt = toAnotherHost ? silent.url() : first.url();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto error = failureOf(request, verb, verb == "POST" ? "{}"_ba : QByteArray(),
                                 {.timeout = std::chrono::milliseconds(300),
                                  .deadline = std::chrono::seconds(60),
                                  .service = u"更新の配信元"_s,
                                  .foreignRedirects = toAnotherHost ? 5 : 0});
    QVERIFY(error);
    // Well before the deadline: the idle time-out ended it.
    QVERIFY2(elapsed.elapsed() < 10000, QByteArray::number(elapsed.elapsed()).constData());
    QCOMPARE(error->kind(), NetworkError::Kind::TimedOut);
    QCOMPARE(problemFrom(std::make_exception_ptr(*error)).message,
             u"更新の配信元（127.0.0.1:"_s + QString::number(silentAt.port())
                 + u"）への要求がタイムアウトになりました。ネットワークの接続を確かめてから、"
                   u"もう一度試してください。"_s);
}

void HttpTest::answerCutShortIsAConnectionFailure_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("fewer bytes than Content-Length")
        << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"items\":["_ba;
    QTest::newRow("connection closed in the head")
        << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Len"_ba;
    QTest::newRow("more bytes promised after a whole JSON object")
        << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\n\r\n{\"items\":[]}"_ba;
}

void HttpTest::answerCutShortIsAConnectionFailure()
{
    QFETCH(QByteArray, raw);
    RawHttpServer server([&](const RawRequest&) {
        RawReply reply;
        reply.raw = raw;
        return reply;
    });
    QVERIFY(server.listen());
    const auto error = failureOf(QNetworkRequest(QUrl(server.url().toString() + u"/cut"_s)), "GET"_ba, {});
    QVERIFY(error);
    QCOMPARE(error->kind(), NetworkError::Kind::Transport);
    const QString message = problemFrom(std::make_exception_ptr(*error)).message;
    QVERIFY2(message.startsWith(serverAt(server.url())), qPrintable(message));
    QVERIFY2(message.endsWith(u"インターネットにつながっているか確かめてください。"_s), qPrintable(message));
}

// A week of many calendars asks for dozens of ranges at once: they are not
// all handed to Qt in the pass that asks (each costs the window's thread
// there and in the next pass), and every one is sent once and answered.
void HttpTest::burstOfRequestsIsHandedOverAFewAPass()
{
    QStringList asked;
    RawHttpServer server([&](const RawRequest& request) {
        asked << request.path();
        return RawReply::json(200, "{}");
    });
    QVERIFY(server.listen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype before = repliesMade();

    constexpr int Burst = 66;
    std::vector<Sent> sent(Burst);
    for (int i = 0; i < Burst; ++i)
        get(QNetworkRequest(QUrl(server.url().toString() + u"/r"_s + QString::number(i))), {}, &sent[size_t(i)]);
    const qsizetype madeAtOnce = repliesMade() - before;
    QVERIFY2(madeAtOnce > 0 && madeAtOnce < Burst, qPrintable(QString::number(madeAtOnce)));

    QVERIFY(waitUntil([&] { return std::all_of(sent.begin(), sent.end(), [](const Sent& s) { return s.ended; }); }));
    for (const Sent& s : sent)
        QCOMPARE(s.status, 200);
    QCOMPARE(asked.size(), Burst);
    asked.sort();
    asked.removeDuplicates();
    QCOMPARE(asked.size(), Burst);
}

// One that waits its turn and is cancelled ends at once and is never sent.
void HttpTest::requestCancelledWhileItWaitsItsTurn()
{
    QStringList asked;
    RawHttpServer server([&](const RawRequest& request) {
        asked << request.path();
        return RawReply::json(200, "{}");
    });
    QVERIFY(server.listen());
    constexpr int Burst = 30;
    std::vector<Sent> sent(Burst);
    CancelFlag last;
    for (int i = 0; i < Burst; ++i)
        get(QNetworkRequest(QUrl(server.url().toString() + u"/r"_s + QString::number(i))),
            i == Burst - 1 ? last : CancelFlag(), &sent[size_t(i)]);
    QVERIFY(!sent.back().ended);
    last.cancel();
    QVERIFY(sent.back().ended);
    QVERIFY(sent.back().cancelled);

    QVERIFY(waitUntil([&] { return std::all_of(sent.begin(), sent.end(), [](const Sent& s) { return s.ended; }); }));
    QCOMPARE(asked.size(), Burst - 1);
    QVERIFY(!asked.contains(u"/r"_s + QString::number(Burst - 1)));
    for (int i = 0; i + 1 < Burst; ++i)
        QCOMPARE(sent[size_t(i)].status, 200);
}

// Thousands of requests to one server (a calendar list of thousands of
// selected calendars): a few at a time are in flight, each batch the next
// ones asked, while a request to another server goes out at once; each is
// sent once and answered.
void HttpTest::fewRequestsAreInFlightToOneServerInTheOrderAsked()
{
    QStringList asked;
    RawHttpServer server([&](const RawRequest& request) {
        asked << request.path();
        return RawReply::json(200, "{}");
    });
    QVERIFY(server.listen());
    RawHttpServer other([](const RawRequest&) { return RawReply::json(200, "{}"); });
    QVERIFY(other.listen());
    constexpr int Many = 40;
    constexpr int Few = 6;
    server.hold();
    std::vector<Sent> sent(Many);
    for (int i = 0; i < Many; ++i)
        get(QNetworkRequest(QUrl(server.url().toString() + u"/r"_s + QString::number(i))), {}, &sent[size_t(i)]);
    QVERIFY(waitUntil([&] { return server.heldCount() == Few; }));
    QTest::qWait(100);
    QCOMPARE(server.heldCount(), Few);
    QCOMPARE(repliesInFlightTo(server.url()), Few);

    Sent elsewhere;
    get(QNetworkRequest(QUrl(other.url().toString() + u"/elsewhere"_s)), {}, &elsewhere);
    QVERIFY(waitUntil([&] { return elsewhere.ended; }));
    QCOMPARE(elsewhere.status, 200);

    for (int first = 0; first < Many; first += Few) {
        const int batch = std::min(Few, Many - first);
        QVERIFY(waitUntil([&] { return server.heldCount() == batch; }));
        QVERIFY(repliesInFlightTo(server.url()) <= Few);
        const qsizetype seen = asked.size();
        server.release();
        server.hold();
        QCOMPARE(asked.size(), seen + batch);
        QStringList got = asked.mid(seen);
        QStringList expected;
        for (int i = first; i < first + batch; ++i)
            expected << u"/r"_s + QString::number(i);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }
    server.release();
    QVERIFY(waitUntil([&] { return std::all_of(sent.begin(), sent.end(), [](const Sent& s) { return s.ended; }); }));
    for (const Sent& s : sent)
        QCOMPARE(s.status, 200);
    QCOMPARE(asked.size(), Many);
}

// Requests that end without an answer (cancelled while they wait or while
// they run, or refused by the server) leave no place taken: the server
// takes a new burst as before.
void HttpTest::cancelledAndFailedRequestsGiveTheirPlaceBack()
{
    QStringList asked;
    RawHttpServer server([&](const RawRequest& request) {
        asked << request.path();
        return RawReply::json(200, "{}");
    });
    QVERIFY(server.listen());
    const auto burst = [&](const QString& base, int count, const CancelFlag& cancel) {
        auto sent = std::make_unique<std::vector<Sent>>(size_t(count));
        for (int i = 0; i < count; ++i)
            get(QNetworkRequest(QUrl(base + u"/r"_s + QString::number(i))), cancel, &(*sent)[size_t(i)]);
        return sent;
    };
    const auto allEnded = [](const std::vector<Sent>& sent) {
        return std::all_of(sent.begin(), sent.end(), [](const Sent& s) { return s.ended; });
    };

    server.hold();
    CancelFlag stop;
    const auto cancelled = burst(server.url().toString(), 20, stop);
    QVERIFY(waitUntil([&] { return server.heldCount() == 6; }));
    stop.cancel();
    QVERIFY(waitUntil([&] { return allEnded(*cancelled); }));
    for (const Sent& s : *cancelled)
        QVERIFY(s.cancelled);

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 refusing = closed.serverPort();
    closed.close();
    const auto refused = burst(u"http://127.0.0.1:"_s + QString::number(refusing), 20, {});
    QVERIFY(waitUntil([&] { return allEnded(*refused); }));
    for (const Sent& s : *refused)
        QCOMPARE(s.status, 0);

    server.release();
    QTest::qWait(50);
    const qsizetype before = asked.size();
    const auto later = burst(server.url().toString(), 20, {});
    QVERIFY(waitUntil([&] { return allEnded(*later); }));
    for (const Sent& s : *later)
        QCOMPARE(s.status, 200);
    QCOMPARE(asked.size() - before, 20);
}

// A request that makes something (a comment, a meeting, an event) whose
// connection closes before any answer has reached the server: Qt would send
// it again on a new connection, and the server would make a second one.
// It goes out once, and the user is told that it may have been made.
void HttpTest::requestThatCreatesIsSentOnce_data()
{
    QTest::addColumn<bool>("keptAlive"); // a connection an earlier answer left open
    QTest::addColumn<QString>("end");    // how the server ends the connection
    for (const bool kept : {false, true}) {
        const QString connection = kept ? u"kept-alive connection, "_s : u"new connection, "_s;
        QTest::newRow(qPrintable(connection + u"closed"_s)) << kept << u"close"_s;
        QTest::newRow(qPrintable(connection + u"reset"_s)) << kept << u"reset"_s;
        QTest::newRow(qPrintable(connection + u"head cut short"_s)) << kept << u"head"_s;
    }
}

void HttpTest::requestThatCreatesIsSentOnce()
{
    QFETCH(bool, keptAlive);
    QFETCH(QString, end);
    int made = 0;
    RawHttpServer server([&](const RawRequest& request) {
        if (request.path() == u"/warm"_s)
            return RawReply::json(200, "{}");
        ++made;
        RawReply reply;
        if (end == u"reset"_s)
            reply.drop = true;
        else if (end == u"head"_s)
            reply.raw = "HTTP/1.1 201 Created\r\nContent-Ty"_ba;
        else
            reply.raw = QByteArray();
        return reply;
    });
    QVERIFY(server.listen());
    if (keptAlive)
        QCOMPARE(test::await(httpSend(QNetworkRequest(QUrl(server.url().toString() + u"/warm"_s)), "GET"_ba, {})).status,
                 200);

    const QString told = u"メモが作られたかもしれません。"_s;
    HttpOptions options;
    options.service = u"メモ帳"_s;
    options.unknownOutcome = told;
    const auto error = awaitError<NetworkError>(
        httpSend(bearerRequest(QUrl(server.url().toString() + u"/memos"_s)), "POST"_ba, R"({"text":"x"})", {}, options));
    QVERIFY(error);
    QTest::qWait(100); // a request sent again would have come by now
    QCOMPARE(made, 1);
    QVERIFY(error->outcomeUnknown());
    const Problem problem = problemFrom(std::make_exception_ptr(*error));
    QCOMPARE(problem.message, u"メモ帳のサーバ（127.0.0.1:"_s + QString::number(server.port())
                                  + u"）から答えが届く前に接続が切れました。"_s + told);
    QVERIFY2(!problem.message.contains(u"接続できませんでした"_s), qPrintable(problem.message));

    // The host is not spoiled for what comes next.
    const HttpResponse next
        = test::await(httpSend(QNetworkRequest(QUrl(server.url().toString() + u"/warm"_s)), "GET"_ba, {}));
    QCOMPARE(next.status, 200);
}

// A request that could not reach the server made nothing: that is said as
// for any other request.
void HttpTest::requestThatCreatesAndNeverWentOutIsNoUnknown()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there now
    HttpOptions options;
    options.service = u"メモ帳"_s;
    options.unknownOutcome = u"メモが作られたかもしれません。"_s;
    const auto error = awaitError<NetworkError>(httpSend(
        bearerRequest(QUrl(u"http://127.0.0.1:%1/memos"_s.arg(port))), "POST"_ba, R"({"text":"x"})", {}, options));
    QVERIFY(error);
    QVERIFY(!error->outcomeUnknown());
    QCOMPARE(error->code(), QNetworkReply::ConnectionRefusedError);
    const QString message = problemFrom(std::make_exception_ptr(*error)).message;
    QVERIFY2(message.endsWith(u"インターネットにつながっているか確かめてください。"_s), qPrintable(message));
}

TESSALY_TEST_MAIN(HttpTest)
#include "HttpTest.moc"
