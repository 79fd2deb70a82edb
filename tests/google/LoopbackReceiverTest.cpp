/*
 * Runs a LoopbackReceiver against real TCP connections on the loopback address and checks both the
 * bytes a browser would get and how the wait for the redirect ends. The usual path is start() for
 * a port, waitForRedirect() for a task, exchange() to play the browser, split() to take the answer
 * apart and test::await() to collect the URL. Requests other than the awaited redirect must leave
 * the wait pending, so those tests send a good redirect afterwards to show it still works. Other
 * tests cover cancelling, destruction, port binding and limits, and the static parsing functions
 * are called directly without a socket.
 */
#include "core/Cancel.h"
#include "core/Problem.h"
#include "google/LoopbackReceiver.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// The page the browser gets back, line by line.
const QByteArray receiverReturnPage = QByteArrayList{
    R"(<!doctype html><html lang="ja"><meta charset="utf-8"><title>TESSALY</title>)",
    R"(<body style="margin:0;height:100vh;display:grid;place-items:center;background:#131616;color:#fff;font-family:-apple-system,sans-serif">)",
    R"(<div style="text-align:center"><p style="font-size:20px;font-weight:700">TESSALY に戻ってください</p>)",
    R"p(<p style="font-size:14px;color:rgba(255,255,255,.48)">このタブは閉じてかまいません。</p></div></body></html>)p",
}.join('\n');

// A raw HTTP client: sends `chunks` (pausing between them so the receiver
// sees them apart), optionally half-closes, and returns every byte of the
// answer up to the server's close.
QByteArray exchange(quint16 port, const QList<QByteArray>& chunks, bool halfClose = false)
{
    QTcpSocket socket;
    QByteArray answer;
    // Collects data as it arrives. The lambda refers to locals of this function, which is fine
    // because the socket dies before it returns.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The text returned on failure has no line end, so split() turns it into an empty Reply and
    // the caller's status line check fails.
    if (!test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return "no connection";
    for (const QByteArray& chunk : chunks) {
        socket.write(chunk);
        socket.flush();
        // The condition never holds, so this is a plain 50 ms pause in which events are still
        // handled. Without it TCP could merge neighbouring chunks into one read.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    // Closes the sending direction alone, so the receiver sees the end of input while this side
    // can still read an answer. QTcpSocket has no call for that, hence the system call on its
    // descriptor.
    if (halfClose)
        ::shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    // The server's close marks the end of the answer. The result is not checked: if the close does
    // not come in time, whatever has arrived is returned and the caller's comparison decides.
    test::waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    answer += socket.readAll();
    return answer;
}

// An HTTP answer in three parts, without the line ends that separate them. All three stay empty
// when the header block is incomplete.
struct Reply {
    QByteArray statusLine;
    QByteArray headers;
    QByteArray body;
};

// Cuts at the first line end and the first blank line. For "HTTP/1.1 404 Not Found\r\nA:
// b\r\n\r\nxy", eol is 22 and end is 28, so the headers are the 28 - 22 - 2 = 4 bytes from 24, "A:
// b", and the body starts at 32.
Reply split(const QByteArray& raw)
{
    Reply r;
    const qsizetype eol = raw.indexOf("\r\n");
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (eol < 0 || end < 0)
        return r;
    r.statusLine = raw.left(eol);
    r.headers = raw.mid(eol + 2, end - eol - 2);
    r.body = raw.mid(end + 4);
    return r;
}

// The whole header block is compared as one string, so the order and spelling of the headers
// count, and an additional header makes the tests fail.
QByteArray headersFor(qsizetype length)
{
    return "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(length)
        + "\r\nConnection: close";
}

} // namespace

// Tests that need a receiver create their own, so no port, outcome or expected state carries over
// from one slot to the next.
class LoopbackReceiverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redirectGetsThePageAndEndsTheWait_data();
    void redirectGetsThePageAndEndsTheWait();
    void otherRequestsGet404AndTheWaitGoesOn_data();
    void otherRequestsGet404AndTheWaitGoesOn();
    void requestLineIsBufferedAcrossChunks();
    void overlongRequestIsAnsweredAtTheLimit();
    void secondRedirectDoesNotChangeTheOutcome();
    void cancelBeforeTheWaitEndsItAtOnce();
    void cancelAfterARedirectChangesNothing();
    void destroyingTheReceiverEndsTheWait();
    void bindsTheGivenOrAFreePort();
    void stopEndsListening();
    void queryItemsKeepOrderAndMissingValues();
    void parsesTheRequestLine_data();
    void parsesTheRequestLine();
    void redirectOfAnotherSignInIsAnsweredAndTheWaitGoesOn_data();
    void redirectOfAnotherSignInIsAnsweredAndTheWaitGoesOn();
    void connectionWithoutARequestLineIsDropped();
    void manyUnfinishedConnectionsDoNotShutTheBrowserOut();
    void listeningFailureReachesTheUser();
};

// The query column is what the awaited URL must carry, still undecoded. No expected state is set
// in this test, so a code or error item is enough to count as a redirect.
void LoopbackReceiverTest::redirectGetsThePageAndEndsTheWait_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("query");
    QTest::newRow("code and state")
        << "GET /?code=4/0Ab-x_y&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"_ba << u"code=4/0Ab-x_y&state=s1"_s;
    QTest::newRow("error and state")
        << "GET /?error=access_denied&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"_ba
        << u"error=access_denied&state=s1"_s;
    // Several spaces in a row act as one separator; splitting at each single space would yield an
    // empty target.
    QTest::newRow("runs of spaces") << "GET    /cb?code=c   HTTP/1.1\r\n\r\n"_ba << u"code=c"_s;
    // The presence of the name decides, with or without a value.
    QTest::newRow("code without value") << "GET /?code HTTP/1.1\r\n\r\n"_ba << u"code"_s;
}

void LoopbackReceiverTest::redirectGetsThePageAndEndsTheWait()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, query);
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    // The wait is taken before the request arrives here. secondRedirectDoesNotChangeTheOutcome
    // takes it afterwards, and both orders must deliver the URL.
    auto wait = receiver.waitForRedirect();

    const Reply reply = split(exchange(port, {request}));
    QCOMPARE(reply.statusLine, "HTTP/1.1 200 OK"_ba);
    const QByteArray page = receiverReturnPage;
    QCOMPARE(reply.headers, headersFor(page.size()));
    QCOMPARE(reply.body, page);
    // Content-Length counts bytes: the Japanese lines make it longer than
    // the number of characters.
    QVERIFY(page.size() > QString::fromUtf8(page).size());
    // Four lines joined by line feeds give three of them and none at the end.
    QCOMPARE(page.count('\n'), 3);
    QVERIFY(!page.endsWith('\n'));

    const QUrl url = test::await(std::move(wait));
    QCOMPARE(url.query(), query);
}

// halfClose is set for the rows whose request line never ends. The others are complete lines that
// must be answered although they are no redirect.
void LoopbackReceiverTest::otherRequestsGet404AndTheWaitGoesOn_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("halfClose");
    QTest::newRow("icon") << "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"_ba << false;
    QTest::newRow("other items") << "GET /?state=s&scope=x HTTP/1.1\r\n\r\n"_ba << false;
    QTest::newRow("code only in the path") << "GET /code/error HTTP/1.1\r\n\r\n"_ba << false;
    QTest::newRow("one word") << "GET\r\n\r\n"_ba << false;
    QTest::newRow("nothing sent") << QByteArray() << true;
    QTest::newRow("no line end before close") << "GET /?code=1"_ba << true;
    QTest::newRow("invalid utf-8") << "GET /?code=\xff\xfe HTTP/1.1\r\n\r\n"_ba << false;
    // The code item is there, but %zz is no valid escape, so no URL can be made of it and the wait
    // must not end.
    QTest::newRow("not a URL") << "GET /?code=%zz HTTP/1.1\r\n\r\n"_ba << false;
}

void LoopbackReceiverTest::otherRequestsGet404AndTheWaitGoesOn()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, halfClose);
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    bool ended = false;
    // The references are passed as parameters, not captured. The lambda object is gone after this
    // statement while the coroutine is still suspended; captures would go with it, whereas
    // parameters live on in the coroutine frame.
    auto wait = [](LoopbackReceiver& r, bool& ended) -> QCoro::Task<> {
        co_await r.waitForRedirect();
        ended = true;
    }(receiver, ended);

    // An empty request becomes an empty chunk list, so exchange() writes nothing and goes straight
    // to the half-close.
    const QByteArray raw = exchange(port, request.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{request}, halfClose);
    // A client that stops sending before its request line ends cannot be
    // answered any more.
    QCOMPARE(raw, halfClose ? QByteArray() : "HTTP/1.1 404 Not Found\r\n"_ba + headersFor(0) + "\r\n\r\n");
    QVERIFY(!ended);

    // A valid redirect on a new connection must now end the same wait, which shows that the first
    // request neither ended nor broke it.
    split(exchange(port, {"GET /?code=late HTTP/1.1\r\n\r\n"}));
    QVERIFY(test::waitUntil([&] { return ended; }));
}

void LoopbackReceiverTest::requestLineIsBufferedAcrossChunks()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    auto wait = receiver.waitForRedirect();
    // The cuts fall inside a name, inside another name and between \r and \n, so the state comes
    // out right just when bytes are gathered until the full line end has been seen.
    const Reply reply = split(exchange(port, {"GET /?co", "de=abc&st", "ate=xyz HTTP/1.1\r", "\nHost: x\r\n\r\n"}));
    QCOMPARE(reply.statusLine, "HTTP/1.1 200 OK"_ba);
    QCOMPARE(LoopbackReceiver::queryValue(test::await(std::move(wait)), u"state"_s), u"xyz"_s);
}

void LoopbackReceiverTest::overlongRequestIsAnsweredAtTheLimit()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    // The 8 bytes of "GET /?x=" put the request 8 bytes over the limit. It has no line end, so the
    // answer can come from its length alone.
    const QByteArray huge = "GET /?x=" + QByteArray(LoopbackReceiver::MaxRequestBytes, 'a');
    const QByteArray raw = exchange(port, {huge});
    // 24 bytes are the 22 of the status line plus its line end.
    QCOMPARE(raw.left(24), "HTTP/1.1 404 Not Found\r\n"_ba);
}

// No wait exists while the two redirects arrive, so the receiver has to store the first one. The
// second browser tab still gets the normal page, and neither it nor cancel() may replace the
// stored URL.
void LoopbackReceiverTest::secondRedirectDoesNotChangeTheOutcome()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    QCOMPARE(split(exchange(port, {"GET /?code=first&state=a HTTP/1.1\r\n\r\n"})).statusLine, "HTTP/1.1 200 OK"_ba);
    const Reply second = split(exchange(port, {"GET /?code=second&state=b HTTP/1.1\r\n\r\n"}));
    QCOMPARE(second.statusLine, "HTTP/1.1 200 OK"_ba);
    QCOMPARE(second.body, receiverReturnPage);
    receiver.cancel();
    // The outcome stays, for this wait and any later one.
    const QUrl first = test::await(receiver.waitForRedirect());
    const QUrl again = test::await(receiver.waitForRedirect());
    QCOMPARE(LoopbackReceiver::queryValue(first, u"code"_s), u"first"_s);
    QCOMPARE(again, first);
}

void LoopbackReceiverTest::cancelBeforeTheWaitEndsItAtOnce()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    receiver.cancel();
    // The short limit is what checks "at once": the cancellation came before the wait and has to
    // be remembered for it.
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(receiver.waitForRedirect(), std::chrono::milliseconds(500)));
    // Cancelling does not stop listening; a redirect now changes nothing.
    QVERIFY(receiver.isListening());
    QCOMPARE(split(exchange(port, {"GET /?code=c HTTP/1.1\r\n\r\n"})).statusLine, "HTTP/1.1 200 OK"_ba);
    // Being cancelled is as final as a redirect: whichever comes first settles this wait and later
    // ones, though the browser is still answered.
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(receiver.waitForRedirect(), std::chrono::milliseconds(500)));
}

void LoopbackReceiverTest::cancelAfterARedirectChangesNothing()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    auto wait = receiver.waitForRedirect();
    // exchange() returns after the server has closed the connection, so the redirect has been
    // handled by the time cancel() is called.
    exchange(port, {"GET /?code=c HTTP/1.1\r\n\r\n"});
    receiver.cancel();
    QCOMPARE(LoopbackReceiver::queryValue(test::await(std::move(wait)), u"code"_s), u"c"_s);
}

void LoopbackReceiverTest::destroyingTheReceiverEndsTheWait()
{
    // Created with new so that it can be destroyed while the task is still held. The task outlives
    // the receiver and must finish with Cancelled instead of hanging.
    auto* receiver = new LoopbackReceiver;
    receiver->start();
    auto wait = receiver->waitForRedirect();
    delete receiver;
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(wait), std::chrono::milliseconds(500)));
}

void LoopbackReceiverTest::bindsTheGivenOrAFreePort()
{
    LoopbackReceiver any;
    const quint16 chosen = any.start();
    QVERIFY(chosen != 0);
    QCOMPARE(any.port(), chosen);

    // The probe lets the system choose a port and gives it up at the end of the block, so that the
    // next receiver can ask for that exact number.
    quint16 free = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        free = probe.serverPort();
    }
    LoopbackReceiver fixed(free);
    QCOMPARE(fixed.start(), free);

    // The receiver named fixed is still listening on this port, so start() has to throw. Without
    // the QFAIL a start() that returned normally would pass unnoticed.
    LoopbackReceiver taken(free);
    try {
        taken.start();
        QFAIL("bound a port that is in use");
    } catch (const LoopbackError& e) {
        // Just the beginning is compared, because the reason that follows in brackets depends on
        // the system.
        QVERIFY(e.message().startsWith(u"ブラウザからの戻りを受け取る準備ができませんでした"_s));
    }
}

void LoopbackReceiverTest::stopEndsListening()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    receiver.stop();
    QVERIFY(!receiver.isListening());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // connectToHost() leaves the unconnected state, so being back in it means the attempt is over.
    // The error then tells a refused connection, as expected when nothing listens, from other
    // failures.
    QVERIFY(test::waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

// The list keeps order and duplicates, and tells "error" without an equals sign (nullopt) from
// "empty=" (an empty string). Percent escapes are decoded but a plus sign stays a plus, so
// %E6%97%A5+1 becomes 日+1.
void LoopbackReceiverTest::queryItemsKeepOrderAndMissingValues()
{
    using Item = LoopbackReceiver::QueryItem;
    const QUrl url(u"http://127.0.0.1/?b=2&error&error=x&a=%E6%97%A5+1&empty="_s, QUrl::StrictMode);
    const QList<Item> expected{
        {u"b"_s, u"2"_s}, {u"error"_s, std::nullopt}, {u"error"_s, u"x"_s}, {u"a"_s, u"日+1"_s}, {u"empty"_s, u""_s}};
    QCOMPARE(LoopbackReceiver::queryItems(url), expected);
    // The first item of that name counts, even though a later one has the value x. A nullopt can
    // therefore mean a missing name or a name without a value.
    QCOMPARE(LoopbackReceiver::queryValue(url, u"error"_s), std::optional<QString>());
    QCOMPARE(LoopbackReceiver::queryValue(url, u"empty"_s), std::optional<QString>(u""_s));
    QCOMPARE(LoopbackReceiver::queryValue(url, u"missing"_s), std::optional<QString>());
}

// The static parser knows no port, so the expected URLs have none. A missing or unusable target
// falls back to the root path, which drops its query and so cannot count as a redirect.
void LoopbackReceiverTest::parsesTheRequestLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("url"); // empty: no URL
    QTest::addColumn<bool>("redirect");
    QTest::newRow("redirect") << "GET /?code=c&state=s HTTP/1.1"_ba << u"http://127.0.0.1/?code=c&state=s"_s << true;
    QTest::newRow("error") << "GET /cb?error=access_denied HTTP/1.1"_ba << u"http://127.0.0.1/cb?error=access_denied"_s
                           << true;
    QTest::newRow("icon") << "GET /favicon.ico HTTP/1.1"_ba << u"http://127.0.0.1/favicon.ico"_s << false;
    QTest::newRow("one word") << "GET"_ba << u"http://127.0.0.1/"_s << false;
    QTest::newRow("empty") << QByteArray() << u"http://127.0.0.1/"_s << false;
    // A target that is no path could put another host in front of it.
    QTest::newRow("another host") << "GET @example.com/?code=c HTTP/1.1"_ba << u"http://127.0.0.1/"_s << false;
    QTest::newRow("query alone") << "GET ?code=c HTTP/1.1"_ba << u"http://127.0.0.1/"_s << false;
    // A bad escape leaves no URL at all, while the invalid UTF-8 of the next row falls back to the
    // root path. Neither is a redirect, despite the code item.
    QTest::newRow("bad escape") << "GET /?code=%zz HTTP/1.1"_ba << QString() << false;
    QTest::newRow("invalid UTF-8") << "GET /?code=\xff HTTP/1.1"_ba << u"http://127.0.0.1/"_s << false;
}

void LoopbackReceiverTest::parsesTheRequestLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, url);
    QFETCH(bool, redirect);
    const LoopbackReceiver::Request request = LoopbackReceiver::parseRequestLine(line);
    QCOMPARE(request.url.toString(QUrl::FullyEncoded), url);
    QCOMPARE(request.redirect, redirect);
}

// These requests would all count as redirects if no state were expected. The test expects "s1", so
// the row with "s" also shows that a matching beginning is not enough.
void LoopbackReceiverTest::redirectOfAnotherSignInIsAnsweredAndTheWaitGoesOn_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("code, other state") << "GET /?code=c&state=other HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("code, no state") << "GET /?code=c HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("error, no state") << "GET /?error=access_denied HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("error, other state") << "GET /?error=access_denied&state=s HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("state without value") << "GET /?code=c&state HTTP/1.1\r\n\r\n"_ba;
}

void LoopbackReceiverTest::redirectOfAnotherSignInIsAnsweredAndTheWaitGoesOn()
{
    QFETCH(QByteArray, request);
    LoopbackReceiver receiver;
    // Set before start(), so the receiver never listens without knowing which state to demand.
    receiver.setExpectedState(u"s1"_s);
    const quint16 port = receiver.start();
    bool ended = false;
    // Sets the flag when the wait ends and passes the URL on, so the test can check that nothing
    // has happened yet and later await the same task for the result.
    auto wait = [](LoopbackReceiver& r, bool& ended) -> QCoro::Task<QUrl> {
        QUrl url = co_await r.waitForRedirect();
        ended = true;
        co_return url;
    }(receiver, ended);

    const Reply foreign = split(exchange(port, {request}));
    QCOMPARE(foreign.statusLine, "HTTP/1.1 400 Bad Request"_ba);
    // The length is taken from the received body, so this checks that header and body agree
    // without tying the test to the full page; one phrase is checked below.
    QCOMPARE(foreign.headers, headersFor(foreign.body.size()));
    QVERIFY(QString::fromUtf8(foreign.body).contains(u"TESSALY が待っているものではありません"_s));
    // Leaves time for a wrongly ended wait to resume and set the flag before it is checked.
    QTest::qWait(50);
    QVERIFY(!ended);

    // The awaited sign-in's redirect still comes through.
    const Reply real = split(exchange(port, {"GET /?code=right&state=s1 HTTP/1.1\r\n\r\n"}));
    QCOMPARE(real.statusLine, "HTTP/1.1 200 OK"_ba);
    QCOMPARE(real.body, LoopbackReceiver::returnPage());
    QCOMPARE(LoopbackReceiver::queryValue(test::await(std::move(wait)), u"code"_s), u"right"_s);
}

void LoopbackReceiverTest::connectionWithoutARequestLineIsDropped()
{
    LoopbackReceiver receiver;
    const quint16 port = receiver.start();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(test::waitUntil([&] { return idle.state() == QAbstractSocket::ConnectedState; }));
    idle.write("GET /?code=c");
    idle.flush();
    // Held for a few seconds, not for ever.
    QTest::qWait(1000);
    QCOMPARE(idle.state(), QAbstractSocket::ConnectedState);
    QVERIFY(test::waitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; },
                            std::chrono::seconds(10)));
    // The unfinished request gets no answer, not even an error status; the connection is just
    // closed.
    QVERIFY(idle.readAll().isEmpty());
}

void LoopbackReceiverTest::manyUnfinishedConnectionsDoNotShutTheBrowserOut()
{
    LoopbackReceiver receiver;
    receiver.setExpectedState(u"s1"_s);
    // Five minutes is far longer than the test runs, so the unfinished connections cannot go away
    // by timeout and the connection limit has to do the work.
    receiver.setRequestTimeout(std::chrono::minutes(5));
    const quint16 port = receiver.start();
    auto wait = receiver.waitForRedirect();

    // Far more connections than are held at once, none of which ever ends
    // its request line.
    std::vector<std::unique_ptr<QTcpSocket>> junk;
    for (int i = 0; i < 100; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(test::waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        socket->write("GET /?code=");
        junk.push_back(std::move(socket));
    }
    // Counts from the client side: a socket leaves the connected state once it notices that the
    // receiver has dropped it, which takes a moment, hence the wait below.
    const auto open = [&] {
        return std::count_if(junk.begin(), junk.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    QVERIFY(test::waitUntil([&] { return open() <= LoopbackReceiver::MaxConnections; }));

    // The receiver may be holding as many connections as it allows at this point, and the real
    // redirect still has to be accepted and answered.
    const Reply real = split(exchange(port, {"GET /?code=right&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}));
    QCOMPARE(real.statusLine, "HTTP/1.1 200 OK"_ba);
    QCOMPARE(LoopbackReceiver::queryValue(test::await(std::move(wait)), u"code"_s), u"right"_s);
}

void LoopbackReceiverTest::listeningFailureReachesTheUser()
{
    // The receiver's own message is what the problem banner shows.
    const Problem problem = problemFrom(std::make_exception_ptr(LoopbackError(u"The address is in use"_s)));
    QCOMPARE(problem.message, u"ブラウザからの戻りを受け取る準備ができませんでした（The address is in use）。"_s);
}

TESSALY_TEST_MAIN(LoopbackReceiverTest)
#include "LoopbackReceiverTest.moc"
