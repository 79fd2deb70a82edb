// Zoom sign-in against the fake Zoom: the browser sign-in with PKCE, the
// redirect checks, the token endpoint's answers, refreshes with rotating
// refresh tokens, and the ways a sign-in ends.

#include "core/Cancel.h"
#include "core/Json.h"
#include "google/GoogleAuth.h"
#include "google/LoopbackReceiver.h"
#include "meetings/ZoomAuth.h"
#include "meetings/ZoomError.h"
#include "meetings/ZoomWorld.h"
#include "platform/SecureRandom.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <cerrno>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// A keyring that refuses to store anything.
class RefusingStore final : public SecretStore {
public:
    // Reading finds nothing, and updating or removing reports a missing item, so this store looks
    // empty rather than broken until something is added to it.
    std::optional<QByteArray> copy(const QString&, const QString&) override { return std::nullopt; }
    int update(const QString&, const QString&, const QByteArray&) override { return ItemNotFound; }
    // The only answer that is a plain failure. Since update() reports a missing item, a writer
    // that goes on to add it ends up here.
    int add(const QString&, const QString&, const QByteArray&) override { return Failure; }
    int remove(const QString&, const QString&) override { return ItemNotFound; }
};

// Has the parameters and the error convention of the getrandom system call: -1, with the reason in
// errno.
long failingSource(void*, unsigned long, unsigned int)
{
    // ENOSYS says that the call does not exist. Unlike EINTR it is no reason to try again, so the
    // failure is final.
    errno = ENOSYS;
    return -1;
}

// Checks the alphabet and the exact length together. Padding fails on the alphabet, because "=" is
// not in it.
bool isBase64Url(const QString& text, int length)
{
    // The star lets an empty text match, so it is the length comparison that turns an empty value
    // away.
    static const QRegularExpression alphabet(u"^[A-Za-z0-9_-]*$"_s);
    return text.size() == length && alphabet.match(text).hasMatch();
}

// Takes the task by value, so a named task has to be moved in and cannot be awaited again. The
// result is an optional: callers check it with QVERIFY before they dereference it.
template <typename T>
std::optional<ZoomError> zoomErrorOf(QCoro::Task<T> task)
{
    return test::awaitError<ZoomError>(std::move(task));
}

// A missing item comes back as an empty text, so comparing it with an expected value fails the
// test instead of dereferencing an empty optional.
QString valueOf(const QUrl& url, const char* name)
{
    return LoopbackReceiver::queryValue(url, QString::fromLatin1(name)).value_or(QString());
}

} // namespace

// Every test starts with a new ZoomWorld and a new ZoomAuth from init(). Sign-in tests share one
// pattern: start the task without awaiting it, wait until the fake browser has opened the consent
// page, answer as the browser, and only then await the task. Awaiting it earlier would block,
// because the sign-in itself waits for the redirect. The refresh tests skip the browser and put a
// refresh token into the keychain instead. Afterwards the tests compare three places: the
// keychain, the ZoomAuth object and the requests the fake Zoom has recorded.
class ZoomAuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void clientIDComesFromInfoJson_data();
    void clientIDComesFromInfoJson();
    void randomStringsAreBase64UrlWithoutPadding();
    void failingRandomSourceThrows();

    void signInStoresTheRefreshToken();
    void oddClientIDsArriveWhole();
    void redirects_data();
    void redirects();
    void failedExchangeStoresNothing_data();
    void failedExchangeStoresNothing();
    void unstorableRefreshTokenFailsTheSignIn();
    void takenPortFailsClearly();
    void cancellingWhileWaitingForTheBrowser();
    void cancellingDuringTheExchange();
    void forgettingDuringTheExchangeSignsNobodyIn();

    void accessTokenExpiresAMinuteEarly_data();
    void accessTokenExpiresAMinuteEarly();
    void refreshRotatesTheStoredToken();
    void concurrentCallersShareOneRefresh();
    void refreshFailures_data();
    void refreshFailures();
    void rejectedRefreshTriesANewerTokenOnce();
    void replyWithoutRefreshTokenKeepsTheStoredOne();
    void noStoredTokenMeansNotSignedIn();

private:
    // Signs in through the fake browser, approving the consent page.
    void signIn();
    // Declared before m_auth, and members are destroyed in reverse order, so the world outlives
    // the ZoomAuth that was given its clock.
    std::unique_ptr<ZoomWorld> m_world;
    std::unique_ptr<ZoomAuth> m_auth;
};

void ZoomAuthTest::init()
{
    m_world = std::make_unique<ZoomWorld>();
    // When this fails, init() returns with m_auth still null. Qt Test then skips the test function
    // and goes on to cleanup(), where resetting a null pointer does no harm.
    QVERIFY(m_world->listening);
    // Port 0 lets the system pick a free port, so the tests do not depend on a fixed one being
    // available. They read the real port from receiver()->port().
    m_auth = std::make_unique<ZoomAuth>(m_world->zoom.oauth().clientID(), m_world->clock, 0);
}

void ZoomAuthTest::cleanup()
{
    // ZoomAuth goes first, while the clock and the fake servers it works with still exist.
    m_auth.reset();
    m_world.reset();
    // The random source is set for the whole process, so the one from failingRandomSourceThrows()
    // would break the sign-ins of the tests after it. Cleaning up here also covers a test that
    // stopped at a failed check.
    SecureRandom::setSourceForTesting(nullptr);
}

// Leaves m_auth signed in, with one token request already counted. A failed check returns only
// from this helper, so the calling test goes on; callers therefore check the resulting state
// themselves.
void ZoomAuthTest::signIn()
{
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    // The task has not been awaited yet: it can finish only after the browser has come back with a
    // code.
    const auto visit = test::await(m_world->browser.approve());
    QCOMPARE(visit.status, 200);
    test::await(std::move(task));
}

void ZoomAuthTest::clientIDComesFromInfoJson_data()
{
    QTest::addColumn<QJsonObject>("info");
    // An empty id stands for "not configured".
    QTest::addColumn<QString>("id");
    QTest::newRow("a text") << QJsonObject{{u"TessalyZoomClientID"_s, u"abcDEF123"_s}} << u"abcDEF123"_s;
    QTest::newRow("missing") << QJsonObject() << QString();
    QTest::newRow("empty text") << QJsonObject{{u"TessalyZoomClientID"_s, u""_s}} << QString();
    // A value of the wrong type counts as no id; it is not turned into the text "7".
    QTest::newRow("a number") << QJsonObject{{u"TessalyZoomClientID"_s, 7}} << QString();
}

void ZoomAuthTest::clientIDComesFromInfoJson()
{
    QFETCH(QJsonObject, info);
    QFETCH(QString, id);
    AppInfo::setForTesting(info);
    // value_or() folds "no id" into the empty text, which is what the last three rows expect.
    QCOMPARE(ZoomAuth::configuredClientID().value_or(QString()), id);
}

void ZoomAuthTest::randomStringsAreBase64UrlWithoutPadding()
{
    const QString verifier = ZoomAuth::randomString(32);
    // Base64 carries 6 bits per character: 32 bytes are 256 bits and need 43 characters, 16 bytes
    // are 128 bits and need 22. With padding the lengths would be 44 and 24.
    QVERIFY(isBase64Url(verifier, 43));
    QVERIFY(isBase64Url(ZoomAuth::randomString(16), 22));
    QVERIFY(ZoomAuth::randomString(32) != verifier);
}

void ZoomAuthTest::failingRandomSourceThrows()
{
    // Stays in place for the rest of the test, so it hits both the direct call and the sign-in
    // below. cleanup() takes it out again.
    SecureRandom::setSourceForTesting(failingSource);
    QVERIFY_THROWS_EXCEPTION(SecureRandomError, ZoomAuth::randomString(32));
    // No sign-in starts with a guessable secret: nothing is opened or bound.
    QVERIFY_THROWS_EXCEPTION(SecureRandomError, test::await(m_auth->signIn()));
    // The secrets are drawn before the port is bound and the browser opened, so a failure at that
    // point leaves nothing to undo.
    QVERIFY(m_world->browser.opened().isEmpty());
    QVERIFY(!m_auth->receiver());
}

// Follows one successful sign-in from start to end: the consent URL, what is left behind
// afterwards, and finally the form that was exchanged for the tokens.
void ZoomAuthTest::signInStoresTheRefreshToken()
{
    QVERIFY(!m_auth->receiver());
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    QVERIFY(m_auth->receiver());
    // Read while the sign-in is running. The receiver is gone once it ends, and portIsClosed()
    // still needs the number.
    const quint16 port = m_auth->receiver()->port();

    // The consent page with its items in order.
    const QUrl url = m_world->browser.lastOpened();
    // Puts the URL together without its query, which is checked item by item below.
    QCOMPARE(url.scheme() + u"://"_s + url.authority() + url.path(), m_world->zoom.url(u"/oauth/authorize"_s).toString());
    QStringList names;
    for (const auto& item : LoopbackReceiver::queryItems(url))
        names.append(item.name);
    // Comparing whole lists fixes the order and also catches an additional or repeated item.
    QCOMPARE(names, (QStringList{u"response_type"_s, u"client_id"_s, u"redirect_uri"_s, u"code_challenge"_s,
                                 u"code_challenge_method"_s, u"state"_s}));
    QCOMPARE(valueOf(url, "response_type"), u"code"_s);
    QCOMPARE(valueOf(url, "client_id"), m_world->zoom.oauth().clientID());
    // ZoomAuth was created with port 0, so the URI has to carry the port that was really bound.
    QCOMPARE(valueOf(url, "redirect_uri"), u"http://127.0.0.1:"_s + QString::number(port) + u"/callback"_s);
    // A SHA-256 digest has 32 bytes, which gives 43 characters without padding.
    QVERIFY(isBase64Url(valueOf(url, "code_challenge"), 43));
    QCOMPARE(valueOf(url, "code_challenge_method"), u"S256"_s);
    // 22 characters are 16 random bytes, as in randomStringsAreBase64UrlWithoutPadding().
    QVERIFY(isBase64Url(valueOf(url, "state"), 22));

    QCOMPARE(test::await(m_world->browser.approve()).status, 200);
    test::await(std::move(task));

    const auto stored = m_world->storedToken();
    QVERIFY(stored);
    // The fake's list holds exactly the stored token, so none was issued that the app did not
    // keep.
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{*stored});
    QVERIFY(m_auth->accessToken());
    QVERIFY(m_world->zoom.oauth().isAccessTokenValid(*m_auth->accessToken()));
    QVERIFY(!m_auth->receiver());
    QVERIFY(portIsClosed(port));

    // The exchange: the verifier behind the challenge, the same redirect
    // URI, the client id and no secret.
    const auto exchanges = m_world->zoom.requests(FakeZoom::TokenPath, "POST");
    QCOMPARE(exchanges.size(), 1);
    // A reference into the local list, which has to stay alive as long as it is used.
    const FakeRequest& exchange = exchanges.first();
    QCOMPARE(exchange.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
    QCOMPARE(exchange.formValue(u"grant_type"_s), u"authorization_code"_s);
    const QString verifier = exchange.formValue(u"code_verifier"_s).value_or(QString());
    QVERIFY(isBase64Url(verifier, 43));
    // This is the bond that PKCE relies on: hashing the verifier sent now must give the challenge
    // that the browser carried earlier.
    QCOMPARE(valueOf(url, "code_challenge"), GoogleAuth::challenge(verifier));
    QCOMPARE(exchange.formValue(u"redirect_uri"_s), valueOf(url, "redirect_uri"));
    QCOMPARE(exchange.formValue(u"client_id"_s), m_world->zoom.oauth().clientID());
    // formValue() returns an optional, so this requires the item to be absent; an empty secret
    // would fail too.
    QVERIFY(!exchange.formValue(u"client_secret"_s));
}

void ZoomAuthTest::oddClientIDsArriveWhole()
{
    // Characters that a query or form would split on, and a space.
    const QString id = u"a+b&c=d e/f"_s;
    // The fake and ZoomAuth must agree on the id. The ZoomAuth from init() still has the old one,
    // so it is replaced before signing in.
    m_world->zoom.oauth().setClientID(id);
    m_auth = std::make_unique<ZoomAuth>(id, m_world->clock, 0);
    signIn();
    QVERIFY(m_world->storedToken());
    // The raw body is read because a decoded form value would not show how the characters were
    // escaped.
    const QByteArray raw = m_world->zoom.requests(FakeZoom::TokenPath).first().body;
    // Each special character is escaped on its own: + as %2B, & as %26, = as %3D, / as %2F, and
    // the space as %20 rather than as a plus sign.
    QVERIFY(raw.contains("client_id=a%2Bb%26c%3Dd%20e%2Ff"));
}

// The three ways a returned redirect can fail. Denied and BadRedirect end before any token
// request; Http400 means that the redirect passed and the token endpoint refused the code.
enum class Outcome { Denied, BadRedirect, Http400 };
// Test data columns travel through Qt's meta type system, which has to know the enum.
Q_DECLARE_METATYPE(Outcome)

void ZoomAuthTest::redirects_data()
{
    // "S" stands for the state of the sign-in, "W" for a wrong one; a null
    // value is an item without "=".
    QTest::addColumn<Pairs>("items");
    QTest::addColumn<Outcome>("outcome");
    // Only read for Outcome::Denied, where the message repeats the error text from the redirect.
    QTest::addColumn<QString>("denied");
    const QString S = u"S"_s;
    const QString W = u"W"_s;
    // State and code are both fine here, which shows that the error item is looked at before them.
    QTest::newRow("error wins over a code and the state")
        << Pairs{{u"code"_s, u"c1"_s}, {u"error"_s, u"access_denied"_s}, {u"state"_s, S}} << Outcome::Denied
        << u"access_denied"_s;
    // An error ends the sign-in even without a state to compare.
    QTest::newRow("error wins without a state") << Pairs{{u"error"_s, u"invalid_scope"_s}} << Outcome::Denied
                                                << u"invalid_scope"_s;
    QTest::newRow("first error counts") << Pairs{{u"error"_s, u"first"_s}, {u"error"_s, u"second"_s}}
                                        << Outcome::Denied << u"first"_s;
    // An error item without a value does not count as an error. The checks go on and stop at the
    // wrong state, so the outcome is BadRedirect and not Denied.
    QTest::newRow("error without value, wrong state")
        << Pairs{{u"error"_s, QString()}, {u"code"_s, u"c1"_s}, {u"state"_s, W}} << Outcome::BadRedirect << QString();
    QTest::newRow("state mismatch") << Pairs{{u"code"_s, u"c1"_s}, {u"state"_s, W}} << Outcome::BadRedirect
                                    << QString();
    QTest::newRow("no state") << Pairs{{u"code"_s, u"c1"_s}} << Outcome::BadRedirect << QString();
    // The right state in second place does not help: only the first item of a name is compared.
    QTest::newRow("first state counts, wrong one first")
        << Pairs{{u"state"_s, W}, {u"state"_s, S}, {u"code"_s, u"c1"_s}} << Outcome::BadRedirect << QString();
    // The state is right, so the code without a value is what fails.
    QTest::newRow("no code") << Pairs{{u"code"_s, QString()}, {u"state"_s, S}} << Outcome::BadRedirect << QString();
    // The search does not move on to the second code, although that one has a value.
    QTest::newRow("first code counts, one without value first")
        << Pairs{{u"code"_s, QString()}, {u"code"_s, u"c1"_s}, {u"state"_s, S}} << Outcome::BadRedirect << QString();
    // Past the checks the code goes to Zoom, which does not know it.
    QTest::newRow("first state counts, right one first")
        << Pairs{{u"state"_s, S}, {u"state"_s, W}, {u"code"_s, u"unknown"_s}} << Outcome::Http400 << QString();
}

void ZoomAuthTest::redirects()
{
    QFETCH(Pairs, items);
    QFETCH(Outcome, outcome);
    QFETCH(QString, denied);
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    const quint16 port = m_auth->receiver()->port();
    const QString state = valueOf(m_world->browser.lastOpened(), "state");
    // Has the same length as the real state and differs only in its first character: "xyz" becomes
    // "Ayz" and "Ayz" becomes "Byz". A check of the length or of mere presence would let it pass.
    QString wrong = state;
    wrong[0] = wrong[0] == u'A' ? u'B' : u'A';
    // QFETCH made a local copy, so the placeholders are replaced for this run only and the row
    // keeps its "S" and "W".
    for (auto& [name, value] : items) {
        if (name == "state"_L1)
            value = value == "S"_L1 ? state : wrong;
    }

    // The browser gets a 200 page even when the redirect is turned down. The failure is reported
    // through the task.
    QCOMPARE(test::await(m_world->browser.returnToApp(items)).status, 200);
    const auto error = zoomErrorOf(std::move(task));
    QVERIFY(error);
    switch (outcome) {
    case Outcome::Denied:
        QCOMPARE(error->kind(), ZoomError::Kind::Denied);
        QCOMPARE(error->message(), u"Zoom でのログインが取り消されました（"_s + denied + u"）。"_s);
        // The redirect is judged locally, so no code has been sent to Zoom.
        QCOMPARE(m_world->tokenRequests(), 0);
        break;
    case Outcome::BadRedirect:
        QCOMPARE(error->kind(), ZoomError::Kind::BadRedirect);
        QCOMPARE(error->message(), u"ブラウザからの戻りが正しくありませんでした。もう一度接続してください。"_s);
        QCOMPARE(m_world->tokenRequests(), 0);
        break;
    case Outcome::Http400:
        QCOMPARE(error->kind(), ZoomError::Kind::Http);
        QCOMPARE(error->status(), 400);
        // One request proves that the redirect passed the checks and that the 400 came from the
        // token endpoint.
        QCOMPARE(m_world->tokenRequests(), 1);
        break;
    }
    // However the sign-in failed, it must leave no token behind and give the port back.
    QVERIFY(!m_world->storedToken());
    QVERIFY(!m_auth->accessToken());
    QVERIFY(!m_auth->receiver());
    QVERIFY(portIsClosed(port));
}

void ZoomAuthTest::failedExchangeStoresNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("400") << 400 << QByteArray();
    QTest::newRow("401") << 401 << QByteArray();
    QTest::newRow("500") << 500 << QByteArray();
    // The body would do as a token reply, so it is the status alone that makes this a failure:
    // only 200 is accepted.
    QTest::newRow("201 is no token reply") << 201 << "{\"access_token\":\"x\",\"expires_in\":3599}"_ba;
    // The status is fine but the JSON breaks off, so this row ends in a JsonError and not in a
    // ZoomError.
    QTest::newRow("malformed 200") << 200 << "{\"access_token\":"_ba;
}

void ZoomAuthTest::failedExchangeStoresNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Without a body in the row the field is left out of the reply, so its default applies.
    if (body.isEmpty())
        m_world->zoom.script(FakeZoom::TokenPath, {.status = status});
    else
        m_world->zoom.script(FakeZoom::TokenPath, {.status = status, .body = body});
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    test::await(m_world->browser.approve());
    if (status == 200) {
        QVERIFY_THROWS_EXCEPTION(JsonError, test::await(std::move(task)));
    } else {
        const auto error = zoomErrorOf(std::move(task));
        QVERIFY(error);
        QCOMPARE(error->kind(), ZoomError::Kind::Http);
        QCOMPARE(error->status(), status);
        // The host and port in the message are those of the fake Zoom.
        QCOMPARE(error->message(), u"Zoom（127.0.0.1:"_s + QString::number(m_world->zoom.url().port())
                                       + u"）から失敗が返りました（"_s + QString::number(status)
                                       + u"）。「詳細をコピー」を押して、中身を送ってください。"_s);
        // The reply is what the copy button hands over, not the message.
        QVERIFY(error->detail());
        QVERIFY(error->detail()->startsWith(u"HTTP "_s + QString::number(status)));
        // Every text contains the empty text, so an empty reply would fail the first half; the
        // second half lets it through.
        QVERIFY(!error->message().contains(error->text()) || error->text().isEmpty());
    }
    QVERIFY(!m_world->storedToken());
    QVERIFY(!m_auth->accessToken());
}

void ZoomAuthTest::unstorableRefreshTokenFailsTheSignIn()
{
    // Swapped in before the sign-in starts. The exchange with Zoom still succeeds, and the failure
    // comes only when the refresh token is to be saved.
    Keychain::setStore(std::make_unique<RefusingStore>());
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    test::await(m_world->browser.approve());
    const auto error = zoomErrorOf(std::move(task));
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::TokenNotStored);
    QCOMPARE(error->message(), u"Zoom のログインの鍵を保存できませんでした。キーリング（パスワードの保管場所）が使えるか"
                               u"確かめてから、もう一度接続してください。"_s);
    // The access token from the same reply is dropped as well. Otherwise the app would look signed
    // in until that token ran out, with nothing to refresh it.
    QVERIFY(!m_auth->accessToken());
    QVERIFY(!m_auth->receiver());
}

void ZoomAuthTest::takenPortFailsClearly()
{
    // Another program holds the port.
    QTcpServer other;
    // The system picks a free port, and the server keeps it until the end of the test.
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    m_auth = std::make_unique<ZoomAuth>(m_world->zoom.oauth().clientID(), m_world->clock, other.serverPort());

    // No browser step is needed here: the port is bound before the page is opened, so the task
    // ends by itself.
    const auto error = zoomErrorOf(m_auth->signIn());
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::PortBusy);
    QCOMPARE(error->message(), u"Zoom のログインに使うポート "_s + QString::number(other.serverPort())
                                   + u" を開けませんでした。ほかのプログラムが使っていないか確かめてから、"
                                     u"もう一度接続してください。"_s);
    QVERIFY(m_world->browser.opened().isEmpty());
    QVERIFY(!m_auth->receiver());
    QVERIFY(!m_world->storedToken());
    // The failed attempt has not disturbed the program that holds the port.
    QVERIFY(other.isListening());
}

void ZoomAuthTest::cancellingWhileWaitingForTheBrowser()
{
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    // Read before cancelling, because the receiver goes away with the sign-in.
    const quint16 port = m_auth->receiver()->port();
    m_auth->cancelSignIn();
    // The port is free at once, not when the task gets round to it.
    QVERIFY(portIsClosed(port));
    // Cancelling ends in Cancelled and not in a ZoomError, so callers can tell it from a failure.
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    QVERIFY(!m_auth->receiver());
    QCOMPARE(m_world->tokenRequests(), 0);
}

void ZoomAuthTest::cancellingDuringTheExchange()
{
    // The delay keeps the exchange open long enough to cancel in the middle of it.
    m_world->zoom.script(FakeZoom::TokenPath, {.delay = std::chrono::milliseconds(400)});
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    test::await(m_world->browser.approve());
    // Waits until the request has reached the fake. Cancelling earlier would test the wait for the
    // browser again.
    QVERIFY(test::waitUntil([&] { return m_world->tokenRequests() == 1; }));
    m_auth->cancelSignIn();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    // Longer than the 400 ms delay, so a late reply would have had time to store something before
    // the checks.
    QTest::qWait(500);
    QVERIFY(!m_world->storedToken());
    QVERIFY(!m_auth->accessToken());
}

void ZoomAuthTest::forgettingDuringTheExchangeSignsNobodyIn()
{
    m_world->zoom.script(FakeZoom::TokenPath, {.delay = std::chrono::milliseconds(400)});
    auto task = m_auth->signIn();
    QVERIFY(m_world->browser.waitForOpened());
    test::await(m_world->browser.approve());
    QVERIFY(test::waitUntil([&] { return m_world->tokenRequests() == 1; }));
    // Forgetting has to stop a running sign-in as well. If the exchange went on, its reply would
    // sign the user in again after they had disconnected.
    m_auth->forget();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    // The fake's answer would have come by now; it changes nothing.
    QTest::qWait(500);
    QVERIFY(!m_world->storedToken());
    QVERIFY(!m_auth->accessToken());
}

void ZoomAuthTest::accessTokenExpiresAMinuteEarly_data()
{
    QTest::addColumn<int>("expiresIn");
    // Seconds from the sign-in to the expiry that ZoomAuth reports: the lifetime minus 60, but not
    // below 0. 3599 gives 3539, 60 gives 0, and 30 gives 0 instead of -30.
    QTest::addColumn<int>("freshFor");
    QTest::newRow("an hour") << 3599 << 3539;
    QTest::newRow("a minute") << 60 << 0;
    QTest::newRow("half a minute") << 30 << 0;
}

void ZoomAuthTest::accessTokenExpiresAMinuteEarly()
{
    QFETCH(int, expiresIn);
    QFETCH(int, freshFor);
    // Set before signing in, because the lifetime comes with the token reply.
    m_world->zoom.oauth().setAccessTokenLifetime(expiresIn);
    signIn();
    // An exact comparison, which needs the world's clock to stand still between the reply and this
    // line.
    QCOMPARE(m_auth->expiry(), m_world->clock.now().addSecs(freshFor));
    // Already includes the exchange made by signIn(), so only requests after this point make a
    // difference.
    const int before = m_world->tokenRequests();
    test::await(m_auth->validAccessToken());
    // A token stale at once is refreshed at the next use.
    QCOMPARE(m_world->tokenRequests(), before + (freshFor == 0 ? 1 : 0));
}

void ZoomAuthTest::refreshRotatesTheStoredToken()
{
    // Only a refresh token exists and no access token, so the first call has to refresh.
    const QString first = m_world->storeRefreshToken();
    const QString access = test::await(m_auth->validAccessToken());
    QVERIFY(m_world->zoom.oauth().isAccessTokenValid(access));
    const QString second = *m_world->storedToken();
    QVERIFY(second != first);
    // The first token is used up: the fake now accepts only its successor, which has to be the
    // stored one.
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{second});
    const FakeRequest refresh = m_world->zoom.requests(FakeZoom::TokenPath).last();
    QCOMPARE(refresh.formValue(u"grant_type"_s), u"refresh_token"_s);
    QCOMPARE(refresh.formValue(u"refresh_token"_s), first);

    // Fresh: no request. Stale: the rotated token is the one sent.
    QCOMPARE(test::await(m_auth->validAccessToken()), access);
    QCOMPARE(m_world->tokenRequests(), 1);
    // 3599 - 60 = 3539 seconds puts the clock exactly on the expiry, and at that moment the token
    // already counts as stale.
    m_world->clock.advance(std::chrono::seconds(3599 - 60));
    test::await(m_auth->validAccessToken());
    QCOMPARE(m_world->tokenRequests(), 2);
    QCOMPARE(m_world->zoom.requests(FakeZoom::TokenPath).last().formValue(u"refresh_token"_s), second);
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{*m_world->storedToken()});
}

void ZoomAuthTest::concurrentCallersShareOneRefresh()
{
    m_world->storeRefreshToken();
    // Slow enough that all three ask while the refresh is out.
    m_world->zoom.script(FakeZoom::TokenPath, {.delay = std::chrono::milliseconds(200)});
    // All three tasks are started before the first is awaited. Awaiting each in turn would let the
    // first refresh finish, and the others would just find a fresh token.
    auto a = m_auth->validAccessToken();
    auto b = m_auth->validAccessToken();
    auto c = m_auth->validAccessToken();
    const QString ta = test::await(std::move(a));
    const QString tb = test::await(std::move(b));
    const QString tc = test::await(std::move(c));
    QCOMPARE(m_world->tokenRequests(), 1);
    QCOMPARE(tb, ta);
    QCOMPARE(tc, ta);
    QVERIFY(m_world->zoom.oauth().isAccessTokenValid(ta));
    // With rotation a second refresh would have sent a used-up token and
    // signed the user out; the one stored is the one Zoom still takes.
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{*m_world->storedToken()});

    // Failures are shared too: three callers, one refused refresh.
    m_world->clock.advance(std::chrono::hours(2));
    // The delay again makes the three calls overlap, and the clock has moved past the first
    // token's lifetime, so a refresh is due.
    m_world->zoom.script(FakeZoom::TokenPath, {.status = 500, .delay = std::chrono::milliseconds(200)});
    auto d = m_auth->validAccessToken();
    auto e = m_auth->validAccessToken();
    auto f = m_auth->validAccessToken();
    // Goes through pointers because a QCoro task can be moved but not copied, and an initializer
    // list would copy.
    for (auto* task : {&d, &e, &f}) {
        const auto error = zoomErrorOf(std::move(*task));
        QVERIFY(error);
        QCOMPARE(error->status(), 500);
    }
    // One request from the successful round and one from the refused round.
    QCOMPARE(m_world->tokenRequests(), 2);
}

void ZoomAuthTest::refreshFailures_data()
{
    QTest::addColumn<int>("status");
    // 400 and 401 mean that Zoom no longer takes the refresh token, so it is deleted. A 5xx says
    // nothing about the token, which therefore has to survive.
    QTest::addColumn<bool>("forgotten");
    QTest::newRow("400") << 400 << true;
    QTest::newRow("401") << 401 << true;
    // 0 is no HTTP status. It makes the test store an unknown token and leaves the refusal to the
    // fake itself.
    QTest::newRow("used-up token") << 0 << true;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("503") << 503 << false;
}

void ZoomAuthTest::refreshFailures()
{
    QFETCH(int, status);
    QFETCH(bool, forgotten);
    QString token;
    if (status) {
        token = m_world->storeRefreshToken();
        // The scripted reply serves one request. The success after a 500 or 503 at the end of the
        // test depends on that.
        m_world->zoom.script(FakeZoom::TokenPath, {.status = status});
    } else {
        token = u"a token Zoom does not know"_s;
        Keychain::write(zoomTokenKey(), token);
    }

    const auto error = zoomErrorOf(m_auth->validAccessToken());
    QVERIFY(error);
    // A refusal is not repeated while the keychain still holds the token that was just refused;
    // compare rejectedRefreshTriesANewerTokenOnce().
    QCOMPARE(m_world->tokenRequests(), 1);
    if (forgotten) {
        QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
        QCOMPARE(error->message(), u"Zoom への接続が切れています。もう一度接続してください。"_s);
        QVERIFY(!m_world->storedToken());
        // Without a token nothing is asked any more.
        QVERIFY(zoomErrorOf(m_auth->validAccessToken()));
        QCOMPARE(m_world->tokenRequests(), 1);
    } else {
        QCOMPARE(error->kind(), ZoomError::Kind::Http);
        QCOMPARE(error->status(), status);
        // A short outage at Zoom must not cost the user the sign-in.
        QCOMPARE(m_world->storedToken(), token);
        // With Zoom back, the same token works.
        QVERIFY(m_world->zoom.oauth().isAccessTokenValid(test::await(m_auth->validAccessToken())));
    }
}

void ZoomAuthTest::rejectedRefreshTriesANewerTokenOnce()
{
    Keychain::write(zoomTokenKey(), u"old token"_s);
    // The delay leaves time to change the keychain after the old token has been sent and before
    // its refusal arrives.
    m_world->zoom.script(FakeZoom::TokenPath, {.status = 400, .delay = std::chrono::milliseconds(300)});
    auto task = m_auth->validAccessToken();
    QVERIFY(test::waitUntil([&] { return m_world->tokenRequests() == 1; }));
    // A sign-in (here or in another copy) stores a new token while the old
    // one is being refused: the refresh goes on with that one.
    const QString fresh = m_world->zoom.oauth().issueRefreshToken();
    Keychain::write(zoomTokenKey(), fresh);
    QVERIFY(m_world->zoom.oauth().isAccessTokenValid(test::await(std::move(task))));
    // The refused request with the old token and one more with the new token.
    QCOMPARE(m_world->tokenRequests(), 2);
    // The second refresh succeeded and rotated the token, so the keychain holds the successor of
    // the one written above.
    QVERIFY(m_world->storedToken() != fresh);
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{*m_world->storedToken()});
}

void ZoomAuthTest::replyWithoutRefreshTokenKeepsTheStoredOne()
{
    // The fake never issued this token; the scripted reply answers without looking at it.
    Keychain::write(zoomTokenKey(), u"kept"_s);
    m_world->zoom.script(FakeZoom::TokenPath,
                         {.body = "{\"access_token\":\"eyJ.abc\",\"token_type\":\"bearer\",\"expires_in\":3599}"_ba});
    QCOMPARE(test::await(m_auth->validAccessToken()), u"eyJ.abc"_s);
    // The reply has no refresh_token, so there is nothing to rotate to. Overwriting or clearing
    // the stored token here would end the sign-in at the next refresh.
    QCOMPARE(m_world->storedToken(), u"kept"_s);
}

void ZoomAuthTest::noStoredTokenMeansNotSignedIn()
{
    const auto error = zoomErrorOf(m_auth->validAccessToken());
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
    // Covers every path, not just the token endpoint: without a token the answer is found locally.
    QVERIFY(m_world->zoom.requests().isEmpty());
}

TESSALY_TEST_MAIN(ZoomAuthTest)
#include "ZoomAuthTest.moc"
