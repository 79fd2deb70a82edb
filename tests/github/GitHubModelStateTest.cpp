/*
 * Drives one GitHubModel at a time through its start, its cache file and the device sign-in,
 * against a fake GitHub and a clock the test moves by hand. Tests that read the cache write the
 * file first, then store the token, then make the model, because the model looks at both from its
 * start. They hold back the fake's answers for 60 s, so that what the model shows can only come
 * from the file. Sign-in tests start with connect(), wait for the code, then let the polls out
 * with poll(). Keyring, pasteboard, configuration and cache file are shared by the process, so
 * init() and cleanup() reset state around each test.
 */
#include "GitHubModelHarness.h"
#include "core/WorkPool.h"

#include "github/GitHubError.h"
#include "platform/Pasteboard.h"
#include "platform/UrlOpener.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The two endpoints of the device flow: the first is asked once for each connect() and hands out
// the code, the second is polled until the user has decided. Tests count requests by these paths.
const QString devicePath = u"/login/device/code"_s;
const QString stateTokenPath = u"/login/oauth/access_token"_s;

// 2026-12-08 00:00 UTC in the cache file's seconds since 2001.
constexpr double syncedAt = 818380800.0;

// The number and the address are the same for whichever issue is made, so two issues differ by id
// and title only. The times count from syncedAt: updatedAt is 60 s before it, 2026-12-07 23:59
// UTC. The due day is plain text, not seconds.
QJsonObject issueJson(const QString& id, const QString& title)
{
    return {{"id"_L1, id}, {"repo"_L1, u"acme/widgets"_s}, {"number"_L1, 7}, {"title"_L1, title},
            {"url"_L1, u"https://github.com/acme/widgets/issues/7"_s}, {"updatedAt"_L1, syncedAt - 60},
            {"due"_L1, u"2026-12-10"_s}};
}

// Unlike an issue's due day, dueOn is in seconds: three days of 86400 s after syncedAt give
// 2026-12-11 00:00 UTC.
QJsonObject milestoneJson()
{
    return {{"id"_L1, u"MI_1"_s}, {"repo"_L1, u"acme/widgets"_s}, {"title"_L1, u"Sprint 7"_s},
            {"dueOn"_L1, syncedAt + 86400 * 3}, {"url"_L1, u"https://github.com/acme/widgets/milestone/1"_s},
            {"openIssues"_L1, 2}, {"number"_L1, 1}};
}

// The base of the cache variants: one issue and one milestone, all of it readable. Rows change one
// thing in it, so a refusal can be put down to that change.
QJsonObject goodCache()
{
    return {{"login"_L1, u"mika"_s}, {"syncedAt"_L1, syncedAt}, {"syncedRepos"_L1, QJsonArray{u"acme/widgets"_s}},
            {"issues"_L1, QJsonArray{issueJson(u"I_1"_s, u"Fix the login page"_s)}},
            {"milestones"_L1, QJsonArray{milestoneJson()}}};
}

// Takes the object by value, so the caller's stays whole and calls can be nested.
QJsonObject without(QJsonObject o, QLatin1StringView key)
{
    o.remove(key);
    return o;
}

// insert() replaces the value of a key that is there already and adds the key otherwise.
QJsonObject with(QJsonObject o, QLatin1StringView key, const QJsonValue& value)
{
    o.insert(key, value);
    return o;
}
} // namespace

class GitHubModelStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void withoutClientIdGitHubIsOff();
    void withoutTokenTheStoreIsSignedOut();
    void cacheIsShownBeforeTheFirstSyncAnswers();
    // Qt Test calls the slot ending in _data first, then runs the test of the same name once for
    // each row, with init() and cleanup() around every row. So no row sees the cache file of the
    // one before.
    void cacheVariantsThatAreNotUsed_data();
    void cacheVariantsThatAreNotUsed();
    void cacheFormsThatAreRead_data();
    void cacheFormsThatAreRead();
    void cacheWithRepeatedIdsKeepsTheFirst();
    void cacheIsReadAfterTheModelIsMade();
    void leftoversOfTheMemoRecordsGoAtStart_data();
    void leftoversOfTheMemoRecordsGoAtStart();
    void heldCacheIsShownAfterTheRelease();
    void sessionEndedWhileTheCacheIsReadShowsNothing_data();
    void sessionEndedWhileTheCacheIsReadShowsNothing();
    void signInPublishesTheCodeThenIsReady();
    void failedSignInReportsTheProblem();
    void cancelledSignInGoesBack();
    void secondConnectCancelsTheFirst();
    void disconnectDuringSignInStoresNoToken();
    void disconnectForgetsEverything();
    void codeActionsNeedACode();
    void everyAssignmentIsSignalled();

private:
    // connect() and wait until the device code is shown.
    bool connectAndWaitForCode(GitHubModel& m)
    {
        // The code comes from a request, so it is not there yet when connect() returns.
        m.connect();
        return waitUntil([&] { return m.deviceCode().has_value(); });
    }
    // Waits for the sign-in's sleep, moves the clock past it and waits for
    // the poll it sends.
    bool poll(int expectedPolls)
    {
        // The sleep has to be registered before the clock moves; otherwise the time would pass
        // before the sign-in began to wait for it. Exactly one sleep also means that no earlier
        // sign-in is still waiting.
        if (!waitUntil([&] { return h.clock->pendingSleeps() == 1; }))
            return false;
        h.clock->advance(5s);
        // expectedPolls is the total since the test began, not the number of new polls: a second
        // call passes 2. The wait ends when the request has reached the fake, which can be before
        // the model has handled the answer, so callers wait again for the resulting phase.
        return waitUntil([&] { return h.fake->requestCount(stateTokenPath) >= expectedPolls; });
    }

    // One harness serves all tests, but init() gives it a new fake and clock each time.
    GitHubModelHarness h;
};

void GitHubModelStateTest::init()
{
    // If this fails, Qt Test skips the test function, so no test runs without a listening fake.
    QVERIFY(h.start());
    // The pasteboard outlives a test. A code left there by an earlier one could make a later check
    // for a copied code pass.
    Pasteboard::setText(QString());
}

void GitHubModelStateTest::cleanup()
{
    // codeActionsNeedACode() installs a handler that refers to a local list. It is removed here
    // because this also runs when a check has failed and left the test early.
    UrlOpener::setHandlerForTesting({});
    // The models are locals of the tests and so are gone by now; they were made with a reference
    // to the clock that this destroys.
    h.stop();
}

void GitHubModelStateTest::withoutClientIdGitHubIsOff()
{
    AppInfo::setForTesting({{"TessalyGitHubClientID"_L1, u""_s}});
    // A token and a readable cache are both in place, so neither can be the reason why nothing is
    // shown.
    h.signIn();
    h.writeCache(goodCache());
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::NotConfigured);
    QVERIFY(m->issues().isEmpty());
    QVERIFY(!m->loading());

    // connect() reports the problem before it returns and leaves the phase as it was.
    m->connect();
    QCOMPARE(m->phase(), GitHubModel::Phase::NotConfigured);
    QVERIFY(m->problem());
    QCOMPARE(m->problem()->message,
             u"GitHub の設定（OAuth アプリのクライアント ID）がまだです。docs/github-setup.md の手順で作ってください。"_s);
    // Runs the event loop for a moment, so that a request queued by the start or by connect()
    // would have reached the fake's log.
    QTest::qWait(50);
    QVERIFY(h.fake->requests().isEmpty());
}

void GitHubModelStateTest::withoutTokenTheStoreIsSignedOut()
{
    // Issues of a user who is no longer signed in must not appear, even when the file can be read.
    h.writeCache(goodCache());
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(m->issues().isEmpty());
    QVERIFY(!m->login());
    QVERIFY(!m->loading());
}

void GitHubModelStateTest::cacheIsShownBeforeTheFirstSyncAnswers()
{
    h.fake->delayMs = 60000;
    h.signIn();
    h.writeCache(goodCache());
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::Ready);
    // The first sync asks only after the file has been read, so the logged request marks the
    // moment from which the cached values can be checked.
    QVERIFY(h.cacheRead());
    QCOMPARE(m->login(), std::optional(u"mika"_s));
    QCOMPARE(m->issues().size(), 1);
    QCOMPARE(m->issues()[0].title, u"Fix the login page"_s);
    // syncedAt - 60 s. This and the milestone's date below would be off by years if the seconds
    // were counted from 1970 instead of 2001.
    QCOMPARE(m->issues()[0].updatedAt, QDateTime(QDate(2026, 12, 7), QTime(23, 59), Qt::UTC));
    QCOMPARE(m->milestones().size(), 1);
    QCOMPARE(m->milestones()[0].dueOn, std::optional(QDateTime(QDate(2026, 12, 11), QTime(0, 0), Qt::UTC)));
    QVERIFY(!m->problem());
}

void GitHubModelStateTest::cacheVariantsThatAreNotUsed_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file

    const auto bytes = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not JSON") << "{\"login\":\"mika\",\"issues\":[{"_ba;
    // The size is given because the text starts with a zero byte. Without it the array would be
    // empty, which in this table means that no file is written.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{}", 5);
    QTest::newRow("an array") << "[1,2,3]"_ba;
    QTest::newRow("another program's object") << R"({"version":3,"items":{"a":1}})"_ba;
    QTest::newRow("old format without milestones") << bytes(without(goodCache(), "milestones"_L1));
    QTest::newRow("null milestones") << bytes(with(goodCache(), "milestones"_L1, QJsonValue()));
    QTest::newRow("no syncedAt") << bytes(without(goodCache(), "syncedAt"_L1));
    QTest::newRow("syncedAt as text") << bytes(with(goodCache(), "syncedAt"_L1, u"2026-12-08T00:00:00Z"_s));
    // A valid JSON number, but far more seconds than a 64-bit count of milliseconds can hold.
    QTest::newRow("syncedAt out of range") << bytes(with(goodCache(), "syncedAt"_L1, 1e300));
    QTest::newRow("no syncedRepos") << bytes(without(goodCache(), "syncedRepos"_L1));
    QTest::newRow("issue without title")
        << bytes(with(goodCache(), "issues"_L1, QJsonArray{without(issueJson(u"I_1"_s, u"x"_s), "title"_L1)}));
    QTest::newRow("issue that is a number") << bytes(with(goodCache(), "issues"_L1, QJsonArray{42}));
    QTest::newRow("milestones not a list") << bytes(with(goodCache(), "milestones"_L1, QJsonObject()));
    // Broken between the issues, where they are read one by one.
    const QByteArray good = bytes(goodCache());
    // Two issues are needed to get the text "},{" that a row below breaks.
    const QByteArray twoIssues = bytes(with(goodCache(), "issues"_L1,
                                            QJsonArray{issueJson(u"I_1"_s, u"a"_s), issueJson(u"I_2"_s, u"b"_s)}));
    QTest::newRow("text after the object") << good + "x";
    QTest::newRow("a second object") << good + good;
    // QJsonObject writes its keys sorted, so the issues come first in the file and "repo" follows
    // "due", "id" and "number". The cut leaves the first issue open after its number.
    QTest::newRow("cut inside the issues") << good.left(good.indexOf("\"repo\""));
    QTest::newRow("no comma between issues") << QByteArray(twoIssues).replace("},{", "}{");
    // The match relies on the sorted keys too: "login" comes directly after "issues". A new key
    // between the two would leave the text unchanged, and the row would then hold a good file.
    QTest::newRow("comma after the last issue") << QByteArray(good).replace("}],\"login\"", "},],\"login\"");
    QTest::newRow("brackets crossed") << QByteArray(good).replace("}],\"login\"", "]},\"login\"");
    // Only the issue has the number 7; the milestone's is 1.
    QTest::newRow("an issue's text broken") << QByteArray(good).replace("\"number\":7", "\"number\":7x");
    QTest::newRow("issues null") << bytes(with(goodCache(), "issues"_L1, QJsonValue()));
    QTest::newRow("no issues") << bytes(without(goodCache(), "issues"_L1));
}

void GitHubModelStateTest::cacheVariantsThatAreNotUsed()
{
    QFETCH(QByteArray, bytes);
    // For an empty row the file stays absent, since init() has removed it.
    if (!bytes.isEmpty())
        h.writeCache(bytes);
    h.fake->delayMs = 60000; // the sync stays out of the way
    h.signIn();
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::Ready);
    QVERIFY(h.cacheRead());
    // The cache is used whole or not at all: in the row with the untitled issue the milestone and
    // the login are fine, yet neither is shown.
    QVERIFY(m->issues().isEmpty());
    QVERIFY(m->milestones().isEmpty());
    QVERIFY(!m->login());
    // An unusable cache is not reported to the user; the model goes on to its sync.
    QVERIFY(!m->problem());
}

// The file as another writer may have written it: the same issues.
void GitHubModelStateTest::cacheFormsThatAreRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray compact = QJsonDocument(goodCache()).toJson(QJsonDocument::Compact);
    QTest::newRow("compact") << compact;
    QTest::newRow("indented") << QJsonDocument(goodCache()).toJson(QJsonDocument::Indented);
    // Three bytes stand before the first brace, so the reader has to step over them.
    QTest::newRow("with a byte order mark") << "\xEF\xBB\xBF"_ba + compact;
    QTest::newRow("spaces everywhere")
        << " \r\n"_ba + QByteArray(compact).replace(",", " ,\t").replace(":", "\n: ").replace("[", "[ ") + "\n"_ba;
    QTest::newRow("escaped keys and text")
        << QByteArray(compact)
               .replace("\"issues\"", "\"issu\\u0065s\"")
               .replace("\"title\":\"Fix the login page\"", "\"title\":\"Fix the \\\"login\\\" page\"");
    // The nested text "]}" holds brackets that close nothing. Skipping an unknown member by
    // counting brackets has to leave out those inside strings.
    QTest::newRow("other members, also nested") << QByteArray(compact).replace(
        "{\"issues\"", "{\"extra\":{\"a\":[1,{\"b\":\"]}\"}]},\"issues\"");
}

void GitHubModelStateTest::cacheFormsThatAreRead()
{
    QFETCH(QByteArray, bytes);
    h.writeCache(bytes);
    h.fake->delayMs = 60000;
    h.signIn();
    auto m = h.model();
    QVERIFY(h.cacheRead());
    QCOMPARE(m->login(), std::optional(u"mika"_s));
    QCOMPARE(m->issues().size(), 1);
    // Only the row with escapes changes the title; the other forms must give the same one.
    const QString title = QTest::currentDataTag() == "escaped keys and text"_L1 ? u"Fix the \"login\" page"_s
                                                                                : u"Fix the login page"_s;
    QCOMPARE(m->issues()[0].title, title);
    QCOMPARE(m->issues()[0].due, std::optional(u"2026-12-10"_s));
    QCOMPARE(m->issues()[0].updatedAt, QDateTime(QDate(2026, 12, 7), QTime(23, 59), Qt::UTC));
    QCOMPARE(m->milestones().size(), 1);
    QCOMPARE(m->milestones()[0].title, u"Sprint 7"_s);
}

void GitHubModelStateTest::cacheWithRepeatedIdsKeepsTheFirst()
{
    // I_1 comes first and third. The third is dropped, which leaves "first" and "other" in the
    // order of the file.
    h.writeCache(with(goodCache(), "issues"_L1,
                      QJsonArray{issueJson(u"I_1"_s, u"first"_s), issueJson(u"I_2"_s, u"other"_s),
                                 issueJson(u"I_1"_s, u"again"_s)}));
    h.fake->delayMs = 60000;
    h.signIn();
    auto m = h.model();
    QVERIFY(h.cacheRead());
    QCOMPARE(m->issues().size(), 2);
    QCOMPARE(m->issues()[0].title, u"first"_s);
    QCOMPARE(m->issues()[1].title, u"other"_s);
}

// The file is read and decoded on a worker thread: the model is there at
// once, and shows the cache when it has been decoded, then syncs.
// A kill while the records of posted memos were written leaves a
// temporary file beside them; the next start removes it, whether or not a
// close follows.
void GitHubModelStateTest::leftoversOfTheMemoRecordsGoAtStart_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed in") << true;
    QTest::newRow("signed out") << false;
}

void GitHubModelStateTest::leftoversOfTheMemoRecordsGoAtStart()
{
    QFETCH(bool, signedIn);
    const QString records = PostedMemos::defaultPath();
    const QString killed = records + u".tmp-k1Ll3d"_s;
    {
        // The block closes the file before the model starts, so the half-written text is on disk
        // and no longer open.
        QFile file(killed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"([{"issue":"I_1","acc)");
    }
    if (signedIn)
        h.signIn();
    auto m = h.model();
    // Checked without a wait: the file is removed by the time the constructor returns.
    QVERIFY(!QFileInfo::exists(killed));
    // With a token the model syncs. Waiting for the end keeps that sync and its cache write from
    // running on into the next test.
    if (signedIn)
        QVERIFY(h.settle(*m));
}

void GitHubModelStateTest::cacheIsReadAfterTheModelIsMade()
{
    h.fake->delayMs = 60000;
    h.signIn();
    h.writeCache(goodCache());
    auto m = h.model();
    // Connecting the spy after the model is made loses nothing, as the result of the read arrives
    // through the event loop, which has not run yet. For the same reason the checks below hold
    // even if the worker is already done.
    QSignalSpy issues(m.get(), &GitHubModel::issuesChanged);
    QVERIFY(m->loading());
    QVERIFY(m->issues().isEmpty());
    QVERIFY(!m->login());
    QVERIFY(h.fake->requests().isEmpty());

    QVERIFY(waitUntil([&] { return issues.size() == 1; }));
    QCOMPARE(m->issues().size(), 1);
    QCOMPARE(m->login(), std::optional(u"mika"_s));
    // Showing the cache does not end the loading; the sync follows without a gap.
    QVERIFY(m->loading());
    QVERIFY(h.cacheRead());
}

// The application holds the cache until its window has its first frame:
// nothing is shown or synced before the release, then all of it as usual.
void GitHubModelStateTest::heldCacheIsShownAfterTheRelease()
{
    h.fake->delayMs = 60000;
    h.signIn();
    h.writeCache(goodCache());
    auto m = h.model();
    // Has to come before the event loop runs again, or the read could already have been shown.
    m->holdCacheRead();
    QSignalSpy issues(m.get(), &GitHubModel::issuesChanged);
    // First time for a read to start, then the end of whatever the pool runs, then time for its
    // result to be delivered. Only after all three does a count of 0 mean that the cache was held.
    QTest::qWait(300);
    workPool().waitForDone();
    QTest::qWait(50);
    QCOMPARE(issues.size(), 0);
    QVERIFY(m->issues().isEmpty());
    QVERIFY(m->loading());
    QVERIFY(h.fake->requests().isEmpty());

    m->releaseCacheRead();
    QVERIFY(waitUntil([&] { return issues.size() == 1; }));
    QCOMPARE(m->issues().size(), 1);
    QCOMPARE(m->issues()[0].title, u"Fix the login page"_s);
    QCOMPARE(m->login(), std::optional(u"mika"_s));
    QVERIFY(h.cacheRead());
}

void GitHubModelStateTest::sessionEndedWhileTheCacheIsReadShowsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disconnect") << u"disconnect"_s;
    QTest::newRow("connect") << u"connect"_s;
    QTest::newRow("model gone") << u"gone"_s;
}

void GitHubModelStateTest::sessionEndedWhileTheCacheIsReadShowsNothing()
{
    QFETCH(QString, how);
    h.fake->delayMs = 60000;
    h.signIn();
    h.writeCache(goodCache());
    auto m = h.model();
    QSignalSpy issues(m.get(), &GitHubModel::issuesChanged);
    QSignalSpy logins(m.get(), &GitHubModel::loginChanged);
    if (how == u"disconnect"_s)
        m->disconnect();
    else if (how == u"connect"_s)
        m->connect();
    else
        m.reset();
    // disconnect() and connect() may signal on their own account. Counting after them leaves only
    // signals caused by the late end of the read.
    const int issueSignals = issues.size();
    const int loginSignals = logins.size();
    // The read ends on its thread; its end reaches the event loop after.
    workPool().waitForDone();
    QTest::qWait(100);
    // With the model gone, what is left to check is that the late result does no harm and that no
    // sync starts. Only /graphql is counted below, because connect() does send a request for a
    // device code.
    if (m) {
        QVERIFY(m->issues().isEmpty());
        QVERIFY(!m->login());
        QCOMPARE(issues.size(), issueSignals);
        QCOMPARE(logins.size(), loginSignals);
    }
    // No sync of the ended session asks GitHub.
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 0);
}

void GitHubModelStateTest::signInPublishesTheCodeThenIsReady()
{
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(connectAndWaitForCode(*m));
    QCOMPARE(m->phase(), GitHubModel::Phase::WaitingForCode);
    QCOMPARE(m->deviceCode()->user_code, h.fake->userCode);
    QCOMPARE(Pasteboard::text(), h.fake->userCode); // copied as soon as it arrives

    // Not yet approved, so this poll must leave the sign-in waiting and able to poll again.
    QVERIFY(poll(1));
    QCOMPARE(m->phase(), GitHubModel::Phase::WaitingForCode); // still pending
    h.fake->approve();
    QVERIFY(poll(2));
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::Ready; }));
    QVERIFY(!m->deviceCode());
    QVERIFY(!m->needsReconnect());
    QVERIFY(!m->problem());
    // The account name is written out here, so a changed name in the model makes this fail. Tokens
    // stored under the former name would no longer be found.
    QCOMPARE(Keychain::read(u"github-token"_s), std::optional(h.fake->token));
}

void GitHubModelStateTest::failedSignInReportsTheProblem()
{
    auto m = h.model();
    QVERIFY(connectAndWaitForCode(*m));
    h.fake->deny();
    QVERIFY(poll(1));
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::SignedOut; }));
    QVERIFY(!m->deviceCode());
    QVERIFY(m->problem());
    QCOMPARE(m->problem()->message, u"GitHub での許可が取り消されました。"_s);
    QVERIFY(!Keychain::read(u"github-token"_s));

    // The next connect clears the shown problem.
    h.fake->scriptNext(devicePath, RawReply::json(503, "busy"));
    // The problem is checked right after the call, before the scripted 503 can arrive, so it is
    // connect() itself that clears it.
    m->connect();
    QVERIFY(!m->problem());
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::SignedOut; }));
    // The port is the one the fake listens on in this run, so the message is put together here.
    // The body of the answer goes into the detail, not into the message.
    QCOMPARE(m->problem()->message, u"GitHub（127.0.0.1:"_s + QString::number(h.fake->url().port())
                                        + u"）から失敗が返りました（503）。「詳細をコピー」を押して、中身を送ってください。"_s);
    QCOMPARE(m->problem()->detail, std::optional(u"busy"_s));
}

void GitHubModelStateTest::cancelledSignInGoesBack()
{
    auto m = h.model();
    QVERIFY(connectAndWaitForCode(*m));
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::SignedOut; }));
    QVERIFY(!m->deviceCode());
    QVERIFY(!m->problem());
    h.clock->advance(60s);
    QCOMPARE(h.fake->requestCount(stateTokenPath), 0);
}

void GitHubModelStateTest::secondConnectCancelsTheFirst()
{
    auto m = h.model();
    QVERIFY(connectAndWaitForCode(*m));
    // Made after the first code has arrived, so it counts only what the second connect causes.
    QSignalSpy phases(m.get(), &GitHubModel::phaseChanged);
    // Another code, so that the wait below cannot be met by the one from the first sign-in.
    h.fake->userCode = u"SECO-NDCD"_s;
    m->connect();
    QVERIFY(waitUntil([&] { return m->deviceCode() && m->deviceCode()->user_code == u"SECO-NDCD"_s; }));
    QCOMPARE(h.fake->requestCount(devicePath), 2);
    QTest::qWait(20);
    // The first sign-in ended without putting its phase back.
    QCOMPARE(m->phase(), GitHubModel::Phase::WaitingForCode);
    // The one signal belongs to the second connect, which sets the same phase again. A first
    // sign-in that put its phase back would add another.
    QCOMPARE(phases.size(), 1);

    // Only the second one polls.
    QVERIFY(poll(1));
    // poll() is content with one request or more, so the exact number is checked after a pause in
    // which a second poller would show up.
    QTest::qWait(20);
    QCOMPARE(h.fake->requestCount(stateTokenPath), 1);

    // Cancelling the second goes back to the phase before the first.
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return m->phase() == GitHubModel::Phase::SignedOut; }));
    QVERIFY(!m->deviceCode());
}

void GitHubModelStateTest::disconnectDuringSignInStoresNoToken()
{
    auto m = h.model();
    QVERIFY(connectAndWaitForCode(*m));
    // Approved before the disconnect, so that a poll that survived it would get a token and give
    // itself away below.
    h.fake->approve();
    m->disconnect();
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(!m->deviceCode());
    // Enough for six of the 5 s steps that poll() uses; the event loop then runs so that a woken
    // sleep could send its request.
    h.clock->advance(30s);
    QTest::qWait(20);
    QCOMPARE(h.fake->requestCount(stateTokenPath), 0);
    QVERIFY(!Keychain::read(u"github-token"_s));
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(!m->problem());
}

void GitHubModelStateTest::disconnectForgetsEverything()
{
    // Keeps the first sync unanswered, so that the disconnect falls in the middle of it.
    h.fake->delayMs = 60000;
    h.signIn();
    h.writeCache(goodCache());
    auto m = h.model();
    QVERIFY(h.cacheRead());
    QCOMPARE(m->issues().size(), 1);
    QVERIFY(m->loading());

    // The checks follow without a wait: values, cache file and token are gone when disconnect()
    // returns.
    m->disconnect();
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(!m->loading());
    QVERIFY(!m->login());
    QVERIFY(m->issues().isEmpty());
    QVERIFY(m->milestones().isEmpty());
    QVERIFY(m->repos().isEmpty());
    QVERIFY(!QFileInfo::exists(GitHubModel::cachePath()));
    QVERIFY(!Keychain::read(u"github-token"_s));

    // A new model starts from the same keyring and the same path, which shows that nothing stored
    // signs the user in again.
    m.reset();
    QCOMPARE(h.model()->phase(), GitHubModel::Phase::SignedOut);
}

void GitHubModelStateTest::codeActionsNeedACode()
{
    QList<QUrl> opened;
    UrlOpener::setHandlerForTesting([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    Pasteboard::setText(u"before"_s);
    auto m = h.model();
    // Without a code both calls do nothing: the pasteboard keeps its text and no page opens.
    m->copyCode();
    m->openVerificationPage();
    QCOMPARE(Pasteboard::text(), u"before"_s);
    QVERIFY(opened.isEmpty());

    QVERIFY(connectAndWaitForCode(*m));
    // The code was copied when it arrived. Putting other text back makes the effect of copyCode()
    // visible.
    Pasteboard::setText(u"before"_s);
    m->copyCode();
    QCOMPARE(Pasteboard::text(), h.fake->userCode);
    m->openVerificationPage();
    QCOMPARE(opened, QList<QUrl>{QUrl(h.fake->url().toString() + u"/login/device"_s)});
    // Ends the sign-in and waits for that, so that it is not left sleeping when the model goes.
    m->cancelConnect();
    QVERIFY(waitUntil([&] { return !m->deviceCode(); }));
}

void GitHubModelStateTest::everyAssignmentIsSignalled()
{
    auto m = h.model();
    QSignalSpy problems(m.get(), &GitHubModel::problemChanged);
    QSignalSpy editing(m.get(), &GitHubModel::editingChanged);
    m->setProblem(std::nullopt);
    // The problem is already empty, yet this is signalled as well: the setter does not compare
    // with the old value. Listeners have to cope with signals that bring no change.
    m->setProblem(std::nullopt);
    QCOMPARE(problems.size(), 2);
    const DueEditing item{QUuid::createUuid(), std::nullopt, std::nullopt};
    m->setEditing(item);
    QCOMPARE(m->editing(), std::optional(item));
    m->setEditing(std::nullopt);
    QCOMPARE(editing.size(), 2);
}

// The class with Q_OBJECT is in a .cpp file, so the moc output has to be included after it;
// without that its meta-object code would be missing at link time.
TESSALY_TEST_MAIN(GitHubModelStateTest)
#include "GitHubModelStateTest.moc"
