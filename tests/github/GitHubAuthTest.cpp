/*
 * Exercises the GitHub device-flow sign-in, and the fake server that stands in for GitHub, without
 * waiting in real time. init() starts a fresh fake, points the app at it and shares one manual
 * clock between client and server, so the client's sleeps and the server's interval check follow
 * the same time. A polling test queues or scripts an answer, starts waitForToken() in the
 * background, steps the clock with advance() and counts the requests that arrived. cleanup() ends
 * polls that are still running before the server and the clock go away.
 */
#include "core/Http.h"
#include "core/Problem.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"
#include "github/GitHubError.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QString tokenPath = u"/login/oauth/access_token"_s;
const QString clientId = u"Ov23liTessalyTests01"_s;

// A clock whose longer sleeps end up to 5 % early, as Qt's default coarse
// timers may (4.75 s for 5 s); time itself is the manual clock's.
class CoarseClock final : public Clock {
public:
    explicit CoarseClock(ManualClock& inner) : m_inner(inner) {}
    QDateTime now() const override { return m_inner.now(); }
    double monotonic() const override { return m_inner.monotonic(); }
    // A caller that looks at the clock and sleeps again closes in on its goal: after 4750 of 5000
    // ms, the remaining 250 ms become 238 (250 / 20 is 12 in whole numbers), and the last 12 ms
    // are slept in full.
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancelFlag cancel) override
    {
        // Under 20 ms Qt's coarse timers are precise.
        return m_inner.sleep(duration >= 20ms ? duration - duration / 20 : duration, std::move(cancel));
    }

private:
    // Held by reference, so the manual clock must outlive this wrapper.
    ManualClock& m_inner;
};

// A device-flow request as a client that does or does not ask for JSON.
HttpResponse ask(const QUrl& url, const QByteArray& form, bool json)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded"_ba);
    // The fake picks its answer format by this header: JSON with it, form-encoded without it.
    if (json)
        request.setRawHeader("Accept", "application/json");
    return test::await(httpSend(request, "POST"_ba, form));
}

// A keyring that refuses every write.
class RefusingStore final : public SecretStore {
public:
    std::optional<QByteArray> copy(const QString&, const QString&) override { return std::nullopt; }
    // Reports that there is no entry to change, so a write that tries update() first and then
    // add() ends in the Failure below.
    int update(const QString&, const QString&, const QByteArray&) override { return ItemNotFound; }
    int add(const QString&, const QString&, const QByteArray&) override { return Failure; }
    int remove(const QString&, const QString&) override { return ItemNotFound; }
};

// waitForToken() running in the background, so the test can move the
// clock between polls.
struct Polling {
    bool done = false;
    // Stays null when the sign-in ended with a stored token; final once done is true.
    std::exception_ptr error;
};

// Nobody awaits this coroutine, so an exception from the task would be lost if it were not kept in
// the state. Task and state are taken by value because they must live in the coroutine's frame
// while it is suspended; the shared pointer lets the test read the result later.
QCoro::Task<> run(QCoro::Task<> task, std::shared_ptr<Polling> state)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    // Set last and on both paths, so whoever sees done can read error without waiting further.
    state->done = true;
}
} // namespace

class GitHubAuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void clientIdFromConfiguration_data();
    void clientIdFromConfiguration();
    void requestCodeSendsTheForm();
    void requestCodeFailures();
    void pollsAtTheCodesInterval_data();
    void pollsAtTheCodesInterval();
    void pollsNeverComeEarlyOnACoarseTimer();
    void slowDownLengthensTheWait();
    void codeWithoutLifetimeFailsAtOnce();
    void pendingUntilTheCodeExpires();
    void answersThatEndThePolling_data();
    void answersThatEndThePolling();
    void answersThatCannotBeReadNameGitHubAndItsHost_data();
    void answersThatCannotBeReadNameGitHubAndItsHost();
    void grantedTokenIsKept();
    void tokenWithAnErrorIsStillKept();
    void tokenThatCannotBeAHeaderIsRefused_data();
    void tokenThatCannotBeAHeaderIsRefused();
    void fakeAnswersInTheFormatAskedFor();
    void fakeHoldsTheClientToTheInterval();
    void refusedKeyringFailsTheSignIn();
    void cancelEndsTheSleep();

private:
    // Needs the client ID that init() configures. Without one create() returns an empty optional,
    // which must not be dereferenced; tests of that case call create() themselves.
    GitHubAuth auth() { return *GitHubAuth::create(*m_clock); }
    QUrl fakeUrl(const QString& path) const { return QUrl(m_fake->url().toString() + path); }
    // Uses the fake's own device code, so the fake recognises the polls. The address "x" is a
    // filler that no polling test checks.
    GitHubDeviceCode code(qint64 interval, qint64 expiresIn = 900) const
    {
        return GitHubDeviceCode{m_fake->deviceCode, m_fake->userCode, u"x"_s, expiresIn, interval};
    }
    std::shared_ptr<Polling> start(GitHubDeviceCode c, CancelFlag cancel = {})
    {
        return start(auth(), std::move(c), std::move(cancel));
    }
    // Starts the sign-in and returns while it sleeps before its first poll. The state is shared by
    // the coroutine, the caller and m_running.
    std::shared_ptr<Polling> start(const GitHubAuth& with, GitHubDeviceCode c, CancelFlag cancel = {})
    {
        auto state = std::make_shared<Polling>();
        // The flag is copied here before the next line moves it away; cleanup() needs a working
        // copy to cancel the poll.
        m_running.append({state, cancel});
        run(with.waitForToken(std::move(c), std::move(cancel)), state);
        return state;
    }
    // Moves the clock on by `by` and lets whatever that wakes finish: a poll
    // and its answer, up to the next sleep or the end.
    void advance(std::chrono::milliseconds by, const Polling& state)
    {
        // Counted before the clock moves, so that a poll sent during the step is noticed below.
        const int before = m_fake->requestCount(tokenPath);
        m_clock->advance(by);
        // If no request came and a sleep is still pending, the step woke nothing and there is
        // nothing to wait for. Otherwise the client is between sleeps, and the test waits until it
        // has ended or sleeps again. A failing QVERIFY here leaves only this helper; the calling
        // test runs on with the failure recorded.
        if (m_fake->requestCount(tokenPath) > before || m_clock->pendingSleeps() == 0)
            QVERIFY(waitUntil([&] { return state.done || m_clock->pendingSleeps() == 1; }));
    }
    // Gives nullopt both when there was no error and when it was of another type, so comparing the
    // result with an expected GitHubError fails in either case.
    std::optional<GitHubError> failure(const Polling& state)
    {
        try {
            if (state.error)
                std::rethrow_exception(state.error);
        } catch (const GitHubError& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    std::unique_ptr<FakeGitHub> m_fake;
    std::unique_ptr<ManualClock> m_clock;
    // Every poll begun by start(), with the flag that can stop it, for cleanup().
    QList<QPair<std::shared_ptr<Polling>, CancelFlag>> m_running;
};

// Qt runs this before every test function and every data row, so no scripted answer, stored token
// or clock time carries over. The client ID and the secret store are global to the process, hence
// they are set again each time.
void GitHubAuthTest::init()
{
    m_fake = std::make_unique<FakeGitHub>();
    QVERIFY(m_fake->listen());
    m_fake->useForApp();
    m_clock = std::make_unique<ManualClock>();
    m_fake->useClock(m_clock.get());
    AppInfo::setForTesting({{"TessalyGitHubClientID"_L1, clientId}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
}

void GitHubAuthTest::cleanup()
{
    // A sign-in still polling is cancelled and let end.
    for (const auto& [state, cancel] : std::as_const(m_running)) {
        // Also reached for polls that have ended already; for those the wait below returns at
        // once.
        cancel.cancel();
        QVERIFY(waitUntil([state = state] { return state->done; }));
    }
    m_running.clear();
    // The fake was given a plain pointer to the clock, so it is destroyed first. Both must outlast
    // the loop above, because running polls sleep on the clock and send to the fake.
    m_fake.reset();
    m_clock.reset();
}

void GitHubAuthTest::clientIdFromConfiguration_data()
{
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QString>("clientID"); // empty: no sign-in
    // There is no built-in client ID to fall back on.
    QTest::newRow("no key") << QJsonObject() << QString();
    // A value of the wrong type counts as missing; it is not turned into the text "42".
    QTest::newRow("a number") << QJsonObject{{"TessalyGitHubClientID"_L1, 42}} << QString();
    QTest::newRow("configured") << QJsonObject{{"TessalyGitHubClientID"_L1, u"Iv1.abc"_s}} << u"Iv1.abc"_s;
    QTest::newRow("empty switches GitHub off") << QJsonObject{{"TessalyGitHubClientID"_L1, u""_s}} << QString();
}

void GitHubAuthTest::clientIdFromConfiguration()
{
    QFETCH(QJsonObject, info);
    QFETCH(QString, clientID);
    AppInfo::setForTesting(info);
    // Created anew after the configuration was replaced, since the ID set in init() would
    // otherwise decide the result.
    const auto created = GitHubAuth::create();
    QCOMPARE(created.has_value(), !clientID.isEmpty());
    if (created)
        QCOMPARE(created->clientID(), clientID);
}

void GitHubAuthTest::requestCodeSendsTheForm()
{
    const GitHubDeviceCode c = test::await(auth().requestCode());
    QCOMPARE(c.user_code, u"WDJB-MJHT"_s);
    QCOMPARE(c.verification_uri, m_fake->url().toString() + u"/login/device"_s);
    QCOMPARE(c.expires_in, 900);
    QCOMPARE(c.interval, 5);
    const auto sent = m_fake->requests(u"/login/device/code"_s);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].request.header("Accept"), "application/json"_ba);
    QCOMPARE(sent[0].request.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
    // Checked on the raw body, because the parsed form would not show the encoding: blanks must go
    // out as %20 and the colon as %3A.
    QVERIFY(sent[0].request.body.contains("scope=repo%20read%3Aorg%20project"));
    QCOMPARE(sent[0].form.value(u"client_id"_s), clientId);
}

// Three ways to fail: an HTTP status, which keeps its code and body in the error; JSON that lacks
// required fields; and a body that is not JSON at all. The last two are JsonError, not
// GitHubError.
void GitHubAuthTest::requestCodeFailures()
{
    m_fake->scriptNext(u"/login/device/code"_s, RawReply::json(503, "busy"));
    try {
        test::await(auth().requestCode());
        QFAIL("no failure");
    } catch (const GitHubError& e) {
        QCOMPARE(e, GitHubError::http(503, u"busy"_s));
    }
    // Has the two codes but no address, lifetime or interval.
    m_fake->scriptNext(u"/login/device/code"_s, RawReply::json(200, R"({"device_code":"d","user_code":"u"})"));
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(auth().requestCode()));
    // The form-encoded shape that GitHub uses when JSON is not asked for; the client does not fall
    // back to reading it.
    m_fake->scriptNext(u"/login/device/code"_s, RawReply::json(200, "device_code=d&user_code=u"));
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(auth().requestCode()));
}

// Five seconds is the least wait: intervals of 0 and 1 are raised to 5, while 8 is used as given.
void GitHubAuthTest::pollsAtTheCodesInterval_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("wait");
    QTest::newRow("0") << 0 << 5;
    QTest::newRow("1") << 1 << 5;
    QTest::newRow("8") << 8 << 8;
}

void GitHubAuthTest::pollsAtTheCodesInterval()
{
    QFETCH(int, interval);
    QFETCH(int, wait);
    const auto state = start(code(interval));
    // Two rounds show that the wait comes before the first poll too, and that it is the same
    // afterwards. With a wait of 8 s nothing may have arrived at 7.999 s, and exactly one request
    // at 8 s.
    for (int poll = 1; poll <= 2; ++poll) {
        advance(std::chrono::seconds(wait) - 1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), poll - 1);
        advance(1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), poll);
    }
    const auto sent = m_fake->requests(tokenPath).first();
    QCOMPARE(sent.form.value(u"grant_type"_s), u"urn:ietf:params:oauth:grant-type:device_code"_s);
    QCOMPARE(sent.form.value(u"device_code"_s), m_fake->deviceCode);
    QCOMPARE(sent.form.value(u"client_id"_s), clientId);
    QVERIFY(!state->done);
}

void GitHubAuthTest::pollsNeverComeEarlyOnACoarseTimer()
{
    // GitHub measures the interval; a poll 5 % early is answered slow_down
    // and pushes every later one back.
    CoarseClock coarse(*m_clock);
    const auto coarseAuth = GitHubAuth::create(coarse);
    QVERIFY(coarseAuth);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::Pending);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown, 10);
    const auto state = start(*coarseAuth, code(5));
    // The first two waits are the code's 5 s, as a pending answer changes nothing; the slow_down
    // then sets 10 s for the rest. In each round the shortened sleep ends within the first step
    // (4.75 s of 5 s), yet no request may be sent until the last millisecond has passed.
    const QList<int> waits{5, 5, 10, 10};
    for (qsizetype i = 0; i < waits.size(); ++i) {
        advance(std::chrono::seconds(waits[i]) - 1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), i);
        advance(1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), i + 1);
    }
    // The server's own count, which would also catch a poll that was early by its measure.
    QCOMPARE(m_fake->earlyPolls(), 0);
    QVERIFY(!state->done);
}

void GitHubAuthTest::slowDownLengthensTheWait()
{
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown, 10);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::Pending);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown);
    const auto state = start(code(5));
    // The code's 5 s hold until the first slow_down names 10. Pending keeps 10, and the two
    // slow_downs queued without a number add 5 s each: 15, then 20.
    const QList<int> waits{5, 10, 10, 15, 20};
    for (qsizetype i = 0; i < waits.size(); ++i) {
        advance(std::chrono::seconds(waits[i]) - 1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), i);
        advance(1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), i + 1);
    }
}

// A lifetime of 0 is over before the first wait, so the sign-in ends as expired without a request
// and without the clock moving.
void GitHubAuthTest::codeWithoutLifetimeFailsAtOnce()
{
    const auto state = start(code(5, 0));
    QVERIFY(waitUntil([&] { return state->done; }));
    QCOMPARE(failure(*state), GitHubError::expired());
    QCOMPARE(m_fake->requestCount(tokenPath), 0);
}

void GitHubAuthTest::pendingUntilTheCodeExpires()
{
    const auto state = start(code(5, 900));
    int polls = 0;
    // The cap is above the 180 polls that fit into 900 s at 5 s each, so a sign-in that never
    // expires fails the checks below instead of looping forever.
    while (!state->done && polls < 200) {
        advance(5s, *state);
        ++polls;
    }
    QCOMPARE(failure(*state), GitHubError::expired());
    QCOMPARE(m_fake->requestCount(tokenPath), 180); // the poll at 900 s is the last
}

void GitHubAuthTest::answersThatEndThePolling_data()
{
    QTest::addColumn<RawReply>("reply");
    QTest::addColumn<GitHubError>("error");
    const auto json = [](const char* body) { return RawReply::json(200, body); };
    QTest::newRow("expired_token") << json(R"({"error":"expired_token"})") << GitHubError::expired();
    QTest::newRow("access_denied") << json(R"({"error":"access_denied"})") << GitHubError::denied();
    QTest::newRow("status 500") << RawReply::json(500, "down") << GitHubError::http(500, u"down"_s);
}

// Each of these answers is final: one request, no sleep left over and no second try, not even
// after a 500.
void GitHubAuthTest::answersThatEndThePolling()
{
    QFETCH(RawReply, reply);
    QFETCH(GitHubError, error);
    m_fake->scriptNext(tokenPath, reply);
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(state->done);
    QCOMPARE(failure(*state), error);
    QCOMPARE(m_clock->pendingSleeps(), 0);
    QCOMPARE(m_fake->requestCount(tokenPath), 1);
}

void GitHubAuthTest::answersThatCannotBeReadNameGitHubAndItsHost_data()
{
    QTest::addColumn<RawReply>("reply");
    QTest::addColumn<QString>("message"); // "%1" stands for GitHub's host
    // The table is filled before init() has started a fake for the row, so the port is unknown
    // here and the host stays a placeholder.
    const QString unread = u"GitHub（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("neither token nor error") << RawReply::json(200, "{}") << unread;
    QTest::newRow("unknown error") << RawReply::json(200, R"({"error":"incorrect_client_credentials"})") << unread;
    QTest::newRow("no JSON") << RawReply::json(200, "<html>proxy login</html>") << unread;
    // The contrast to the rows above: here GitHub did report a failure, so the message gives the
    // status instead of speaking of unreadable data.
    QTest::newRow("status 500") << RawReply::json(500, "down")
                                << u"GitHub（%1）から失敗が返りました（500）。「詳細をコピー」を押して、中身を送ってください。"_s;
}

// An answer of 200 that the sign-in cannot read says so, naming GitHub and
// its host; it is no failure that came back.
void GitHubAuthTest::answersThatCannotBeReadNameGitHubAndItsHost()
{
    QFETCH(RawReply, reply);
    QFETCH(QString, message);
    m_fake->scriptNext(tokenPath, reply);
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(state->done);
    QVERIFY(state->error);
    QCOMPARE(problemFrom(state->error).message, message.arg(u"127.0.0.1:"_s + QString::number(m_fake->url().port())));
    QCOMPARE(m_clock->pendingSleeps(), 0);
    QCOMPARE(m_fake->requestCount(tokenPath), 1);
}

// The first poll comes before the approval and must leave the sign-in running; the second, at 10
// s, gets the token. By the time done is set the token is already in the keychain.
void GitHubAuthTest::grantedTokenIsKept()
{
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(!state->done);
    m_fake->approve();
    advance(5s, *state);
    QVERIFY(state->done);
    QVERIFY(!state->error);
    QCOMPARE(Keychain::read(u"github-token"_s), std::optional(m_fake->token));
}

// The token wins when an answer holds both. Were the error looked at first, slow_down would make
// the client sleep again and the granted token would be dropped.
void GitHubAuthTest::tokenWithAnErrorIsStillKept()
{
    m_fake->scriptNext(tokenPath, RawReply::json(200, R"({"access_token":"gho_x","error":"slow_down"})"));
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(state->done && !state->error);
    QCOMPARE(Keychain::read(u"github-token"_s), std::optional(u"gho_x"_s));
}

void GitHubAuthTest::tokenThatCannotBeAHeaderIsRefused_data()
{
    QTest::addColumn<QByteArray>("token"); // as written inside the JSON string
    // The doubled backslash leaves an escape such as \r in the JSON text, so the control character
    // first appears when the client parses the answer. A raw one would make the JSON itself
    // invalid and test something else.
    QTest::newRow("line break") << "gho_x\\r\\nX-Injected: 1"_ba;
    QTest::newRow("line feed") << "gho_x\\nX-Injected: 1"_ba;
    QTest::newRow("tab") << "gho_x\\tx"_ba;
    QTest::newRow("NUL") << "gho_x\\u0000x"_ba;
    QTest::newRow("blank") << "gho_x y"_ba;
    QTest::newRow("DEL") << "gho_x\\u007f"_ba;
    QTest::newRow("non-ASCII") << "gho_\\u00e9"_ba;
    QTest::newRow("empty") << ""_ba;
    // One byte over the limit of 4096.
    QTest::newRow("longer than 4096") << QByteArray(4097, 'a');
}

void GitHubAuthTest::tokenThatCannotBeAHeaderIsRefused()
{
    QFETCH(QByteArray, token);
    m_fake->scriptNext(tokenPath, RawReply::json(200, R"({"access_token":")" + token + R"(","token_type":"bearer"})"));
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(state->done);
    QVERIFY(state->error);
    QVERIFY_THROWS_EXCEPTION(JsonError, std::rethrow_exception(state->error));
    // The check has to come before the write: a refused token must not stay behind in the
    // keychain.
    QVERIFY(!Keychain::read(u"github-token"_s));
}

void GitHubAuthTest::fakeAnswersInTheFormatAskedFor()
{
    // GitHub answers form-encoded unless JSON is asked for.
    const QByteArray form = "client_id=" + clientId.toUtf8() + "&scope=repo";
    const HttpResponse plain = ask(fakeUrl(u"/login/device/code"_s), form, false);
    QCOMPARE(plain.status, 200);
    QVERIFY(plain.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    // The whole body is compared, so the order of the fields counts as well; they come sorted by
    // name.
    QCOMPARE(plain.body, "device_code=" + m_fake->deviceCode.toUtf8() + "&expires_in=900&interval=5&user_code=WDJB-MJHT"
                             "&verification_uri=" + QUrl::toPercentEncoding(m_fake->url().toString() + u"/login/device"_s));
    const HttpResponse json = ask(fakeUrl(u"/login/device/code"_s), form, true);
    QVERIFY(json.header("Content-Type").startsWith("application/json"));
    QCOMPARE(GitHubDeviceCode::fromJson(JsonObject::parse(json.body)).user_code, u"WDJB-MJHT"_s);

    m_fake->approve();
    // Without this step the poll would come sooner than 5 s after the code was issued and be
    // answered slow_down, despite the approval.
    m_clock->advance(5s);
    const QByteArray poll = "client_id=" + clientId.toUtf8() + "&device_code=" + m_fake->deviceCode.toUtf8()
        + "&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code";
    const HttpResponse granted = ask(fakeUrl(tokenPath), poll, false);
    QCOMPARE(granted.body, "access_token=" + m_fake->token.toUtf8() + "&scope=repo%2Cread%3Aorg%2Cproject&token_type=bearer");
}

// Checks the fake's own timekeeping, on which the interval tests above rely.
void GitHubAuthTest::fakeHoldsTheClientToTheInterval()
{
    const QByteArray form = "client_id=" + clientId.toUtf8() + "&scope=repo";
    ask(fakeUrl(u"/login/device/code"_s), form, true);
    const QByteArray poll = "client_id=" + clientId.toUtf8() + "&device_code=" + m_fake->deviceCode.toUtf8()
        + "&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code";
    const auto pollAfter = [&](std::chrono::milliseconds wait) {
        m_clock->advance(wait);
        return JsonObject::parse(ask(fakeUrl(tokenPath), poll, true).body);
    };
    // Too soon after the code: slow_down, and the interval is 5 s longer.
    JsonObject answer = pollAfter(4999ms);
    QCOMPARE(answer.string("error"_L1), u"slow_down"_s);
    QCOMPARE(answer.integer("interval"_L1), 10);
    // The wait counts from the previous poll, not from the code: 14.998 s have passed since the
    // code, but only 9.999 of the 10 s now required, so this poll is early too.
    answer = pollAfter(9999ms);
    QCOMPARE(answer.string("error"_L1), u"slow_down"_s);
    QCOMPARE(answer.integer("interval"_L1), 15);
    // Exactly the required 15 s is enough; the limit itself is not early.
    answer = pollAfter(15s);
    QCOMPARE(answer.string("error"_L1), u"authorization_pending"_s);
    QCOMPARE(m_fake->earlyPolls(), 2);
}

// GitHub grants the token, but it cannot be stored, and that must end the sign-in as an error
// rather than as a success that is forgotten later.
void GitHubAuthTest::refusedKeyringFailsTheSignIn()
{
    Keychain::setStore(std::make_unique<RefusingStore>());
    m_fake->approve();
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(state->done);
    const auto error = failure(*state);
    QCOMPARE(error, GitHubError::tokenNotStored());
    QVERIFY(error->message().contains(u"キーリング"_s));
}

void GitHubAuthTest::cancelEndsTheSleep()
{
    CancelFlag cancel;
    const auto state = start(code(5), cancel);
    // Gets the first poll answered, so that the cancel below meets the client in its second sleep.
    advance(5s, *state);
    cancel.cancel();
    QVERIFY(waitUntil([&] { return state->done; }));
    QVERIFY_THROWS_EXCEPTION(Cancelled, std::rethrow_exception(state->error));
    // Far longer than the 5 s interval, so a poll that had survived the cancel would be due by
    // now.
    m_clock->advance(60s);
    QCOMPARE(m_fake->requestCount(tokenPath), 1);
}

TESSALY_TEST_MAIN(GitHubAuthTest)
#include "GitHubAuthTest.moc"
