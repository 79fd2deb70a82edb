/*
 * Tests GoogleAuth from its string and form helpers up to whole sign-ins, token refreshes and
 * sign-outs, run against a local fake Google, a fake browser, an in-memory secret store and a
 * clock moved by hand. A sign-in test starts the task, waits until the browser has been sent to
 * the consent page, plays the redirect back to the loopback port and then awaits the task. Refresh
 * tests skip that path by writing a refresh token straight into the keychain. Outcomes are read
 * from the state of GoogleAuth, from the keychain and from the requests the fake server recorded,
 * so "nothing was sent" can be checked as well. The fixture is rebuilt for each test function and
 * each data row.
 */
#include "core/Cancel.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/Problem.h"
#include "fakes/FakeBrowser.h"
#include "fakes/FakeGoogle.h"
#include "google/GoogleAuth.h"
#include "google/GoogleError.h"
#include "google/LoopbackReceiver.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The page the browser gets back, line by line.
const QByteArray returnPage = QByteArrayList{
    R"(<!doctype html><html lang="ja"><meta charset="utf-8"><title>TESSALY</title>)",
    R"(<body style="margin:0;height:100vh;display:grid;place-items:center;background:#131616;color:#fff;font-family:-apple-system,sans-serif">)",
    R"(<div style="text-align:center"><p style="font-size:20px;font-weight:700">TESSALY に戻ってください</p>)",
    R"p(<p style="font-size:14px;color:rgba(255,255,255,.48)">このタブは閉じてかまいません。</p></div></body></html>)p",
}.join('\n');

// Tests use this key both to check what GoogleAuth stored and to plant a refresh token without
// signing in.
const QString tokenKey = QString::fromLatin1(GoogleAuth::RefreshTokenKey);

// A keyring that refuses to store anything.
class RefusingStore final : public SecretStore {
public:
    std::optional<QByteArray> copy(const QString&, const QString&) override { return std::nullopt; }
    // Update reports a missing item, as an empty store would, so the single real failure in this
    // store comes from add.
    int update(const QString&, const QString&, const QByteArray&) override { return ItemNotFound; }
    int add(const QString&, const QString&, const QByteArray&) override { return Failure; }
    int remove(const QString&, const QString&) override { return ItemNotFound; }
};

// The pattern also matches an empty text, so the length check is what rejects a missing value.
// Padding ("=") and the "+" and "/" of plain Base64 lie outside the alphabet.
bool isBase64Url(const QString& text, int length)
{
    static const QRegularExpression alphabet(u"^[A-Za-z0-9_-]*$"_s);
    return text.size() == length && alphabet.match(text).hasMatch();
}

// Consumes the task and turns the expected failure into a value that QCOMPARE can show. A task
// that succeeds ends in the runtime_error below, and exceptions of other types, such as Cancelled,
// pass through, so neither can be mistaken for a GoogleError kind.
GoogleError::Kind kindOf(QCoro::Task<> task)
{
    try {
        test::await(std::move(task));
    } catch (const GoogleError& e) {
        return e.kind();
    }
    throw std::runtime_error("no GoogleError");
}

// Probes from outside by connecting: a refused connection means that no socket listens there any
// more. The port has to be noted while the receiver still exists, because a finished sign-in no
// longer has one to ask.
bool portIsClosed(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    test::waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    return socket.error() == QAbstractSocket::ConnectionRefusedError;
}

// A failed QVERIFY or QCOMPARE returns just from the function it stands in. Without this check a
// test would carry on after a failed signIn() and dereference tokens that were never set. The
// do-while makes the macro a single statement.
#define SIGN_IN()                          \
    do {                                   \
        signIn();                          \
        if (QTest::currentTestFailed())    \
            return;                        \
    } while (false)

enum class Redirect { ErrorWithCode, ErrorWithoutValue, StateOffByOne, NoState, NoCode, ErrorWithoutState };

// The query items of such a redirect for a sign-in with `state`.
Pairs redirectItems(Redirect redirect, const QString& state)
{
    // Changes the first character alone, "A" to "B" and anything else to "A", so the result
    // differs from the real state yet keeps its length and alphabet. The state must not be empty,
    // since index 0 is written.
    QString wrong = state;
    wrong[0] = wrong[0] == u'A' ? u'B' : u'A';
    switch (redirect) {
    case Redirect::ErrorWithCode:
        return {{u"error"_s, u"access_denied"_s}, {u"code"_s, u"4/x"_s}, {u"state"_s, state}};
    // The error item is present but has no value, and the state is wrong too. NoCode below pairs
    // the same valueless error with the right state, which separates the two checks.
    case Redirect::ErrorWithoutValue:
        return {{u"error"_s, QString()}, {u"code"_s, u"4/x"_s}, {u"state"_s, wrong}};
    case Redirect::StateOffByOne:
        return {{u"code"_s, u"4/x"_s}, {u"state"_s, wrong}};
    case Redirect::NoState:
        return {{u"code"_s, u"4/x"_s}};
    case Redirect::NoCode:
        return {{u"error"_s, QString()}, {u"state"_s, state}};
    case Redirect::ErrorWithoutState:
        return {{u"error"_s, u"access_denied"_s}};
    }
    // Not reached for the enumerators above, which all return; it gives the function a result for
    // any other value.
    return {};
}

} // namespace

// Lets Redirect be a column type for QFETCH, which looks values up by meta type. The macro belongs
// outside any namespace, hence its place after the anonymous one has closed.
Q_DECLARE_METATYPE(Redirect)

class GoogleAuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function, and for a data-driven one around
    // each row, so requests counted in one row never show up in the next.
    void init();
    void cleanup();

    void randomStringsAreBase64UrlWithoutPadding();
    void challengeFollowsRfc7636();
    void formEncodesOnlyValues_data();
    void formEncodesOnlyValues();
    void configNeedsBothKeys_data();
    void configNeedsBothKeys();

    void signInStoresTheRefreshToken();
    void authorizationUrlHasItsItemsInOrder();
    void accessTokenExpiresAMinuteEarly_data();
    void accessTokenExpiresAMinuteEarly();
    void consentDeniedFailsWithDenied();
    void badRedirectsSendNoTokenRequest_data();
    void badRedirectsSendNoTokenRequest();
    void foreignRedirectsLeaveTheSignInWaiting_data();
    void foreignRedirectsLeaveTheSignInWaiting();
    void withoutABrowserTheUrlIsOfferedAndTheSignInWaits();
    void withABrowserTheUrlIsStillOffered();
    void failedExchangeStoresNothing_data();
    void failedExchangeStoresNothing();
    void keychainWriteFailureFailsTheSignIn();
    void secondSignInCancelsTheFirst();
    void cancellingTheReceiverEndsTheSignIn();
    void destroyingTheAuthEndsTheSignIn();

    void freshTokenIsReusedUnlessForced();
    void staleTokenIsRefreshed();
    void rejectedRefreshForgetsTheToken_data();
    void rejectedRefreshForgetsTheToken();
    void otherRefreshFailuresKeepTheToken();
    void refreshFailuresNameGoogleAndItsHost_data();
    void refreshFailuresNameGoogleAndItsHost();
    void noStoredTokenMeansNotSignedIn();
    void signOutRevokesAndForgets();
    void signOutWithoutTokenSendsNothing();
    void refreshFinishingAfterSignOutIsDropped();

private:
    // Signs in through the fake browser, approving the consent page; use
    // through SIGN_IN so a failure ends the test.
    void signIn();
    QString stateOfLastAuthorization() const;
    // Signs in approving the consent page and returns how it failed.
    std::optional<GoogleError> failedSignIn();

    // GoogleAuth is declared last, so it would also be destroyed first if cleanup did not run: it
    // works with the clock and talks to the fakes above it.
    std::unique_ptr<FakeGoogle> m_google;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<GoogleAuth> m_auth;
};

void GoogleAuthTest::init()
{
    // A new store for each test drops tokens left by the previous one and also replaces the
    // RefusingStore that one test installs.
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    m_google = std::make_unique<FakeGoogle>();
    QVERIFY(m_google->listen());
    m_google->exportEnvironment();
    m_browser = std::make_unique<FakeBrowser>();
    m_clock = std::make_unique<ManualClock>();
    // The client takes its identity from the fake server, so both sides agree on the ID and secret
    // that the exchange sends.
    const GoogleClientConfig config{m_google->oauth().clientID(), m_google->oauth().clientSecret()};
    m_auth = std::make_unique<GoogleAuth>(config, *m_clock);
}

void GoogleAuthTest::cleanup()
{
    // GoogleAuth goes first, while the clock and the server it uses still exist. Resetting is
    // harmless when a test has already destroyed it.
    m_auth.reset();
    m_browser.reset();
    m_google.reset();
    m_clock.reset();
}

void GoogleAuthTest::signIn()
{
    // Counts the pages opened so far, so that an earlier sign-in in the same test does not satisfy
    // the wait: with one page already open, the wait is for the second.
    const int before = static_cast<int>(m_browser->opened().size());
    // The coroutine starts running at the call and suspends at its first wait. It has to be held
    // here unawaited, because it cannot finish before the browser has delivered the redirect.
    auto task = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened(before + 1));
    const auto visit = test::await(m_browser->approve());
    QCOMPARE(visit.status, 200);
    QCOMPARE(visit.body, returnPage);
    test::await(std::move(task));
}

// An empty result stands for two cases, no page opened and no GoogleError thrown, so callers check
// it before looking at the kind. Exceptions of other types leave the function.
std::optional<GoogleError> GoogleAuthTest::failedSignIn()
{
    auto task = m_auth->signIn();
    if (!m_browser->waitForOpened())
        return std::nullopt;
    test::await(m_browser->approve());
    try {
        test::await(std::move(task));
    } catch (const GoogleError& e) {
        return e;
    }
    return std::nullopt;
}

QString GoogleAuthTest::stateOfLastAuthorization() const
{
    // Gives an empty text if the URL carries no state. The value is made anew for each sign-in, so
    // it is read after the page was opened.
    return LoopbackReceiver::queryValue(m_browser->lastOpened(), u"state"_s).value_or(QString());
}

void GoogleAuthTest::randomStringsAreBase64UrlWithoutPadding()
{
    const QString verifier = GoogleAuth::randomString(32);
    const QString state = GoogleAuth::randomString(16);
    // Unpadded Base64 carries 6 bits a character: 32 bytes are 256 bits and need 43 characters, 16
    // bytes are 128 bits and need 22.
    QVERIFY(isBase64Url(verifier, 43));
    QVERIFY(isBase64Url(state, 22));
    QVERIFY(GoogleAuth::randomString(32) != verifier);
}

void GoogleAuthTest::challengeFollowsRfc7636()
{
    // The example of RFC 7636, appendix B.
    QCOMPARE(GoogleAuth::challenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
             u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

void GoogleAuthTest::formEncodesOnlyValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");
    // A space has to become %20 and not "+", while a literal "+" becomes %2B; otherwise the two
    // could not be told apart after decoding.
    QTest::newRow("reserved") << u"a&b=c+d/e f"_s << "a%26b%3Dc%2Bd%2Fe%20f"_ba;
    QTest::newRow("unreserved") << u"A-z.0_9~"_s << "A-z.0_9~"_ba;
    QTest::newRow("code") << u"4/0AeaYSH"_s << "4%2F0AeaYSH"_ba;
    // Encoding works on UTF-8 bytes, so this one character turns into three escapes.
    QTest::newRow("non-ASCII") << u"日"_s << "%E6%97%A5"_ba;
}

void GoogleAuthTest::formEncodesOnlyValues()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);
    // The second pair shows that pairs are joined by "&" in the order given, and that the
    // underscore in a key stays as it is.
    QCOMPARE(GoogleAuth::form({{u"key"_s, value}, {u"grant_type"_s, u"refresh_token"_s}}),
             "key=" + encoded + "&grant_type=refresh_token");
}

void GoogleAuthTest::configNeedsBothKeys_data()
{
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<bool>("configured");
    QTest::newRow("both") << QJsonObject{{u"TessalyGoogleClientID"_s, u"id"_s}, {u"TessalyGoogleClientSecret"_s, u"s"_s}} << true;
    QTest::newRow("empty texts") << QJsonObject{{u"TessalyGoogleClientID"_s, u""_s}, {u"TessalyGoogleClientSecret"_s, u""_s}} << true;
    QTest::newRow("no secret") << QJsonObject{{u"TessalyGoogleClientID"_s, u"id"_s}} << false;
    // A key of the wrong type counts as absent: the number 5 is not converted to a text, and the
    // whole config is refused although the secret is fine.
    QTest::newRow("id not a text") << QJsonObject{{u"TessalyGoogleClientID"_s, 5}, {u"TessalyGoogleClientSecret"_s, u"s"_s}} << false;
}

void GoogleAuthTest::configNeedsBothKeys()
{
    QFETCH(QJsonObject, info);
    QFETCH(bool, configured);
    // Has to be in place before load(), which takes its values from this info.
    AppInfo::setForTesting(info);
    const auto config = GoogleClientConfig::load();
    QCOMPARE(config.has_value(), configured);
    if (configured) {
        QCOMPARE(config->clientID, info.value(u"TessalyGoogleClientID"_s).toString());
        QCOMPARE(config->clientSecret, info.value(u"TessalyGoogleClientSecret"_s).toString());
    }
}

void GoogleAuthTest::signInStoresTheRefreshToken()
{
    // A receiver exists just while a sign-in is waiting for its redirect: there is none before,
    // and the check after SIGN_IN shows it is gone again.
    QVERIFY(!m_auth->receiver());
    SIGN_IN();

    const auto stored = Keychain::read(tokenKey);
    QVERIFY(stored);
    // Compares the whole list, so it proves both that one refresh token was issued and that this
    // very token was stored.
    QCOMPARE(m_google->oauth().refreshTokens(), QStringList{*stored});
    QVERIFY(m_auth->accessToken());
    QVERIFY(m_google->oauth().isAccessTokenValid(*m_auth->accessToken()));
    QVERIFY(!m_auth->receiver());

    // The exchange carried the verifier behind the challenge, and the
    // client's identity.
    const auto exchanges = m_google->requests(u"/token"_s, "POST");
    // Also guards the call to first() below, which needs a non-empty list.
    QCOMPARE(exchanges.size(), 1);
    const FakeRequest& exchange = exchanges.first();
    QCOMPARE(exchange.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
    const QString verifier = exchange.formValue(u"code_verifier"_s).value_or(QString());
    // With the alphabet confirmed, toLatin1 below loses nothing. The hash covers these 43
    // characters themselves, not the 32 bytes they encode.
    QVERIFY(isBase64Url(verifier, 43));
    // S256: the verifier's SHA-256 in Base64URL without padding.
    const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QCOMPARE(LoopbackReceiver::queryValue(m_browser->lastOpened(), u"code_challenge"_s), QString::fromLatin1(challenge));
    QCOMPARE(exchange.formValue(u"grant_type"_s), u"authorization_code"_s);
    QCOMPARE(exchange.formValue(u"client_id"_s), m_google->oauth().clientID());
    QCOMPARE(exchange.formValue(u"client_secret"_s), m_google->oauth().clientSecret());
}

void GoogleAuthTest::authorizationUrlHasItsItemsInOrder()
{
    SIGN_IN();
    const QUrl url = m_browser->lastOpened();
    // Leaves the query out, so the endpoint is compared on its own and the items are checked one
    // by one afterwards.
    QCOMPARE(url.scheme() + u"://"_s + url.authority() + url.path(), m_google->url(u"/o/oauth2/v2/auth"_s).toString());

    QStringList names;
    for (const auto& item : LoopbackReceiver::queryItems(url))
        names.append(item.name);
    QCOMPARE(names, (QStringList{u"client_id"_s, u"redirect_uri"_s, u"response_type"_s, u"scope"_s, u"code_challenge"_s,
                                 u"code_challenge_method"_s, u"state"_s, u"access_type"_s, u"prompt"_s}));

    const auto value = [&](const char* name) {
        return LoopbackReceiver::queryValue(url, QString::fromLatin1(name)).value_or(QString());
    };
    QCOMPARE(value("client_id"), m_google->oauth().clientID());
    // The port differs from run to run, so just its form is checked. The pattern's end also rules
    // out a path or a trailing slash after it.
    QVERIFY(QRegularExpression(u"^http://127\\.0\\.0\\.1:[0-9]+$"_s).match(value("redirect_uri")).hasMatch());
    QCOMPARE(value("response_type"), u"code"_s);
    QCOMPARE(value("scope"), u"https://www.googleapis.com/auth/calendar.events "
                             "https://www.googleapis.com/auth/calendar.calendarlist.readonly"_s);
    QVERIFY(isBase64Url(value("code_challenge"), 43));
    QCOMPARE(value("code_challenge_method"), u"S256"_s);
    QVERIFY(isBase64Url(value("state"), 22));
    QCOMPARE(value("access_type"), u"offline"_s);
    QCOMPARE(value("prompt"), u"consent"_s);

    // Written as a URL query: the redirect URI keeps ":" and "/", the space
    // in the scope is %20.
    const QString query = url.query(QUrl::FullyEncoded);
    QVERIFY(query.contains(u"redirect_uri=http://127.0.0.1:"_s));
    QVERIFY(query.contains(u"calendar.events%20https://"_s));

    // The same redirect URI went to the token endpoint.
    QCOMPARE(m_google->requests(u"/token"_s).first().formValue(u"redirect_uri"_s), value("redirect_uri"));
}

void GoogleAuthTest::accessTokenExpiresAMinuteEarly_data()
{
    QTest::addColumn<int>("expiresIn");
    QTest::addColumn<int>("freshFor");
    // 3600 − 60 = 3540 seconds. The 30-second row would give −30 and is held at 0, so such a token
    // expires at the moment it is received and not before it.
    QTest::newRow("an hour") << 3600 << 3540;
    QTest::newRow("half a minute") << 30 << 0;
}

void GoogleAuthTest::accessTokenExpiresAMinuteEarly()
{
    QFETCH(int, expiresIn);
    QFETCH(int, freshFor);
    // Must precede the sign-in, since the reply to the token exchange carries the lifetime.
    m_google->oauth().setAccessTokenLifetime(expiresIn);
    SIGN_IN();
    // An exact comparison works because the manual clock does not move on its own between the
    // exchange and this line.
    QCOMPARE(m_auth->expiry(), m_clock->now().addSecs(freshFor));
}

void GoogleAuthTest::consentDeniedFailsWithDenied()
{
    m_google->oauth().setConsent(FakeGoogleOAuth::Consent::Deny);
    const auto error = failedSignIn();
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::Denied);
    // The code in brackets is the error value from the redirect, passed on to the user.
    QCOMPARE(error->message(), u"Google でのログインが取り消されました（access_denied）。"_s);
    QCOMPARE(m_google->count(u"/token"_s), 0);
    QVERIFY(!Keychain::read(tokenKey));
}

void GoogleAuthTest::badRedirectsSendNoTokenRequest_data()
{
    QTest::addColumn<Redirect>("redirect");
    QTest::addColumn<GoogleError::Kind>("kind");
    // An error outranks a code that arrives with it, so the code "4/x" must not be exchanged.
    QTest::newRow("error with a code") << Redirect::ErrorWithCode << GoogleError::Kind::Denied;
    // This redirect does have an error item, but without a value. It therefore counts as malformed
    // and not as a refusal by the user.
    QTest::newRow("no code") << Redirect::NoCode << GoogleError::Kind::BadRedirect;
}

void GoogleAuthTest::badRedirectsSendNoTokenRequest()
{
    QFETCH(Redirect, redirect);
    QFETCH(GoogleError::Kind, kind);
    auto task = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened());
    // Read now, because the receiver is gone by the time the port is probed.
    const quint16 port = m_auth->receiver()->port();
    const Pairs items = redirectItems(redirect, stateOfLastAuthorization());
    // The browser gets 200 although the sign-in fails: the state is right, so this redirect is the
    // awaited answer. Redirects with a foreign state get 400 in the next test.
    QCOMPARE(test::await(m_browser->returnToApp(items)).status, 200);
    QCOMPARE(kindOf(std::move(task)), kind);

    QCOMPARE(m_google->count(u"/token"_s), 0);
    QVERIFY(!Keychain::read(tokenKey));
    QVERIFY(!m_auth->receiver());
    QVERIFY(portIsClosed(port));
}

void GoogleAuthTest::foreignRedirectsLeaveTheSignInWaiting_data()
{
    QTest::addColumn<Redirect>("redirect");
    QTest::newRow("error without value, wrong state") << Redirect::ErrorWithoutValue;
    QTest::newRow("state off by one character") << Redirect::StateOffByOne;
    QTest::newRow("no state") << Redirect::NoState;
    // Even a clear refusal is ignored without the state; otherwise any local program could end the
    // user's sign-in.
    QTest::newRow("error without state") << Redirect::ErrorWithoutState;
}

void GoogleAuthTest::foreignRedirectsLeaveTheSignInWaiting()
{
    // Any local program can call the port: only the redirect that carries
    // this sign-in's state counts, the others are answered and ignored.
    QFETCH(Redirect, redirect);
    bool ended = false;
    // Wraps the sign-in to record when it has ended. Its inputs are parameters and not captures,
    // because captures live in the temporary lambda, which is gone after this statement, while
    // parameters are kept in the coroutine's own frame.
    auto task = [](GoogleAuth& auth, bool& ended) -> QCoro::Task<> {
        co_await auth.signIn();
        ended = true;
    }(*m_auth, ended);
    QVERIFY(m_browser->waitForOpened());
    const Pairs items = redirectItems(redirect, stateOfLastAuthorization());
    QCOMPARE(test::await(m_browser->returnToApp(items)).status, 400);
    // Runs the event loop for a while, so that a redirect wrongly accepted has time to end the
    // task or reach the token endpoint before the checks below.
    QTest::qWait(50);
    QVERIFY(!ended);
    QVERIFY(m_auth->receiver());
    QCOMPARE(m_google->count(u"/token"_s), 0);

    // The browser's own redirect still ends the sign-in.
    QCOMPARE(test::await(m_browser->approve()).status, 200);
    test::await(std::move(task));
    QVERIFY(ended);
    QVERIFY(Keychain::read(tokenKey));
    // The foreign redirect and the real one together lead to a single exchange.
    QCOMPARE(m_google->count(u"/token"_s), 1);
}

void GoogleAuthTest::withoutABrowserTheUrlIsOfferedAndTheSignInWaits()
{
    // The fake still records the URL it was asked to open, so waitForOpened works here too.
    m_browser->available = false;
    // Connected before the sign-in starts, so that the first signal is not missed.
    QSignalSpy offered(m_auth.get(), &GoogleAuth::signInPageChanged);
    auto task = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened());
    // The second field is true when the browser could not be opened; the next test expects false
    // for a browser that could.
    QCOMPARE(m_auth->signInPage(), std::optional(SignInPage{m_browser->lastOpened(), true}));

    // The receiver keeps listening for a browser started by hand.
    QTest::qWait(50);
    QVERIFY(m_auth->receiver());
    QVERIFY(m_auth->receiver()->isListening());
    const auto visit = test::await(m_browser->visit(m_auth->signInPage()->url));
    QCOMPARE(visit.status, 200);
    test::await(std::move(task));
    QVERIFY(Keychain::read(tokenKey));
    QVERIFY(!m_auth->signInPage());
    // One signal for offering the page and one for withdrawing it are the least that must have
    // come.
    QVERIFY(offered.size() >= 2);
}

void GoogleAuthTest::withABrowserTheUrlIsStillOffered()
{
    auto task = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened());
    QCOMPARE(m_auth->signInPage(), std::optional(SignInPage{m_browser->lastOpened(), false}));
    // Ends the sign-in without a visit, to show that the offered page is withdrawn on cancelling
    // as well as on success.
    m_auth->receiver()->cancel();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    QVERIFY(!m_auth->signInPage());
}

void GoogleAuthTest::failedExchangeStoresNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refreshToken");
    QTest::addColumn<GoogleError::Kind>("kind");
    QTest::newRow("500") << 500 << true << GoogleError::Kind::Http;
    // During the code exchange a 400 is a plain HTTP failure. During a refresh the same status
    // means the stored token is no longer accepted, as rejectedRefreshForgetsTheToken shows.
    QTest::newRow("400") << 400 << true << GoogleError::Kind::Http;
    // Status 0 means that no reply is scripted: the exchange itself goes through, but its answer
    // lacks the refresh token.
    QTest::newRow("no refresh token") << 0 << false << GoogleError::Kind::NoRefreshToken;
}

void GoogleAuthTest::failedExchangeStoresNothing()
{
    QFETCH(int, status);
    QFETCH(bool, refreshToken);
    QFETCH(GoogleError::Kind, kind);
    if (status)
        m_google->script(u"/token"_s, {.status = status});
    m_google->oauth().setIssueRefreshTokens(refreshToken);
    const auto error = failedSignIn();
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    if (kind == GoogleError::Kind::Http) {
        QCOMPARE(error->status(), status);
        // No body is scripted, so this is the fake's own error text; it has to travel along in the
        // GoogleError.
        QVERIFY(error->body().contains(u"error"_s));
    }
    QVERIFY(!Keychain::read(tokenKey));
    // No access token may remain either, even in the row where the server granted the exchange: a
    // sign-in takes effect whole or not at all.
    QVERIFY(!m_auth->accessToken());
}

void GoogleAuthTest::keychainWriteFailureFailsTheSignIn()
{
    // Swapped in after init, so the exchange succeeds and the sign-in fails at its last step,
    // storing the token.
    Keychain::setStore(std::make_unique<RefusingStore>());
    const auto error = failedSignIn();
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleError::Kind::TokenNotStored);
    QVERIFY(error->message().contains(u"保存できませんでした"_s));
    QVERIFY(!m_auth->accessToken());
    QVERIFY(!m_auth->receiver());
}

void GoogleAuthTest::secondSignInCancelsTheFirst()
{
    auto first = m_auth->signIn();
    // Waits until the first sign-in has opened its page and so has a receiver whose port can be
    // noted.
    QVERIFY(m_browser->waitForOpened(1));
    const quint16 firstPort = m_auth->receiver()->port();

    auto second = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened(2));
    // The replaced sign-in ends with Cancelled and not with a GoogleError, so callers can tell it
    // from a failure worth showing.
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(first)));
    // The first listener is gone; the second one is the one in use.
    QVERIFY(portIsClosed(firstPort));
    QVERIFY(m_auth->receiver());
    QVERIFY(m_auth->receiver()->port() != firstPort);

    test::await(m_browser->approve());
    test::await(std::move(second));
    QVERIFY(Keychain::read(tokenKey));
    QVERIFY(!m_auth->receiver());
    // The cancelled sign-in must not have exchanged anything, so the one request belongs to the
    // second.
    QCOMPARE(m_google->count(u"/token"_s), 1);
}

void GoogleAuthTest::cancellingTheReceiverEndsTheSignIn()
{
    auto task = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened());
    const quint16 port = m_auth->receiver()->port();
    m_auth->receiver()->cancel();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    QVERIFY(!m_auth->receiver());
    QVERIFY(portIsClosed(port));
}

void GoogleAuthTest::destroyingTheAuthEndsTheSignIn()
{
    auto task = m_auth->signIn();
    QVERIFY(m_browser->waitForOpened());
    const quint16 port = m_auth->receiver()->port();
    // Destroys the object while its coroutine is suspended. The task outlives it and must still
    // end, by throwing Cancelled, instead of waiting for a redirect that can no longer arrive.
    m_auth.reset();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    QVERIFY(portIsClosed(port));
}

void GoogleAuthTest::freshTokenIsReusedUnlessForced()
{
    SIGN_IN();
    const QString first = *m_auth->accessToken();
    QCOMPARE(test::await(m_auth->validAccessToken(false)), first);
    // The one request is the exchange from the sign-in; reusing the token added none.
    QCOMPARE(m_google->count(u"/token"_s), 1);

    const QString forced = test::await(m_auth->validAccessToken(true));
    QCOMPARE(m_google->count(u"/token"_s), 2);
    QVERIFY(forced != first);
    QCOMPARE(*m_auth->accessToken(), forced);
    const FakeRequest refresh = m_google->requests(u"/token"_s).last();
    QCOMPARE(refresh.formValue(u"grant_type"_s), u"refresh_token"_s);
    // A refresh sends the token held in the keychain, not the one-time code from the sign-in.
    QCOMPARE(refresh.formValue(u"refresh_token"_s), Keychain::read(tokenKey));
}

void GoogleAuthTest::staleTokenIsRefreshed()
{
    SIGN_IN();
    const QString first = *m_auth->accessToken();
    // The default reply lasts 3599 seconds, so the token expires after 3599 − 60 = 3539. The clock
    // lands exactly on that moment, which shows that a token is already stale at its expiry and
    // not just after it.
    m_clock->advance(std::chrono::seconds(3599 - 60));
    const QString renewed = test::await(m_auth->validAccessToken(false));
    QVERIFY(renewed != first);
    QVERIFY(m_google->oauth().isAccessTokenValid(renewed));
    // Counted from the advanced clock, the time of the refresh, and not from the sign-in.
    QCOMPARE(m_auth->expiry(), m_clock->now().addSecs(3599 - 60));
    // The stored refresh token stays the same.
    QCOMPARE(m_google->oauth().refreshTokens(), QStringList{*Keychain::read(tokenKey)});
}

void GoogleAuthTest::rejectedRefreshForgetsTheToken_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("400") << 400;
    QTest::newRow("401") << 401;
    // Status 0 scripts nothing; the fake itself turns the token down because it was revoked there.
    QTest::newRow("revoked at Google") << 0;
}

void GoogleAuthTest::rejectedRefreshForgetsTheToken()
{
    QFETCH(int, status);
    const QString token = m_google->oauth().issueRefreshToken();
    // Leaves GoogleAuth with a stored refresh token but no access token, so even an unforced
    // request has to refresh.
    QVERIFY(Keychain::write(tokenKey, token));
    if (status)
        m_google->script(u"/token"_s, {.status = status});
    else
        m_google->oauth().revokeRefreshToken(token);

    // The wrapper drops the returned token, since kindOf takes a task without a result. As in the
    // redirect test, the object is passed as a parameter so that it stays reachable while the
    // coroutine is suspended.
    QCOMPARE(kindOf([](GoogleAuth& a) -> QCoro::Task<> { co_await a.validAccessToken(false); }(*m_auth)),
             GoogleError::Kind::NotSignedIn);
    QVERIFY(!Keychain::read(tokenKey));
    QCOMPARE(m_google->count(u"/token"_s), 1);

    // Without a token nothing is asked any more.
    QCOMPARE(kindOf([](GoogleAuth& a) -> QCoro::Task<> { co_await a.validAccessToken(false); }(*m_auth)),
             GoogleError::Kind::NotSignedIn);
    // Still the single request from before: once the keychain entry is gone, the call fails before
    // reaching the network.
    QCOMPARE(m_google->count(u"/token"_s), 1);
}

void GoogleAuthTest::otherRefreshFailuresKeepTheToken()
{
    const QString token = m_google->oauth().issueRefreshToken();
    QVERIFY(Keychain::write(tokenKey, token));
    m_google->script(u"/token"_s, {.status = 500});
    try {
        test::await(m_auth->validAccessToken(false));
        // Reached if the refresh wrongly succeeds; QFAIL records the failure and leaves the test.
        QFAIL("refreshed against a failing server");
    } catch (const GoogleError& e) {
        QCOMPARE(e.kind(), GoogleError::Kind::Http);
        QCOMPARE(e.status(), 500);
    }
    QCOMPARE(Keychain::read(tokenKey), token);

    // A reply that is not a token is a decoding error; the token stays.
    m_google->script(u"/token"_s, {.body = "{\"access_token\":5}"_ba});
    // Each scripted reply serves one request, so the 500 above is used up and this call gets the
    // malformed body. It fails with JsonError, a type that handlers for GoogleError alone do not
    // catch.
    QVERIFY_THROWS_EXCEPTION(JsonError, test::await(m_auth->validAccessToken(false)));
    QCOMPARE(Keychain::read(tokenKey), token);

    // And with Google back, the same token works.
    QVERIFY(m_google->oauth().isAccessTokenValid(test::await(m_auth->validAccessToken(false))));
}

void GoogleAuthTest::refreshFailuresNameGoogleAndItsHost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // "%1" stands for the host that answered
    QTest::newRow("500") << 500 << "{}"_ba << u"Google（%1）へのログインで失敗しました（500）。もう一度接続してください。"_s;
    QTest::newRow("200 that is no JSON")
        << 200 << "<html>proxy login</html>"_ba
        << u"Google（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("200 with a token that is no text")
        << 200 << R"({"access_token":5,"expires_in":3600})"_ba
        << u"Google（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    // Builds valid JSON with a proper token, so the number of items is what gets it refused. The
    // array opened here takes 60000 small objects, about 480 kB, and is closed by the "]}"
    // appended in the row.
    QByteArray many = R"({"access_token":"t","expires_in":3600,"scope":[)";
    for (int i = 0; i < 60000; ++i)
        many += i ? R"(,{"a":1})" : R"({"a":1})";
    QTest::newRow("200 of too many items") << 200 << many + "]}"
                                           << u"Google（%1）から届くデータの件数が多すぎるため、読み込みをやめました。"_s;
}

void GoogleAuthTest::refreshFailuresNameGoogleAndItsHost()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QVERIFY(Keychain::write(tokenKey, m_google->oauth().issueRefreshToken()));
    m_google->script(u"/token"_s, {.status = status, .body = body});
    try {
        test::await(m_auth->validAccessToken(false));
        QFAIL("refreshed");
    } catch (...) {
        // The rows throw different types, so the handler catches everything and compares the
        // message that problemFrom makes of it. Inside the handler current_exception still holds
        // the error; "%1" is filled with the fake's address and port.
        QCOMPARE(problemFrom(std::current_exception()).message,
                 message.arg(u"127.0.0.1:"_s + QString::number(m_google->port())));
    }
}

void GoogleAuthTest::noStoredTokenMeansNotSignedIn()
{
    // Forcing a refresh makes no difference without a stored token: the call fails before any
    // request is sent.
    QCOMPARE(kindOf([](GoogleAuth& a) -> QCoro::Task<> { co_await a.validAccessToken(true); }(*m_auth)),
             GoogleError::Kind::NotSignedIn);
    QCOMPARE(m_google->requests().size(), 0);
}

void GoogleAuthTest::signOutRevokesAndForgets()
{
    SIGN_IN();
    // Copied before signing out, which erases the entry; the revocation is compared with it below.
    const QString token = *Keychain::read(tokenKey);
    m_auth->signOut();
    // Forgetting is immediate, with no event loop run in between. The revocation travels in the
    // background, so the request is waited for further down.
    QVERIFY(!Keychain::read(tokenKey));
    QVERIFY(!m_auth->accessToken());
    QVERIFY(m_auth->expiry() < m_clock->now());

    QVERIFY(test::waitUntil([&] { return m_google->count(u"/revoke"_s) == 1; }));
    const FakeRequest revoke = m_google->requests(u"/revoke"_s).first();
    QCOMPARE(revoke.form(), (Pairs{{u"token"_s, token}}));
    QCOMPARE(m_google->oauth().revokedTokens(), QStringList{token});
}

void GoogleAuthTest::signOutWithoutTokenSendsNothing()
{
    const QString token = m_google->oauth().issueRefreshToken();
    QVERIFY(Keychain::write(tokenKey, token));
    test::await(m_auth->validAccessToken(false));
    // Removes the entry behind GoogleAuth's back, leaving an access token in memory with no
    // refresh token stored. Signing out must then clear the memory and has nothing to revoke.
    Keychain::remove(tokenKey);
    QVERIFY(m_auth->accessToken());

    m_auth->signOut();
    QVERIFY(!m_auth->accessToken());
    // Give a revocation the chance it must not take.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    QCOMPARE(m_google->count(u"/revoke"_s), 0);
}

void GoogleAuthTest::refreshFinishingAfterSignOutIsDropped()
{
    QVERIFY(Keychain::write(tokenKey, m_google->oauth().issueRefreshToken()));
    // Holds the answer back, so that signing out falls between the request and its reply.
    m_google->script(u"/token"_s, {.delay = std::chrono::milliseconds(200)});
    // The revocation lands only after the refresh was answered.
    m_google->script(u"/revoke"_s, {.delay = std::chrono::milliseconds(600)});
    auto refresh = [](GoogleAuth& a) -> QCoro::Task<> { co_await a.validAccessToken(false); }(*m_auth);
    // The fake counts a request on arrival, before its delayed answer, so this moment is surely in
    // the middle of the refresh.
    QVERIFY(test::waitUntil([&] { return m_google->count(u"/token"_s) == 1; }));
    m_auth->signOut();
    // The refresh is answered after 200 ms, well before the revocation takes effect at 600 ms, so
    // the server still grants it. It has to fail because of the sign-out alone, and the new access
    // token must not bring the session back.
    QCOMPARE(kindOf(std::move(refresh)), GoogleError::Kind::NotSignedIn);
    QVERIFY(!m_auth->accessToken());
}

// The test class is defined in a .cpp file with Q_OBJECT, so its moc file has to be included here,
// after the class definition.
TESSALY_TEST_MAIN(GoogleAuthTest)
#include "GoogleAuthTest.moc"
