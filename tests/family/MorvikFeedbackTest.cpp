// The feedback client's send against the fake feedback service: what goes
// out, which answers count as accepted, the messages of the others, the
// list of the newest 100, the device identifier and the test hook.

#include "family/FeedbackWorld.h"
#include "family/MorvikFeedbackService.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QString retryText = u"送れませんでした。しばらくしてから、もう一度送ってください"_s;
// The retry sentence naming the service and its host ("%1") and what came back.
const QString retryUnread = retryText + u"（要望・不具合の受付（%1）からの答えを読めませんでした）"_s;
// Leaves %1 open, since the port is not known while the data rows are built. The status is joined
// on with number(): an arg() call here would put it into the host's place.
QString retryFailed(int status)
{
    return retryText + u"（要望・不具合の受付（%1）から失敗が返りました（HTTP "_s + QString::number(status) + u"））"_s;
}
const QString offlineText = u"送れませんでした。ネットにつながっているか確かめてください（"_s;
// The form of an identifier the client makes itself: exactly 32 lower-case digits. Stored ones are
// judged more loosely, see deviceIdentifier_data().
const QRegularExpression hex32(u"^[0-9a-f]{32}$"_s);
} // namespace

// A send goes out as one POST, and its answer decides everything else: an accepted one puts the
// item first in the list, stores it and signals the change, while any other gives back a message
// for the user and leaves list and store untouched. The tests check both sides, the request and
// what is left behind.
class MorvikFeedbackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void sendBeforeConfigureMakesNoRequest();
    void sendPostsTheSevenMembers();
    void acceptedItemStandsFirstAndIsStored();
    void sendOutcomes_data();
    void sendOutcomes();
    void closedPortSaysToCheckTheNetwork();
    void slowServiceGivesUp();
    void newestHundredAreKept_data();
    void newestHundredAreKept();
    void deviceIdentifier_data();
    void deviceIdentifier();
    void deviceGoesWithEverySend();
    void testHook_data();
    void testHook();
    void describesTheApplication();

private:
    std::unique_ptr<FeedbackWorld> w;
};

void MorvikFeedbackTest::init()
{
    // No device identifier is fixed here, so the client has to make one at its first send, which
    // several tests rely on.
    w = std::make_unique<FeedbackWorld>();
    QVERIFY(w->listening);
}

void MorvikFeedbackTest::cleanup()
{
    w.reset();
}

void MorvikFeedbackTest::sendBeforeConfigureMakesNoRequest()
{
    // Built by hand instead of through w->client(), so that configure() has not been called and
    // there is no app name to send under.
    MorvikFeedback client(*w->defaults, w->sentPath(), w->clock);
    QCOMPARE(client.appID(), QString());
    const std::optional<QString> problem = await(client.send(u"要望"_s, u"週の始まりを選びたい"_s, QString()));
    QCOMPARE(problem, std::optional<QString>(u"送り先が決まっていません"_s));
    // The refusal comes before anything leaves or is stored, so the user's text is neither sent
    // nor listed as sent.
    QCOMPARE(w->service.requests().size(), 0);
    QVERIFY(client.sent().isEmpty());
    QVERIFY(!w->defaults->contains(u"MorvikFeedback.sent"_s));
}

void MorvikFeedbackTest::sendPostsTheSevenMembers()
{
    // Arguments go as given: the client itself trims nothing.
    const std::optional<QString> problem
        = await(w->client().send(u"不具合"_s, u"  落ちます\n二行目  "_s, QString()));
    QCOMPARE(problem, std::nullopt);
    const QList<FakeRequest> posts = w->service.requests(u"/v1/feedback"_s, "POST");
    QCOMPARE(posts.size(), 1);
    QVERIFY(posts[0].header("Content-Type").startsWith("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(posts[0].body).object();
    // QJsonObject gives its keys in sorted order, so the expected names stand alphabetically.
    // Comparing the full list also catches an eighth member.
    QCOMPARE(body.keys(), (QStringList{u"app"_s, u"device"_s, u"kind"_s, u"name"_s, u"os"_s, u"text"_s,
                                       u"version"_s}));
    QCOMPARE(body.value("app"_L1).toString(), u"tessaly"_s);
    // The version and, in full-width brackets, the build number, as MorvikFeedback::version() puts
    // them together.
    QCOMPARE(body.value("version"_L1).toString(), u"0.1.0（7）"_s);
    QVERIFY(body.value("os"_L1).toString().startsWith(u"Linux"_s));
    QCOMPARE(body.value("kind"_L1).toString(), u"不具合"_s);
    QCOMPARE(body.value("text"_L1).toString(), u"  落ちます\n二行目  "_s);
    // The empty name goes too.
    QVERIFY(body.value("name"_L1).isString());
    QCOMPARE(body.value("name"_L1).toString(), QString());
    QVERIFY(hex32.match(body.value("device"_L1).toString()).hasMatch());
}

// Takes one accepted send through all its results: the item in memory, the single signal, the
// stored JSON and the list after a restart.
void MorvikFeedbackTest::acceptedItemStandsFirstAndIsStored()
{
    w->storeItems(2);
    MorvikFeedback& client = w->client();
    QSignalSpy changes(&client, &MorvikFeedback::sentChanged);
    w->clock.advance(1500ms); // the reply's moment, not the request's
    QCOMPARE(await(client.send(u"要望"_s, u"月の表示がほしい"_s, u"ペモ"_s)), std::nullopt);

    QCOMPARE(client.sent().size(), 3);
    const MorvikFeedback::Sent& first = client.sent().constFirst();
    QCOMPARE(first.id, u"fb-1"_s);
    QCOMPARE(first.kind, u"要望"_s);
    QCOMPARE(first.text, u"月の表示がほしい"_s);
    QCOMPARE(first.status, u"pending"_s);
    QCOMPARE(first.issueURL, std::nullopt);
    // The same moment is 00:00:01.5 in UTC in the stored form below, so this expectation holds in
    // a zone nine hours ahead of it.
    QCOMPARE(first.date, QDateTime(QDate(2026, 12, 9), QTime(9, 0, 1, 500)));
    QCOMPARE(client.sent()[1].id, u"old-0"_s);
    QCOMPARE(changes.count(), 1);

    // Stored whole: a restart reads the same list back.
    const QJsonArray stored = w->storedList().toArray();
    QCOMPARE(stored.size(), 3);
    const QJsonObject storedFirst = stored.first().toObject();
    QCOMPARE(storedFirst.value("id"_L1).toString(), u"fb-1"_s);
    // 2026-12-09 00:00:01.5 UTC in seconds since 2001-01-01 00:00 UTC.
    QCOMPARE(storedFirst.value("date"_L1).toDouble(), 818467201.5);
    // An item without an issue leaves the member out. The name went to the service with the
    // request, but it is not part of what is kept.
    QVERIFY(!storedFirst.contains("issueURL"_L1));
    QVERIFY(!storedFirst.contains("name"_L1));
    const QList<MorvikFeedback::Sent> before = client.sent();
    QCOMPARE(w->restart().sent(), before);
}

// The rules in order: status 200 with a text id is accepted, whatever else the body says.
// Otherwise a text in "error" becomes the message as it stands. Without one, a 200 counts as an
// answer that could not be read, and any other status is reported with its number.
void MorvikFeedbackTest::sendOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::addColumn<QString>("id");

    QTest::newRow("200 with a string id") << 200 << R"({"id":"abc-1"})"_ba << QString() << u"abc-1"_s;
    QTest::newRow("200 with an id and an error") << 200 << R"({"id":"abc-2","error":"x"})"_ba << QString()
                                                 << u"abc-2"_s;
    // Only 200 means accepted. A 201 with a sound id still fails, and here the message is left to
    // the client because the body has no error text.
    QTest::newRow("201 with an id") << 201 << R"({"id":"abc-3"})"_ba << retryFailed(201) << QString();
    QTest::newRow("201 with an error") << 201 << R"({"id":"abc-4","error":"二重です"})"_ba << u"二重です"_s
                                       << QString();
    // A number is not turned into text to serve as an id, so the answer counts as unreadable even
    // though the service may have taken the report.
    QTest::newRow("200 with a numeric id") << 200 << R"({"id":42})"_ba << retryUnread << QString();
    QTest::newRow("200 with a numeric id and an error") << 200 << R"({"id":42,"error":"番号が変です"})"_ba
                                                        << u"番号が変です"_s << QString();
    QTest::newRow("200 with a null id") << 200 << R"({"id":null})"_ba << retryUnread << QString();
    QTest::newRow("200 without an id") << 200 << R"({})"_ba << retryUnread << QString();
    QTest::newRow("200 with an array") << 200 << R"([{"id":"abc"}])"_ba << retryUnread << QString();
    QTest::newRow("200 not JSON") << 200 << "id=abc"_ba << retryUnread << QString();
    // The service's sentence is passed on untouched: tags and entities are neither removed nor
    // resolved, so whoever displays it has to treat it as plain text.
    QTest::newRow("500 with an error, kept as written")
        << 500 << R"({"error":"<b>壊れました</b> &amp; 直します"})"_ba << u"<b>壊れました</b> &amp; 直します"_s
        << QString();
    QTest::newRow("500 with a numeric error") << 500 << R"({"error":500})"_ba << retryFailed(500) << QString();
    QTest::newRow("500 not JSON") << 500 << "<html><body>Internal Server Error</body></html>"_ba << retryFailed(500)
                                  << QString();
    QTest::newRow("503 empty") << 503 << QByteArray() << retryFailed(503) << QString();
    // Ten megabytes is no answer of this service; it is not read.
    QByteArray huge = R"({"id":"big","pad":")"_ba;
    huge += QByteArray(10 * 1024 * 1024, 'a');
    huge += R"("})"_ba;
    QTest::newRow("200 of 10 MB with an id")
        << 200 << huge
        << retryText + u"（要望・不具合の受付（%1）から返ってきたデータが大きすぎるため、読み込みをやめました）"_s << QString();
}

void MorvikFeedbackTest::sendOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, problem);
    QFETCH(QString, id);
    w->storeItems(1);
    MorvikFeedback& client = w->client();
    // Taken before the send, so that the failing rows can show that the stored list is the same
    // value afterwards and not merely as long.
    const QJsonValue storedBefore = w->storedList();
    QSignalSpy changes(&client, &MorvikFeedback::sentChanged);
    w->service.script(u"/v1/feedback"_s, {.status = status, .body = body});

    const std::optional<QString> result = await(client.send(u"要望"_s, u"二文字以上"_s, QString()));
    if (problem.isEmpty()) {
        QCOMPARE(result, std::nullopt);
        QCOMPARE(client.sent().size(), 2);
        QCOMPARE(client.sent().constFirst().id, id);
        QCOMPARE(changes.count(), 1);
    } else {
        const QString host = u"127.0.0.1:"_s + QString::number(w->service.port());
        // The place for the host is filled here, where the port is known. Messages that come from
        // the service have no %1, and arg() on a text without one would print a warning, hence the
        // condition.
        QCOMPARE(result, std::optional<QString>(problem.contains(u"%1"_s) ? problem.arg(host) : problem));
        QCOMPARE(client.sent().size(), 1);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(w->storedList(), storedBefore);
    }
}

void MorvikFeedbackTest::closedPortSaysToCheckTheNetwork()
{
    // Listening without a port number lets the system choose a free one. Once the probe is closed
    // nothing answers there, so the connection is refused at once instead of running into a
    // timeout.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // Has to be set before the first client() call in this test, as that is the client whose
    // sending it redirects.
    qputenv("MORVIK_FEEDBACK_URL", "http://127.0.0.1:" + QByteArray::number(port));

    const std::optional<QString> result = await(w->client().send(u"要望"_s, u"届かない"_s, QString()));
    QVERIFY(result);
    QVERIFY2(result->startsWith(offlineText), qPrintable(*result));
    // The reason of the failure stands between the brackets, in Japanese,
    // naming the service and its host.
    QCOMPARE(*result, offlineText + u"要望・不具合の受付のサーバ（127.0.0.1:"_s + QString::number(port)
                          + u"）に接続できませんでした）"_s);
    // A report that never left is not listed as sent, and nothing is stored for it.
    QVERIFY(w->client().sent().isEmpty());
    QVERIFY(!w->defaults->contains(u"MorvikFeedback.sent"_s));
}

void MorvikFeedbackTest::slowServiceGivesUp()
{
    // An answer that never comes ends the post at its deadline (20 seconds
    // for the client), instead of hanging the form. The service has the
    // item by then: the user is told that it may have arrived, not asked
    // to check the network and send it again.
    w->service.script(u"/v1/feedback"_s, {.delay = 30s});
    QElapsedTimer timer;
    timer.start();
    // Calls the posting function directly with a deadline of 300 ms; through the client the test
    // would have to sit out the full 20 seconds.
    const FeedbackPostResult result = await(
        MorvikFeedbackService::post(w->service.url(u"/v1/feedback"_s), QJsonObject{{u"app"_s, u"tessaly"_s}}, {}, 300ms));
    QVERIFY(!result.accepted());
    QCOMPARE(result.message, u"届いたかどうか分かりません。二度届いてもかまわなければ、もう一度送ってください（"_s
                                 + u"要望・不具合の受付（127.0.0.1:"_s
                                 + QString::number(w->service.url(u"/v1/feedback"_s).port())
                                 + u"）への要求がタイムアウトになりました）"_s);
    QVERIFY(timer.elapsed() >= 250); // coarse timers may fire a little early
    // Far below the 30 seconds the service holds its answer back, so it was the deadline that
    // ended the post and not a late reply.
    QVERIFY(timer.elapsed() < 10000);
}

// The last item is old-98 in each row: the new report takes one of the 100 places, and old-0 to
// old-98 fill the other 99. With 100 before, one item falls out; with 130 it is 31, old-99 to
// old-129.
void MorvikFeedbackTest::newestHundredAreKept_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("last");
    QTest::newRow("99 become 100") << 99 << u"old-98"_s;
    QTest::newRow("100 stay 100, the oldest dropped") << 100 << u"old-98"_s;
    QTest::newRow("a longer stored list is cut to 100") << 130 << u"old-98"_s;
}

void MorvikFeedbackTest::newestHundredAreKept()
{
    QFETCH(int, before);
    QFETCH(QString, last);
    w->storeItems(before);
    MorvikFeedback& client = w->client();
    // Loading does not shorten the list. A stored list of 130 is shown in full and cut only by the
    // send that follows.
    QCOMPARE(client.sent().size(), before);
    QCOMPARE(await(client.send(u"要望"_s, u"百一個目"_s, QString())), std::nullopt);
    QCOMPARE(client.sent().size(), 100);
    QCOMPARE(client.sent().constFirst().id, u"fb-1"_s);
    QCOMPARE(client.sent().constLast().id, last);
    QCOMPARE(w->storedList().toArray().size(), 100);
}

// A stored identifier is kept when it is a text of exactly 32 characters. Its characters are not
// checked, as the last row shows; anything else is replaced by a new one.
void MorvikFeedbackTest::deviceIdentifier_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("31 characters") << QJsonValue(QString(31, u'a')) << false;
    QTest::newRow("33 characters") << QJsonValue(QString(33, u'a')) << false;
    QTest::newRow("empty") << QJsonValue(QString()) << false;
    QTest::newRow("a number") << QJsonValue(12345678) << false;
    QTest::newRow("32 hex digits") << QJsonValue(u"00112233445566778899aabbccddeeff"_s) << true;
    QTest::newRow("32 characters, not hex") << QJsonValue(u"ZZZZ-not-hex-but-32-characters!!"_s) << true;
}

void MorvikFeedbackTest::deviceIdentifier()
{
    QFETCH(QJsonValue, stored);
    QFETCH(bool, kept);
    // Undefined stands for a key that was never stored, so the row leaves the settings alone
    // instead of writing a value.
    if (!stored.isUndefined())
        w->defaults->setValue(u"MorvikFeedback.device"_s, stored);
    const QString device = MorvikFeedback::deviceIdentifier(*w->defaults);
    if (kept) {
        QCOMPARE(device, stored.toString());
    } else {
        QVERIFY2(hex32.match(device).hasMatch(), qPrintable(device));
        // The new identifier is stored by the same call that makes it. Without that, each call
        // would give another one and the service would see a new device every time.
        QCOMPARE(w->defaults->value(u"MorvikFeedback.device"_s), QJsonValue(device));
        // The new one stays.
        QCOMPARE(MorvikFeedback::deviceIdentifier(*w->defaults), device);
    }
}

void MorvikFeedbackTest::deviceGoesWithEverySend()
{
    MorvikFeedback& client = w->client();
    QCOMPARE(await(client.send(u"要望"_s, u"一つ目"_s, QString())), std::nullopt);
    // Read only after the first send, which is what created it; nothing in this test asked for an
    // identifier before.
    const QString device = w->defaults->string(u"MorvikFeedback.device"_s).value_or(QString());
    QVERIFY(hex32.match(device).hasMatch());
    // A damaged identifier is replaced at the next use.
    w->defaults->setValue(u"MorvikFeedback.device"_s, u"short"_s);
    QCOMPARE(await(client.send(u"要望"_s, u"二つ目"_s, QString())), std::nullopt);
    const QList<FakeRequest> posts = w->service.requests(u"/v1/feedback"_s, "POST");
    QCOMPARE(posts.size(), 2);
    const auto deviceOf = [](const FakeRequest& r) {
        return QJsonDocument::fromJson(r.body).object().value("device"_L1).toString();
    };
    QCOMPARE(deviceOf(posts[0]), device);
    const QString second = deviceOf(posts[1]);
    QVERIFY(hex32.match(second).hasMatch());
    QVERIFY(second != device);
    // The replacement that went out is also the one stored, so the sends after it will agree with
    // it.
    QCOMPARE(w->defaults->string(u"MorvikFeedback.device"_s), std::optional<QString>(second));
}

// The hook needs both the variable and a program folder inside a development build. Either one
// alone does nothing, so an installed program does not send by itself even if the variable is set.
void MorvikFeedbackTest::testHook_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<bool>("runs");
    QTest::newRow("development build with the variable") << u"/home/pemo/tessaly/.build/bin"_s << true << true;
    QTest::newRow("development build without it") << u"/home/pemo/tessaly/.build/bin"_s << false << false;
    QTest::newRow("installed with the variable") << u"/usr/lib/tessaly"_s << true << false;
    // Ends in the same letters as a development folder, but the directory is called "x.build". The
    // comparison has to go by whole directory names, not by the end of the text.
    QTest::newRow("a folder named like it") << u"/home/pemo/x.build/bin"_s << true << false;
}

void MorvikFeedbackTest::testHook()
{
    QFETCH(QString, folder);
    QFETCH(bool, variable);
    QFETCH(bool, runs);
    // Not taken from w->client(), because the connections below must be in place before
    // configure() runs, and each row passes its own environment and folder.
    MorvikFeedback client(*w->defaults, w->sentPath(), w->clock);
    QStringList shown;
    connect(&client, &MorvikFeedback::listRequested, this, [&] { shown << u"list"_s; });
    connect(&client, &MorvikFeedback::formRequested, this, [&] { shown << u"form"_s; });
    QProcessEnvironment environment;
    if (variable)
        environment.insert(u"MORVIK_FEEDBACK_TEST"_s, u"試しに送ります"_s);
    // Has to be announced before configure() starts the send. Qt Test also fails the row if the
    // message never comes, so this checks the log line as well as hiding it.
    if (runs)
        QTest::ignoreMessage(QtInfoMsg, "MorvikFeedback test: 送りました fb-1");

    client.configure(u"tessaly"_s, environment, folder);
    QCOMPARE(client.appID(), u"tessaly"_s);
    if (!runs) {
        // Nothing is expected to happen, so there is no event to wait for; the pause gives a
        // wrongly started send time to reach the service.
        QTest::qWait(200);
        QCOMPARE(w->service.requests().size(), 0);
        QVERIFY(shown.isEmpty());
        return;
    }
    // A pending sleep on the test's clock means that the send is over and the hook is waiting out
    // its second. Advancing the clock earlier would pass that second before the wait had begun.
    QVERIFY(waitUntil([&] { return w->clock.pendingSleeps() == 1; }));
    QCOMPARE(client.sent().size(), 1);
    QCOMPARE(client.sent().constFirst().text, u"試しに送ります"_s);
    QCOMPARE(client.sent().constFirst().kind, u"要望"_s);
    // A second later: the list (after a status request), then the form.
    QVERIFY(shown.isEmpty());
    // The clock moves only when told to, so the second can be checked to the millisecond: nothing
    // at 999, both windows once it reaches 1000.
    w->clock.advance(999ms);
    QVERIFY(shown.isEmpty());
    w->clock.advance(1ms);
    QVERIFY(waitUntil([&] { return shown.size() == 2; }));
    QCOMPARE(shown, (QStringList{u"list"_s, u"form"_s}));
    QVERIFY(waitUntil([&] { return w->service.count(u"/v1/feedback/status"_s, "GET") == 1; }));
}

void MorvikFeedbackTest::describesTheApplication()
{
    // The build number is given as a number here, not as text, and must still appear as 12 between
    // the brackets.
    AppInfo::setForTesting({{u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"0.1.0"_s},
                            {u"CFBundleVersion"_s, 12}});
    QCOMPARE(MorvikFeedback::appName(), u"Tessaly"_s);
    QCOMPARE(MorvikFeedback::version(), u"0.1.0（12）"_s);
    // The part after the name depends on the machine, so only the shape is checked: the bare name,
    // or the name, a space and something more.
    QVERIFY(MorvikFeedback::osVersion() == u"Linux"_s || MorvikFeedback::osVersion().startsWith(u"Linux "_s));
}

TESSALY_TEST_MAIN(MorvikFeedbackTest)
#include "MorvikFeedbackTest.moc"
