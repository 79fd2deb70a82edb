#include "core/Http.h"
#include "fakes/RawHttpServer.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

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
} // namespace

class HttpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestCancelledBeforeItWentOut();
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

TESSALY_TEST_MAIN(HttpTest)
#include "HttpTest.moc"
