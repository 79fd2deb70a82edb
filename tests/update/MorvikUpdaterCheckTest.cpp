// The updater's check against the fake update feed: how each reply is
// judged, what the check shows, the put-off build, and the schedule of
// automatic checks on the manual clock.

#include "core/IdleWatch.h"
#include "fakes/RawHttpServer.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Expected for a record that is well formed but was changed after signing, signed with another
// key, or made out for another application.
const QString signatureMessage = u"新しい版の知らせの署名が正しくないため、使いません"_s;
// A reply of the feed host that is no release record, naming the host
// ({feed}: the fake feed's host and port).
const QString notARecord
    = u"新しい版を確かめられませんでした（更新の配信元（{feed}）の答え（HTTP 200）が、新しい版の知らせとして読めませんでした）"_s;
using Kind = UpdateState::Kind;
} // namespace

// Each test sets up the feed, the environment or the stored settings first, then runs checks and
// compares the updater's state, its signals and the requests that reached the feed. Scheduled
// checks come only when the test advances the clock, while replies travel over real loopback
// sockets and have to be waited for.
class MorvikUpdaterCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void judgement_data();
    void judgement();
    void requestAsksPastCaches();
    void noAnswerIsAFailureWithItsReason();
    void failuresSayWhatHappened_data();
    void failuresSayWhatHappened();
    void feedOfTooManyItemsFailsAndTheNextCheckRuns_data();
    void feedOfTooManyItemsFailsAndTheNextCheckRuns();
    void statusNamesTheHostThatAnswered();
    void redirectsToAnotherHostAreFollowed_data();
    void redirectsToAnotherHostAreFollowed();
    void silenceAfterARedirectTimesOut();
    void lastCheckedOnEveryReply();
    void checksWaitForTheFirstCheck_data();
    void checksWaitForTheFirstCheck();
    void readyShowsTheWindowWithoutARequest();
    void featureAddressThatIsNoUrlDoesNothing();
    void firstCheckAfter20sThenEverySixHours();
    void automaticOffRunsNoCheckByItself();
    void togglingAddsACheckAndReplacesTheTimer();
    void buildTreeChecksOnlyWithAFeedOverride();
    void startOnlyOnce();
    void putOffBuildQuietsOnlyAutomaticChecksOfThatBuild();
    void automaticSettingIsStored();
    void testingModeLogsEveryState();

private:
    // Made anew by init() for each row, so scripted replies, recorded requests and the clock's
    // time do not carry over.
    std::unique_ptr<UpdateWorld> w;
};

void MorvikUpdaterCheckTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
}

void MorvikUpdaterCheckTest::cleanup()
{
    w.reset();
}

// The reply column holds a keyword that judgement() turns into a feed answer. The running column
// is the build number the updater takes as its own, empty when it cannot be read.
void MorvikUpdaterCheckTest::judgement_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<qint64>>("running");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // Typed as the column is: QtTest wants the exact column type in each row, so a bare 10 would
    // not do. The kinds are cast to int for the same reason.
    const std::optional<qint64> b10 = 10;
    QTest::newRow("404, nothing published") << u"none"_s << b10 << int(Kind::UpToDate) << QString();
    // The body is a sound record of build 11, yet the status decides: 404 means nothing is
    // published.
    QTest::newRow("404 with a record body") << u"404 body"_s << b10 << int(Kind::UpToDate) << QString();
    QTest::newRow("500") << u"500"_s << b10 << int(Kind::Failed)
                         << u"新しい版を確かめられませんでした（更新の配信元（{feed}）が HTTP 500 を返しました）"_s;
    QTest::newRow("503") << u"503"_s << b10 << int(Kind::Failed)
                         << u"新しい版を確かめられませんでした（更新の配信元（{feed}）が HTTP 503 を返しました）"_s;
    QTest::newRow("403") << u"403"_s << b10 << int(Kind::Failed)
                         << u"新しい版を確かめられませんでした（更新の配信元（{feed}）が HTTP 403 を返しました）"_s;
    QTest::newRow("200 with no record") << u"garbage"_s << b10 << int(Kind::Failed) << notARecord;
    QTest::newRow("200 with build as a string") << u"build text"_s << b10 << int(Kind::Failed) << notARecord;
    QTest::newRow("200 with a key missing") << u"no notes"_s << b10 << int(Kind::Failed) << notARecord;
    QTest::newRow("another application") << u"other app"_s << b10 << int(Kind::Failed) << signatureMessage;
    // Application names are compared with their case, so "Tessaly" is not "tessaly".
    QTest::newRow("application in other case") << u"case app"_s << b10 << int(Kind::Failed) << signatureMessage;
    QTest::newRow("a field changed after signing") << u"tampered"_s << b10 << int(Kind::Failed) << signatureMessage;
    QTest::newRow("signed by another key") << u"other key"_s << b10 << int(Kind::Failed) << signatureMessage;
    QTest::newRow("older build") << u"build 9"_s << b10 << int(Kind::UpToDate) << QString();
    QTest::newRow("equal build") << u"build 10"_s << b10 << int(Kind::UpToDate) << QString();
    QTest::newRow("newer build") << u"build 11"_s << b10 << int(Kind::Available) << QString();
    // Without a running build there is nothing to compare with, so even build 11 is not offered.
    QTest::newRow("running build unreadable") << u"build 11"_s << std::optional<qint64>() << int(Kind::UpToDate)
                                              << QString();
    QTest::newRow("running build unreadable, old release") << u"build 1"_s << std::optional<qint64>()
                                                           << int(Kind::UpToDate) << QString();
}

// Builds the reply in stages, and their order matters: changes before sign() are covered by the
// signature, changes to the release after it break the signature, and changes to the JSON body
// spoil the record's form. Then the body is published, or a scripted reply takes its place.
void MorvikUpdaterCheckTest::judgement()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<qint64>, running);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // The fake feed's port is known only at run time, so the rows carry a placeholder.
    message.replace(u"{feed}"_s, w->feedHost());
    w->setRunningBuild(running);
    MorvikRelease r = w->release(11, "zip");
    // "build 9" gives 9. "build text" also comes through here and gives 0, which does not matter
    // because its build member is replaced in the JSON below.
    if (reply.startsWith(u"build "_s))
        r.build = reply.mid(6).toLongLong();
    if (reply == "other app"_L1)
        r.app = u"scrivel"_s;
    if (reply == "case app"_L1)
        r.app = u"Tessaly"_s;
    r = w->sign(r);
    if (reply == "tampered"_L1)
        r.notes += u"!"_s;
    // A signature over the right text, but from a key made just for this line.
    if (reply == "other key"_L1)
        r.signature = TestSigningKey().sign(r.signedText().toUtf8());
    QJsonObject body = r.encode();
    // The same number as a JSON string: the record's form is judged strictly, with no conversion
    // from text.
    if (reply == "build text"_L1)
        body[u"build"_s] = u"11"_s;
    if (reply == "no notes"_L1)
        body.remove(u"notes"_s);
    if (reply != "none"_L1)
        w->feed.publish(u"tessaly"_s, body);
    // A scripted reply takes precedence over the published record for the request it answers.
    if (reply == "404 body"_L1)
        w->feed.script(u"/tessaly/latest.json"_s, {.status = 404, .body = QJsonDocument(body).toJson()});
    if (reply == "500"_L1 || reply == "503"_L1 || reply == "403"_L1)
        w->feed.script(u"/tessaly/latest.json"_s, {.status = reply.toInt()});
    if (reply == "garbage"_L1)
        w->feed.script(u"/tessaly/latest.json"_s, {.body = "<html>busy</html>"});

    QSignalSpy windows(&w->updater(), &MorvikUpdater::windowRequested);
    // An automatic check, so that a window request can only come from the result; a check by the
    // user would ask for the window at its start as well.
    QVERIFY(w->checkAndWait(false));
    const UpdateState& state = w->updater().state();
    QCOMPARE(int(state.kind), kind);
    QCOMPARE(state.message, message);
    if (kind == int(Kind::Available)) {
        QCOMPARE(state.release, r);
        QCOMPARE(windows.count(), 1);
    } else {
        QCOMPARE(windows.count(), 0);
    }
}

void MorvikUpdaterCheckTest::requestAsksPastCaches()
{
    w->updater().start(u"tessaly"_s);
    QVERIFY(w->checkAndWait());
    const QList<FakeRequest> requests = w->feed.requests(u"/tessaly/latest.json"_s);
    // Checked before requests[0] is read: QCOMPARE leaves the test on a mismatch, so the index is
    // valid below.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].header("Cache-Control"), QByteArray("no-cache"));
}

void MorvikUpdaterCheckTest::noAnswerIsAFailureWithItsReason()
{
    // Listening and closing again yields a port number on which nothing listens, so the connection
    // is refused at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Set before this test first calls updater(), so the updater already finds the address when it
    // is made.
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, u"http://127.0.0.1:%1/latest.json"_s.arg(port));
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Failed);
    QVERIFY2(w->updater().state().message.startsWith(u"新しい版を確かめられませんでした（"_s),
             qPrintable(w->updater().state().message));
    QVERIFY(w->updater().state().message.endsWith(u"）"_s));
    // No reply came, so there is no status to name.
    QVERIFY(!w->updater().state().message.contains(u"HTTP"_s));
    // In Japanese, naming the service and the host.
    QCOMPARE(w->updater().state().message,
             u"新しい版を確かめられませんでした（更新の配信元（127.0.0.1:"_s + QString::number(port)
                 + u"）につながりませんでした。ネットにつながっているか確かめてください）"_s);
}

void MorvikUpdaterCheckTest::failuresSayWhatHappened_data()
{
    // Either the raw bytes the server sends, or the word "large", which failuresSayWhatHappened()
    // turns into a body of 3 MiB. The cut answer promises 900 bytes and ends after 12.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("detail");
    // {host}: the host that answered.
    QTest::newRow("answer cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n{\"app\": \"tes")
                                      << u"更新の配信元（{host}）からの答えが途中で切れました"_s;
    QTest::newRow("answer far too large") << QByteArray("large") << u"更新の配信元（{host}）の答えが大きすぎます"_s;
}

void MorvikUpdaterCheckTest::failuresSayWhatHappened()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, detail);
    // The handler keeps its own copy of answer. A raw reply goes out as it stands, which allows a
    // Content-Length that does not match the body.
    RawHttpServer server([answer](const RawRequest&) {
        RawReply reply;
        if (answer == "large")
            reply.body = QByteArray(3 * 1024 * 1024, ' ');
        else
            reply.raw = answer;
        return reply;
    });
    QVERIFY(server.listen());
    // The port exists only once the server listens, so the placeholder is filled in here and not
    // in the row.
    detail.replace(u"{host}"_s, u"127.0.0.1:"_s + QString::number(server.port()));
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, server.url().toString() + u"/latest.json"_s);
    QVERIFY(w->checkAndWait());
    // Compares the whole state, so the kind and the full message must both match.
    QCOMPARE(w->updater().state(), UpdateState::failed(u"新しい版を確かめられませんでした（"_s + detail + u"）"_s));
}

void MorvikUpdaterCheckTest::feedOfTooManyItemsFailsAndTheNextCheckRuns_data()
{
    // Under the feed's size limit, but far more items than any record holds.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("automatic"); // the second check, else the user's
    // 400,000 bytes here, 600,002 for the objects and 180,004 for the lists: each is well under
    // the 1 MiB that the test checks, so the number of items is what counts.
    const QByteArray arrays = QByteArray(200000, '[') + QByteArray(200000, ']');
    QByteArray objects;
    for (int i = 0; i < 100000; ++i)
        objects += R"({"a":)";
    objects += "{}" + QByteArray(100000, '}');
    // Begins with "[[]", by which the test tells this body from the nested arrays, which begin
    // with "[[[".
    QByteArray padded = "[[]";
    for (int i = 0; i < 60000; ++i)
        padded += ",[]";
    padded += "]";
    QTest::newRow("200,000 nested arrays, checked again by the user") << arrays << false;
    QTest::newRow("200,000 nested arrays, checked again by itself") << arrays << true;
    QTest::newRow("100,000 nested objects") << objects << false;
    // A sound record with 60,000 empty lists beside it.
    QTest::newRow("a record among 60,000 lists") << padded << false;
}

// The feed's answer holds more items than a document may: the check fails
// as for any answer that is no record, naming the feed's host, and the next
// check asks the feed again.
void MorvikUpdaterCheckTest::feedOfTooManyItemsFailsAndTheNextCheckRuns()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, automatic);
    const MorvikRelease r = w->sign(w->release(11, "zip"));
    // The sound record stays published behind the scripted reply and is what the second check
    // gets.
    w->publish(r);
    if (body.startsWith("[[]")) {
        // The record's members, then the lists.
        const QByteArray record = QJsonDocument(r.encode()).toJson(QJsonDocument::Compact);
        // Drops the record's closing brace, adds a "lists" member and closes the object again:
        // {"app":…} becomes {"app":…,"lists":[[],…]}. The signed members stay as they were, so
        // only the extra items can make the check fail.
        body = record.chopped(1) + R"(,"lists":)" + body + "}";
    }
    QVERIFY(body.size() < 1024 * 1024);
    // A scripted reply serves one request; the next one gets the published record again.
    w->feed.script(u"/tessaly/latest.json"_s, {.body = body});
    w->updater().start(u"tessaly"_s);
    w->updater().check(true);
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Checking; }));
    QCOMPARE(w->updater().state(), UpdateState::failed(QString(notARecord).replace(u"{feed}"_s, w->feedHost())));

    // The first check was the user's and left the schedule alone, so the check due 20 s after
    // start() is still to come.
    if (automatic)
        w->clock.advance(20s);
    else
        w->updater().check(true);
    // Waiting for the second request first matters: the state is already something other than
    // Checking after the first check.
    QVERIFY(waitUntil([&] { return w->feed.requests(u"/tessaly/latest.json"_s).size() == 2; }));
    QVERIFY(waitUntil([&] { return w->updater().state().kind != Kind::Checking; }));
    // Available with the same release shows that the failed answer left nothing behind that blocks
    // or spoils a later check.
    QCOMPARE(w->updater().state(), UpdateState::available(r));
}

// A redirect leads to a second host that answers 503. The message has to name that second host and
// its port, not the address the check was given.
void MorvikUpdaterCheckTest::statusNamesTheHostThatAnswered()
{
    // The first host sends the request on to another host of the loopback
    // (reached without a name to resolve), which is busy.
    RawHttpServer busy([](const RawRequest&) {
        RawReply reply;
        reply.status = 503;
        return reply;
    });
    // Port 0 lets the system choose a free port, which is read back for the redirect's target.
    QVERIFY(busy.listen(0, QHostAddress(u"127.0.0.2"_s)));
    const QUrl target(u"http://127.0.0.2:%1/tessaly/latest.json"_s.arg(busy.port()));
    RawHttpServer front([&](const RawRequest&) {
        RawReply reply;
        reply.status = 302;
        reply.headers = {{"Location", target.toEncoded()}};
        return reply;
    });
    QVERIFY(front.listen());
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, front.url().toString() + u"/latest.json"_s);
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"新しい版を確かめられませんでした（更新の配信元（127.0.0.2:"_s + QString::number(busy.port())
                                 + u"）が HTTP 503 を返しました）"_s));
}

// Five redirects are followed and the sixth is refused. The message then names the host that
// redirects, not the feed behind it.
void MorvikUpdaterCheckTest::redirectsToAnotherHostAreFollowed_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<QString>("message");
    QTest::newRow("one redirect") << 1 << QString();
    QTest::newRow("five redirects") << 5 << QString();
    // {front}: the host that redirects.
    QTest::newRow("six redirects") << 6
                                   << u"新しい版を確かめられませんでした（更新の配信元（{front}）が転送を繰り返したため、たどるのをやめました）"_s;
}

void MorvikUpdaterCheckTest::redirectsToAnotherHostAreFollowed()
{
    QFETCH(int, hops);
    QFETCH(QString, message);
    const MorvikRelease r = w->sign(w->release(11, "zip"));
    w->publish(r);
    // The release host sends the request on, hop by hop, to the feed on
    // another origin, setting a cookie on the way.
    QList<QByteArray> cookies;
    const QUrl target = w->feed.url(u"/tessaly/latest.json"_s);
    RawHttpServer front([&](const RawRequest& request) {
        cookies.append(request.header("Cookie"));
        // The path's last part counts the redirects so far. With hops = 5 the requests /hop/0 to
        // /hop/3 lead to the next hop and /hop/4 leads to the feed, which makes five redirects.
        const int hop = request.path().section(u'/', -1).toInt();
        RawReply reply;
        reply.status = 302;
        // The port is taken from the request's own Host header, so each further hop comes back to
        // this same server.
        const QUrl next = hop + 1 < hops ? QUrl(u"http://127.0.0.1:%1/hop/%2"_s.arg(request.header("Host").split(':').value(1).toInt()).arg(hop + 1))
                                         : target;
        reply.headers = {{"Location", next.toEncoded()}, {"Set-Cookie", "session=secret; Path=/"}};
        return reply;
    });
    QVERIFY(front.listen());
    message.replace(u"{front}"_s, u"127.0.0.1:"_s + QString::number(front.port()));
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, front.url().toString() + u"/hop/0"_s);
    QVERIFY(w->checkAndWait());
    if (message.isEmpty()) {
        QCOMPARE(w->updater().state(), UpdateState::available(r));
        const QList<FakeRequest> requests = w->feed.requests(u"/tessaly/latest.json"_s);
        QCOMPARE(requests.size(), 1);
        // Nothing of the first host's goes along.
        QCOMPARE(requests[0].header("Cookie"), QByteArray());
        QCOMPARE(requests[0].header("Authorization"), QByteArray());
    } else {
        QCOMPARE(w->updater().state(), UpdateState::failed(message));
        // With hops = 6 it is the sixth redirect that would lead to the feed; it is not followed,
        // so no request arrives there.
        QCOMPARE(w->feed.requests(u"/tessaly/latest.json"_s).size(), 0);
    }
    // Every hop sets a cookie for the whole host, yet no later hop may bring it back: cookies are
    // not kept even within one check.
    for (const QByteArray& cookie : cookies)
        QCOMPARE(cookie, QByteArray());
}

// The feed's host sends the check on to a host that takes the connection
// and then sends nothing: the check fails after the idle time-out (here
// shortened to 300 ms), not at its overall deadline, naming that host.
void MorvikUpdaterCheckTest::silenceAfterARedirectTimesOut()
{
    // The limit is not tied to this test's updater, so it has to be put back afterwards.
    IdleWatch::setLimitForTesting(300ms);
    // Runs however the test is left, also when a QVERIFY or QCOMPARE returns early; otherwise the
    // later tests would run with the 300 ms limit.
    const auto unlimited = qScopeGuard([] { IdleWatch::setLimitForTesting(0ms); });
    RawHttpServer silent([](const RawRequest&) {
        RawReply reply;
        // The server takes the request and sends neither status nor body.
        reply.silent = true;
        return reply;
    });
    // Another host of the loopback, reached without a name to resolve.
    QVERIFY(silent.listen(0, QHostAddress(u"127.0.0.2"_s)));
    RawHttpServer front([&](const RawRequest&) {
        RawReply reply;
        reply.status = 302;
        reply.headers = {{"Location", "http://127.0.0.2:" + QByteArray::number(silent.port()) + "/latest.json"}};
        return reply;
    });
    QVERIFY(front.listen());
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, front.url().toString() + u"/tessaly/latest.json"_s);
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state(),
             UpdateState::failed(u"新しい版を確かめられませんでした（更新の配信元（127.0.0.2:"_s
                                 + QString::number(silent.port()) + u"）から時間内に答えがありませんでした）"_s));
}

// The time of the last check is empty until a reply has come, and a reply of 500 counts as much as
// a good one.
void MorvikUpdaterCheckTest::lastCheckedOnEveryReply()
{
    QCOMPARE(w->updater().lastChecked(), std::optional<QDateTime>());
    w->feed.script(u"/tessaly/latest.json"_s, {.status = 500});
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Failed);
    // The clock stands still unless the test advances it, so the times can be compared exactly.
    QCOMPARE(w->updater().lastChecked(), std::optional<QDateTime>(w->clock.now()));
    // Moves the time on, so that a value left from the first check would fail the comparison
    // below.
    w->clock.advance(90s);
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::UpToDate);
    QCOMPARE(w->updater().lastChecked(), std::optional<QDateTime>(w->clock.now()));
}

// The first check is the user's and asks for the window once. During it, a second check by the
// user asks once more, giving 2, while an automatic one adds nothing, leaving 1.
void MorvikUpdaterCheckTest::checksWaitForTheFirstCheck_data()
{
    QTest::addColumn<bool>("userInitiated");
    QTest::addColumn<int>("windows");
    QTest::newRow("user") << true << 2;
    QTest::newRow("automatic") << false << 1;
}

void MorvikUpdaterCheckTest::checksWaitForTheFirstCheck()
{
    QFETCH(bool, userInitiated);
    QFETCH(int, windows);
    // The delay keeps the first check running while the second is asked for.
    w->feed.script(u"/tessaly/latest.json"_s, {.delay = 300ms});
    QSignalSpy spy(&w->updater(), &MorvikUpdater::windowRequested);
    w->updater().check(true);
    QCOMPARE(w->updater().state().kind, Kind::Checking);
    w->updater().check(userInitiated);
    QCOMPARE(spy.count(), windows);
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    // The second check joined the running one and sent no request of its own.
    QCOMPARE(w->feed.count(u"/tessaly/latest.json"_s), 1);
}

void MorvikUpdaterCheckTest::readyShowsTheWindowWithoutARequest()
{
    // This update is really downloaded and made ready, so it needs a true archive, where tests
    // that only check get by with the bytes "zip".
    w->publish(w->sign(w->release(11, w->archive(11).bytes())));
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    // Forgets the requests of the check and the download, so the count at the end covers the two
    // checks below alone.
    w->feed.clearRequests();
    QSignalSpy spy(&w->updater(), &MorvikUpdater::windowRequested);
    // Once an update is ready, even an automatic check asks for the window, so both calls count.
    w->updater().check(false);
    w->updater().check(true);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(w->updater().state().kind, Kind::Ready);
    QCOMPARE(w->feed.requests().size(), 0);
}

// An override that cannot be read as an address makes check() return without effect, even for the
// user: no state change, no window and no failure message.
void MorvikUpdaterCheckTest::featureAddressThatIsNoUrlDoesNothing()
{
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, u"not a url"_s);
    QSignalSpy states(&w->updater(), &MorvikUpdater::stateChanged);
    QSignalSpy windows(&w->updater(), &MorvikUpdater::windowRequested);
    w->updater().check(true);
    QCOMPARE(w->updater().state(), UpdateState::idle());
    QCOMPARE(states.count(), 0);
    QCOMPARE(windows.count(), 0);
}

// Checks the schedule a second before and right at each due time. The six hours run from start()
// and not from the first check: 20 s and then 21,579 s make 21,599 s, one second short, and the
// next second brings the second check.
void MorvikUpdaterCheckTest::firstCheckAfter20sThenEverySixHours()
{
    w->updater().start(u"tessaly"_s);
    w->clock.advance(19s);
    QCOMPARE(w->feed.requests().size(), 0);
    w->clock.advance(1s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 1; }));
    // Each check must end before the clock moves on, because a check that falls due while another
    // runs sends no request.
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    w->clock.advance(std::chrono::seconds(21600 - 21));
    // Advancing the clock does not wait for the network, so a short real wait gives an unwanted
    // request time to arrive before the count.
    QTest::qWait(50);
    QCOMPARE(w->feed.requests().size(), 1);
    w->clock.advance(1s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 2; }));
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    w->clock.advance(std::chrono::seconds(21600));
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 3; }));
}

void MorvikUpdaterCheckTest::automaticOffRunsNoCheckByItself()
{
    // Stored before this test first calls updater(), so the updater starts with the setting off.
    w->defaults->setValue(u"MorvikUpdates.automatic"_s, false);
    QVERIFY(!w->updater().automatic());
    w->updater().start(u"tessaly"_s);
    // Long enough for the first check and for two of the six-hourly ones, had they been scheduled.
    w->clock.advance(std::chrono::hours(13));
    QTest::qWait(50);
    QCOMPARE(w->feed.requests().size(), 0);
    QSignalSpy windows(&w->updater(), &MorvikUpdater::windowRequested);
    // The setting holds back scheduled checks only; one by the user still runs and asks for the
    // window.
    w->updater().check(true);
    QCOMPARE(w->updater().state().kind, Kind::Checking);
    QCOMPARE(windows.count(), 1);
}

void MorvikUpdaterCheckTest::togglingAddsACheckAndReplacesTheTimer()
{
    // Times from the start: the toggle at 10 s, the first check at 20 s, the toggle's own check at
    // 30 s, and the next at 21,610 s, six hours after the toggle.
    w->updater().start(u"tessaly"_s);
    w->clock.advance(10s);
    w->updater().setAutomatic(false);
    w->updater().setAutomatic(true);
    // The first 20 s check stands, and the toggle adds another.
    w->clock.advance(10s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 1; }));
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    w->clock.advance(10s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 2; }));
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    // Six hours after the toggle, not after the start: one timer only.
    w->clock.advance(std::chrono::seconds(21600 - 30));
    QTest::qWait(50);
    // The clock stands at 21,600 s, when the timer set by start() would have come due. No third
    // request means that the toggle replaced it.
    QCOMPARE(w->feed.requests().size(), 2);
    w->clock.advance(10s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 3; }));
    QTest::qWait(50);
    QCOMPARE(w->feed.requests().size(), 3);
}

void MorvikUpdaterCheckTest::buildTreeChecksOnlyWithAFeedOverride()
{
    // An application directory inside a build tree. Without the feed override no check runs by
    // itself, and seven hours would have covered the first check and a six-hourly one.
    w->host.application = w->path(u"src/.build/bin"_s);
    w->host.environment.remove(u"MORVIK_UPDATE_FEED"_s);
    w->updater().start(u"tessaly"_s);
    w->clock.advance(std::chrono::hours(7));
    QTest::qWait(50);
    QCOMPARE(w->updater().state(), UpdateState::idle());

    // A started updater keeps its first start, so a new one is needed to start again with the
    // override in place.
    w->dropUpdater();
    w->host.environment.insert(u"MORVIK_UPDATE_FEED"_s, w->feed.url(u"/tessaly/latest.json"_s).toString());
    w->updater().start(u"tessaly"_s);
    w->clock.advance(20s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 1; }));
}

// An empty application ID does not count as a start: nothing is scheduled, and a later start()
// with a real ID still takes effect. After that a further start() is ignored and the first ID
// stays.
void MorvikUpdaterCheckTest::startOnlyOnce()
{
    w->updater().start(QString());
    QCOMPARE(w->updater().appID(), QString());
    w->clock.advance(30s);
    QTest::qWait(50);
    QCOMPARE(w->feed.requests().size(), 0);
    w->updater().start(u"tessaly"_s);
    w->updater().start(u"scrivel"_s);
    QCOMPARE(w->updater().appID(), u"tessaly"_s);
    w->clock.advance(20s);
    QVERIFY(waitUntil([&] { return w->feed.requests().size() == 1; }));
    QTest::qWait(50);
    QCOMPARE(w->feed.requests().size(), 1);
}

void MorvikUpdaterCheckTest::putOffBuildQuietsOnlyAutomaticChecksOfThatBuild()
{
    w->updater().start(u"tessaly"_s);
    w->publish(w->sign(w->release(11, "zip")));
    // An automatic check, which finds build 11 and leaves it as the release that later() puts off.
    QVERIFY(w->checkAndWait(false));
    QCOMPARE(w->updater().state().kind, Kind::Available);
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);
    w->updater().later();
    QCOMPARE(closes.count(), 1);
    // later() stores the number of the build on offer but leaves the state at Available, so the
    // update can still be installed from there.
    QCOMPARE(w->defaults->integer(u"MorvikUpdates.skipped"_s), std::optional<qint64>(11));
    QCOMPARE(w->updater().state().kind, Kind::Available);

    QSignalSpy windows(&w->updater(), &MorvikUpdater::windowRequested);
    // The put-off build is found and reported as Available all the same; just the window request
    // is left out.
    QVERIFY(w->checkAndWait(false));
    QCOMPARE(w->updater().state().kind, Kind::Available);
    QCOMPARE(windows.count(), 0);
    QVERIFY(w->checkAndWait(true));
    QCOMPARE(windows.count(), 2);   // at the start and with the answer

    // 12 is above the stored 11, so putting off one build does not silence the next.
    w->publish(w->sign(w->release(12, "zip")));
    windows.clear();
    QVERIFY(w->checkAndWait(false));
    QCOMPARE(w->updater().state().release.build, 12);
    QCOMPARE(windows.count(), 1);

    // later() in another state closes the window and stores nothing.
    w->feed.withdraw(u"tessaly"_s);
    // With the record withdrawn the feed answers 404 and the state becomes UpToDate, so there is
    // no build on offer for later() to store.
    QVERIFY(w->checkAndWait(false));
    w->updater().later();
    QCOMPARE(closes.count(), 2);
    QCOMPARE(w->defaults->integer(u"MorvikUpdates.skipped"_s), std::optional<qint64>(11));
}

void MorvikUpdaterCheckTest::automaticSettingIsStored()
{
    // With nothing stored, automatic checks are on.
    QVERIFY(w->updater().automatic());
    QSignalSpy spy(&w->updater(), &MorvikUpdater::automaticChanged);
    w->updater().setAutomatic(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(w->defaults->boolean(u"MorvikUpdates.automatic"_s), std::optional<bool>(false));
    // The next call makes a new updater, so the value read there comes from the stored settings
    // and not from the old object's memory.
    w->dropUpdater();
    QVERIFY(!w->updater().automatic());
    w->dropUpdater();
    // Text is not a stored boolean, so it is passed over and the default, on, applies.
    w->defaults->setValue(u"MorvikUpdates.automatic"_s, u"no"_s);
    QVERIFY(w->updater().automatic());
}

void MorvikUpdaterCheckTest::testingModeLogsEveryState()
{
    // Exactly "1" turns the testing mode on; the same with a space after it, further down, does
    // not.
    w->host.environment.insert(u"MORVIK_UPDATE_AUTO"_s, u"1"_s);
    QVERIFY(w->updater().testing());
    // These messages are required as well as silenced: QtTest fails the test if an expected
    // message does not come.
    QTest::ignoreMessage(QtInfoMsg, "MorvikUpdater: checking");
    QTest::ignoreMessage(QtInfoMsg, "MorvikUpdater: upToDate");
    QVERIFY(w->checkAndWait(false));
    // The mode is tried again on a new updater, made after the variable has changed.
    w->dropUpdater();
    w->host.environment.insert(u"MORVIK_UPDATE_AUTO"_s, u"1 "_s);
    QVERIFY(!w->updater().testing());
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
TESSALY_TEST_MAIN(MorvikUpdaterCheckTest)
#include "MorvikUpdaterCheckTest.moc"
