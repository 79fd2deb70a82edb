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

// A keyring that refuses every write.
class RefusingStore final : public SecretStore {
public:
    std::optional<QByteArray> copy(const QString&, const QString&) override { return std::nullopt; }
    int update(const QString&, const QString&, const QByteArray&) override { return ItemNotFound; }
    int add(const QString&, const QString&, const QByteArray&) override { return Failure; }
    int remove(const QString&, const QString&) override { return ItemNotFound; }
};

// waitForToken() running in the background, so the test can move the
// clock between polls.
struct Polling {
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<> run(QCoro::Task<> task, std::shared_ptr<Polling> state)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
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
    void slowDownLengthensTheWait();
    void codeWithoutLifetimeFailsAtOnce();
    void pendingUntilTheCodeExpires();
    void answersThatEndThePolling_data();
    void answersThatEndThePolling();
    void grantedTokenIsKept();
    void tokenWithAnErrorIsStillKept();
    void refusedKeyringFailsTheSignIn();
    void cancelEndsTheSleep();

private:
    GitHubAuth auth() { return *GitHubAuth::create(*m_clock); }
    GitHubDeviceCode code(qint64 interval, qint64 expiresIn = 900) const
    {
        return GitHubDeviceCode{m_fake->deviceCode, m_fake->userCode, u"x"_s, expiresIn, interval};
    }
    std::shared_ptr<Polling> start(GitHubDeviceCode c, CancelFlag cancel = {})
    {
        auto state = std::make_shared<Polling>();
        m_running.append({state, cancel});
        run(auth().waitForToken(std::move(c), std::move(cancel)), state);
        return state;
    }
    // Moves the clock on by `by` and lets whatever that wakes finish: a poll
    // and its answer, up to the next sleep or the end.
    void advance(std::chrono::milliseconds by, const Polling& state)
    {
        const int before = m_fake->requestCount(tokenPath);
        m_clock->advance(by);
        if (m_fake->requestCount(tokenPath) > before || m_clock->pendingSleeps() == 0)
            QVERIFY(waitUntil([&] { return state.done || m_clock->pendingSleeps() == 1; }));
    }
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
    QList<QPair<std::shared_ptr<Polling>, CancelFlag>> m_running;
};

void GitHubAuthTest::init()
{
    m_fake = std::make_unique<FakeGitHub>();
    QVERIFY(m_fake->listen());
    m_fake->useForApp();
    m_clock = std::make_unique<ManualClock>();
    AppInfo::setForTesting({});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
}

void GitHubAuthTest::cleanup()
{
    // A sign-in still polling is cancelled and let end.
    for (const auto& [state, cancel] : std::as_const(m_running)) {
        cancel.cancel();
        QVERIFY(waitUntil([state = state] { return state->done; }));
    }
    m_running.clear();
    m_fake.reset();
    m_clock.reset();
}

void GitHubAuthTest::clientIdFromConfiguration_data()
{
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QString>("clientID"); // empty: no sign-in
    QTest::newRow("no key") << QJsonObject() << u"St98voZi9Sv6Qp9Rz8Gc"_s;
    QTest::newRow("a number") << QJsonObject{{"TessalyGitHubClientID"_L1, 42}} << u"St98voZi9Sv6Qp9Rz8Gc"_s;
    QTest::newRow("configured") << QJsonObject{{"TessalyGitHubClientID"_L1, u"Iv1.abc"_s}} << u"Iv1.abc"_s;
    QTest::newRow("empty switches GitHub off") << QJsonObject{{"TessalyGitHubClientID"_L1, u""_s}} << QString();
}

void GitHubAuthTest::clientIdFromConfiguration()
{
    QFETCH(QJsonObject, info);
    QFETCH(QString, clientID);
    AppInfo::setForTesting(info);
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
    QVERIFY(sent[0].request.body.contains("scope=repo%20read%3Aorg%20project"));
    QCOMPARE(sent[0].form.value(u"client_id"_s), u"St98voZi9Sv6Qp9Rz8Gc"_s);
}

void GitHubAuthTest::requestCodeFailures()
{
    m_fake->scriptNext(u"/login/device/code"_s, RawReply::json(503, "busy"));
    try {
        test::await(auth().requestCode());
        QFAIL("no failure");
    } catch (const GitHubError& e) {
        QCOMPARE(e, GitHubError::http(503, u"busy"_s));
    }
    m_fake->scriptNext(u"/login/device/code"_s, RawReply::json(200, R"({"device_code":"d","user_code":"u"})"));
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(auth().requestCode()));
    m_fake->scriptNext(u"/login/device/code"_s, RawReply::json(200, "device_code=d&user_code=u"));
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(auth().requestCode()));
}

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
    for (int poll = 1; poll <= 2; ++poll) {
        advance(std::chrono::seconds(wait) - 1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), poll - 1);
        advance(1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), poll);
    }
    const auto sent = m_fake->requests(tokenPath).first();
    QCOMPARE(sent.form.value(u"grant_type"_s), u"urn:ietf:params:oauth:grant-type:device_code"_s);
    QCOMPARE(sent.form.value(u"device_code"_s), m_fake->deviceCode);
    QCOMPARE(sent.form.value(u"client_id"_s), GitHubAuth::defaultClientID);
    QVERIFY(!state->done);
}

void GitHubAuthTest::slowDownLengthensTheWait()
{
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown, 10);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::Pending);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown);
    m_fake->queueTokenAnswer(FakeGitHub::TokenAnswer::SlowDown);
    const auto state = start(code(5));
    const QList<int> waits{5, 10, 10, 15, 20};
    for (qsizetype i = 0; i < waits.size(); ++i) {
        advance(std::chrono::seconds(waits[i]) - 1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), i);
        advance(1ms, *state);
        QCOMPARE(m_fake->requestCount(tokenPath), i + 1);
    }
}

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
    QTest::newRow("neither token nor error") << json("{}") << GitHubError::http(200, u"{}"_s);
    QTest::newRow("unknown error")
        << json(R"({"error":"incorrect_client_credentials"})")
        << GitHubError::http(200, uR"({"error":"incorrect_client_credentials"})"_s);
    QTest::newRow("status 500") << RawReply::json(500, "down") << GitHubError::http(500, u"down"_s);
}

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

void GitHubAuthTest::tokenWithAnErrorIsStillKept()
{
    m_fake->scriptNext(tokenPath, RawReply::json(200, R"({"access_token":"gho_x","error":"slow_down"})"));
    const auto state = start(code(5));
    advance(5s, *state);
    QVERIFY(state->done && !state->error);
    QCOMPARE(Keychain::read(u"github-token"_s), std::optional(u"gho_x"_s));
}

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
    advance(5s, *state);
    cancel.cancel();
    QVERIFY(waitUntil([&] { return state->done; }));
    QVERIFY_THROWS_EXCEPTION(Cancelled, std::rethrow_exception(state->error));
    m_clock->advance(60s);
    QCOMPARE(m_fake->requestCount(tokenPath), 1);
}

TESSALY_TEST_MAIN(GitHubAuthTest)
#include "GitHubAuthTest.moc"
