// The Zoom model against the fake Zoom: its phases, meetings (length, local
// time and zone, statuses), the sign-in it starts by itself, and what
// cancelling and disconnecting do to a sign-in under way.

#include "core/Cancel.h"
#include "core/Http.h"
#include "core/Json.h"
#include "core/Problem.h"
#include "meetings/ZoomAPI.h"
#include "meetings/ZoomError.h"
#include "meetings/ZoomModel.h"
#include "meetings/ZoomWorld.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <ctime>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the model's coroutines to their end, then compares what the model says of itself (phase,
// problem) with the token in the in-memory keyring and with what the fake Zoom recorded. init()
// sets up the world first, since it supplies the environment, client id, keyring and clock that a
// model works with; cleanup() drops the model before that world. Tests store a token or script an
// answer before the step that uses it. With no stored token, createMeeting() opens the fake
// browser, and approveSignIn() has to finish that visit before the task can succeed. All meetings
// start at the fixed instant below, 01:00 UTC, so expected local times can be written out.
const QDateTime wednesday10(QDate(2026, 12, 9), QTime(10, 0), QTimeZone(QByteArrayLiteral("Asia/Tokyo")));

// Fixes the error type, so that callers pass just the task. The task is moved in because a QCoro
// task cannot be copied, and the caller's variable is spent afterwards. An empty result means that
// no ZoomError came out, which localTimeWithItsZone() takes as success.
template <typename T>
std::optional<ZoomError> modelErrorOf(QCoro::Task<T> task)
{
    return test::awaitError<ZoomError>(std::move(task));
}

// The time zone of this process for one test.
class PinnedZone {
public:
    // The initialiser runs before the body, so m_old holds the value from before set() overwrites
    // it.
    explicit PinnedZone(const QByteArray& zone)
        : m_old(qgetenv("TZ"))
    {
        set(zone);
    }
    ~PinnedZone() { set(m_old); }

private:
    static void set(const QByteArray& zone)
    {
        qputenv("TZ", zone);
        // The C library may go on using the zone it read earlier; tzset() makes it read the
        // changed variable.
        tzset();
    }
    QByteArray m_old;
};

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data. init() and cleanup() run around each data row as well, so rows do not share a world.
class ZoomModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startingPhase_data();
    void startingPhase();
    void meetingLength_data();
    void meetingLength();
    void localTimeWithItsZone_data();
    void localTimeWithItsZone();
    void topic_data();
    void topic();
    void createdMeetingIsRead_data();
    void createdMeetingIsRead();
    void unauthorizedSignsOut();
    void otherFailuresKeepTheSignIn_data();
    void otherFailuresKeepTheSignIn();
    void failuresNameZoomAndItsHost_data();
    void failuresNameZoomAndItsHost();
    void unreachableZoomIsNamedWithItsHost();

    void firstMeetingSignsInThroughTheBrowser();
    void secondRequestWaitsForThePendingSignIn();
    void cancelledSignInShowsNothing();
    void deniedSignInIsPublished();
    void disconnectEndsAPendingSignIn();
    void lateExchangeAfterDisconnectSignsNobodyIn();
    void takenPortLeavesNothingHalfDone();
    void notConfigured();
    void disconnectForgetsTheTokens();
    void refreshRefusedAfterAnotherCopyRotatedRetriesWithItsToken();
    void refreshRefusedTwiceSignsOut();

private:
    // The reference points into m_model, so a second call would destroy the model that the first
    // one returned.
    ZoomModel& makeModel();
    // Signs in through the fake browser while `task` waits for it.
    void approveSignIn();

    // Declared before the model, so that member destruction also takes the model first; the model
    // was given this world's clock.
    std::unique_ptr<ZoomWorld> m_world;
    std::unique_ptr<ZoomModel> m_model;
};


void ZoomModelTest::init()
{
    m_world = std::make_unique<ZoomWorld>();
    // When a check in init() fails, Qt Test skips the test itself, so nothing runs against a fake
    // that is not listening.
    QVERIFY(m_world->listening);
}

void ZoomModelTest::cleanup()
{
    // The model goes while the clock and the fake servers it was built on still exist.
    m_model.reset();
    // Events already queued are handled while the world is still there; after the next line they
    // could reach objects that are gone.
    QCoreApplication::processEvents();
    m_world.reset();
}

ZoomModel& ZoomModelTest::makeModel()
{
    // The second argument is the port for the browser's way back, as
    // takenPortLeavesNothingHalfDone() shows. With 0 the system picks a free one, and tests that
    // need the number ask the receiver.
    m_model = std::make_unique<ZoomModel>(m_world->clock, quint16(0));
    return *m_model;
}

void ZoomModelTest::approveSignIn()
{
    // The model opens the page in its own time, so the visit can start only once the page has been
    // seen.
    QVERIFY(m_world->browser.waitForOpened());
    // The 200 tells that the model's listener answered the redirect, not that the sign-in
    // succeeded: deniedSignInIsPublished() gets it too, although consent is refused there.
    QCOMPARE(test::await(m_world->browser.approve()).status, 200);
}

void ZoomModelTest::startingPhase_data()
{
    QTest::addColumn<bool>("clientID");
    QTest::addColumn<bool>("token");
    QTest::addColumn<ZoomModel::Phase>("phase");
    // The token is stored in this row as well, which shows that a missing client id outweighs a
    // stored token.
    QTest::newRow("no client id") << false << true << ZoomModel::Phase::NotConfigured;
    QTest::newRow("no token") << true << false << ZoomModel::Phase::SignedOut;
    QTest::newRow("a stored token") << true << true << ZoomModel::Phase::Ready;
}

void ZoomModelTest::startingPhase()
{
    QFETCH(bool, clientID);
    QFETCH(bool, token);
    QFETCH(ZoomModel::Phase, phase);
    // The world's constructor has already set a client id, so this row takes it away again before
    // the model is made.
    if (!clientID)
        AppInfo::setForTesting({});
    if (token)
        m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    QCOMPARE(model.phase(), phase);
    QCOMPARE(model.isConfigured(), clientID);
    QVERIFY(!model.problem());
    // The token is not checked at start.
    QVERIFY(m_world->zoom.requests().isEmpty());
}

// Lengths go out in whole minutes, rounded down, and never below 15.
void ZoomModelTest::meetingLength_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("duration");
    QTest::newRow("10 minutes") << qint64(600) << 15;
    // 899 seconds are 14 whole minutes, which the lower limit raises to 15.
    QTest::newRow("14 minutes 59") << qint64(899) << 15;
    QTest::newRow("no time") << qint64(0) << 15;
    // A negative length ends at the same lower limit and is not an error.
    QTest::newRow("end before start") << qint64(-3600) << 15;
    QTest::newRow("15 minutes") << qint64(900) << 15;
    // 5459 seconds are 90 whole minutes and 59 seconds; the rest is dropped, so 90 is sent and not
    // 91.
    QTest::newRow("90 minutes 59 seconds") << qint64(90 * 60 + 59) << 90;
}

void ZoomModelTest::meetingLength()
{
    QFETCH(qint64, seconds);
    QFETCH(int, duration);
    m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    test::await(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(seconds)));
    // Checked before the index below, which needs at least one meeting in the list.
    QCOMPARE(m_world->zoom.meetings().size(), 1);
    QCOMPARE(m_world->zoom.meetings()[0].duration, duration);
}

void ZoomModelTest::localTimeWithItsZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("startTime");
    // 10:00 in Tokyo is 01:00 UTC, 20:00 the day before in New York.
    QTest::newRow("Asia/Tokyo") << "Asia/Tokyo"_ba << u"Asia/Tokyo"_s << u"2026-12-09T10:00:00"_s;
    // New York is five hours behind UTC in December, so the date changes along with the hour.
    QTest::newRow("America/New_York") << "America/New_York"_ba << u"America/New_York"_s << u"2026-12-08T20:00:00"_s;
    // London keeps UTC in winter, yet its own name is sent and not UTC.
    QTest::newRow("Europe/London") << "Europe/London"_ba << u"Europe/London"_s << u"2026-12-09T01:00:00"_s;
    // Links of the zone database go under the name Zoom lists.
    QTest::newRow("Japan") << "Japan"_ba << u"Asia/Tokyo"_s << u"2026-12-09T10:00:00"_s;
    QTest::newRow("Etc/UTC") << "Etc/UTC"_ba << u"UTC"_s << u"2026-12-09T01:00:00"_s;
    QTest::newRow("UTC") << "UTC"_ba << u"UTC"_s << u"2026-12-09T01:00:00"_s;
    // India is 5 hours 30 minutes ahead of UTC: 01:00 becomes 06:30, so an offset cut to whole
    // hours would show here.
    QTest::newRow("Asia/Calcutta") << "Asia/Calcutta"_ba << u"Asia/Kolkata"_s << u"2026-12-09T06:30:00"_s;
    // Zoom lists Kyiv under its older name only.
    QTest::newRow("Europe/Kyiv") << "Europe/Kyiv"_ba << u"Europe/Kiev"_s << u"2026-12-09T03:00:00"_s;
    // A zone Zoom does not list: the time in UTC.
    QTest::newRow("Antarctica/Troll") << "Antarctica/Troll"_ba << u"UTC"_s << u"2026-12-09T01:00:00"_s;
}

void ZoomModelTest::localTimeWithItsZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, sent);
    QFETCH(QString, startTime);
    // Pinned before the model exists and kept to the end of the test. It needs a name: a
    // temporary's destructor would run at the end of this very line.
    const PinnedZone pinned(zone);
    m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    // The event itself stays in Tokyo time in all rows; what changes is the zone of the process,
    // and the request has to follow that one.
    const auto error = modelErrorOf(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    // A refusal is shown with its detail, or its message where there is none. The error is looked
    // into only when there is one, as the optional is empty on success.
    QVERIFY2(!error, error ? qPrintable(error->detail().value_or(error->message())) : "");
    QCOMPARE(m_world->zoom.meetings().size(), 1);
    const FakeZoom::Meeting meeting = m_world->zoom.meetings().value(0);
    QCOMPARE(meeting.startTime, startTime);
    QCOMPARE(meeting.timezone, sent);
    QCOMPARE(meeting.request.value(u"type"_s).toInt(), 2);
    // The whole set of names is compared, so a field added to the request fails here too. The list
    // is alphabetical because keys() returns the names sorted.
    QCOMPARE(meeting.request.keys(),
             (QStringList{u"duration"_s, u"start_time"_s, u"timezone"_s, u"topic"_s, u"type"_s}));
    // Read back in its zone, it is the event's start.
    QCOMPARE(meeting.start, wednesday10.toUTC());
}

void ZoomModelTest::topic_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("sent");
    // The ampersand, the hash sign and the Japanese text have to arrive unchanged.
    QTest::newRow("a title") << u"顧客 & 定例 #3"_s << u"顧客 & 定例 #3"_s;
    // An empty title is replaced by a default one.
    QTest::newRow("empty") << QString() << u"ミーティング"_s;
    // Spaces are neither trimmed nor counted as empty, so the default does not step in.
    QTest::newRow("only spaces") << u"  "_s << u"  "_s;
}

void ZoomModelTest::topic()
{
    QFETCH(QString, topic);
    QFETCH(QString, sent);
    m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    test::await(model.createMeeting(topic, wednesday10, wednesday10.addSecs(3600)));
    // value(0) gives an empty meeting when none was made, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(m_world->zoom.meetings().value(0).topic, sent);
}

void ZoomModelTest::createdMeetingIsRead_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("passcodes");
    QTest::newRow("201 with a passcode") << 201 << true;
    QTest::newRow("201 without a passcode") << 201 << false;
    // A created meeting is accepted with status 200 as well as 201.
    QTest::newRow("200") << 200 << true;
}

void ZoomModelTest::createdMeetingIsRead()
{
    QFETCH(int, status);
    QFETCH(bool, passcodes);
    m_world->storeRefreshToken();
    m_world->zoom.setPasscodes(passcodes);
    ZoomModel& model = makeModel();
    // Here a fixed answer replaces the one the fake would make, so the expected values below are
    // written out instead of read from its meetings.
    if (status == 200) {
        m_world->zoom.script(FakeZoom::MeetingsPath,
                             {.status = 200,
                              .body = R"({"id":85746065432,"join_url":"https://us05web.zoom.us/j/85746065432?pwd=x","password":"a1b2"})"_ba});
    }
    const ZoomMeeting meeting = test::await(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    if (status == 200) {
        // The id 85746065432 is above 4294967296, the number of values 32 bits can hold, so it
        // shows that the id is read at full width.
        QCOMPARE(meeting, (ZoomMeeting{85746065432, u"https://us05web.zoom.us/j/85746065432?pwd=x"_s, u"a1b2"_s}));
    } else {
        const FakeZoom::Meeting made = m_world->zoom.meetings().value(0);
        QCOMPARE(meeting.id, made.id);
        QCOMPARE(meeting.join_url, made.joinUrl);
        QCOMPARE(meeting.password.has_value(), passcodes);
        if (passcodes)
            QCOMPARE(*meeting.password, made.password);
        // The passcode takes one more line in the text: three line breaks with it, two without.
        QCOMPARE(meeting.text().count(u'\n'), passcodes ? 3 : 2);
    }
    // The request: Bearer token of the refresh, JSON.
    const FakeRequest request = m_world->zoom.requests(FakeZoom::MeetingsPath, "POST").value(0);
    // The scheme alone is compared, not the token, which the fake hands out during the refresh.
    QVERIFY(request.header("Authorization").startsWith("Bearer "));
    QCOMPARE(request.header("Content-Type"), "application/json"_ba);
    QCOMPARE(model.phase(), ZoomModel::Phase::Ready);
}

void ZoomModelTest::unauthorizedSignsOut()
{
    m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    QSignalSpy phases(&model, &ZoomModel::phaseChanged);
    // The stored token is good and the refresh succeeds; it is the meetings request that is
    // refused.
    m_world->zoom.script(FakeZoom::MeetingsPath, {.status = 401});
    const auto error = modelErrorOf(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
    QCOMPARE(error->message(), u"Zoom への接続が切れています。もう一度接続してください。"_s);
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(phases.count() >= 1);
    // A 401 clears both the keyring and the access token in memory, so the next request has to
    // start with a sign-in.
    QVERIFY(!m_world->storedToken());
    QVERIFY(!model.auth()->accessToken());
    // The caller already gets the error from the task, so the model does not publish it a second
    // time.
    QVERIFY(!model.problem());
}

// Two kinds of failure: rows with an empty body end in a ZoomError that carries the status, rows
// with a body end in a JsonError although the status is 201.
void ZoomModelTest::otherFailuresKeepTheSignIn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("500") << 500 << QByteArray();
    QTest::newRow("429") << 429 << QByteArray();
    QTest::newRow("201 without id") << 201 << R"({"join_url":"https://us05web.zoom.us/j/1"})"_ba;
    QTest::newRow("201 with a null join_url") << 201 << R"({"id":1,"join_url":null})"_ba;
    // The raw string needs the delimiter j because the text holds a closing bracket followed by a
    // quote, which would end a plain one.
    QTest::newRow("201 with a link that is not a web address") << 201 << R"j({"id":1,"join_url":"javascript:alert(1)"})j"_ba;
    // The object is never closed, as when a connection breaks off in the middle of an answer.
    QTest::newRow("cut short") << 201 << R"({"id":8451234)"_ba;
}

void ZoomModelTest::otherFailuresKeepTheSignIn()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const QString token = m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    // The body is left out of the script, not set to empty, so the fake answers with its own; the
    // check for "code" in the detail relies on that.
    if (body.isEmpty())
        m_world->zoom.script(FakeZoom::MeetingsPath, {.status = status});
    else
        m_world->zoom.script(FakeZoom::MeetingsPath, {.status = status, .body = body});
    auto task = model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600));
    if (body.isEmpty()) {
        const auto error = modelErrorOf(std::move(task));
        QVERIFY(error);
        QCOMPARE(error->kind(), ZoomError::Kind::Http);
        QCOMPARE(error->status(), status);
        QVERIFY(error->detail()->contains(u"\"code\""_s));
    } else {
        // The type matters: an answer that cannot be read is no ZoomError, so modelErrorOf() would
        // not fit here.
        QVERIFY_THROWS_EXCEPTION(JsonError, test::await(std::move(task)));
    }
    QCOMPARE(model.phase(), ZoomModel::Phase::Ready);
    // Presence is enough to check, because the refresh before the meeting has already exchanged
    // the token stored at the start.
    QVERIFY(m_world->storedToken());
    QVERIFY(!model.problem());
}

void ZoomModelTest::failuresNameZoomAndItsHost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // "%1" stands for the host that answered
    QTest::newRow("500") << 500 << "{}"_ba
                         << u"Zoom（%1）から失敗が返りました（500）。「詳細をコピー」を押して、中身を送ってください。"_s;
    QTest::newRow("201 without id") << 201 << R"({"join_url":"https://us05web.zoom.us/j/1"})"_ba
                                    << u"Zoom（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
    QTest::newRow("201 that is no JSON") << 201 << "<html>proxy</html>"_ba
                                         << u"Zoom（%1）から届いたデータが正しい形式ではないため、読み込めませんでした。"_s;
}

// Every failure of an answer names Zoom and the host that answered.
void ZoomModelTest::failuresNameZoomAndItsHost()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    m_world->zoom.script(FakeZoom::MeetingsPath, {.status = status, .body = body});
    // The rows throw different types, so all are caught and problemFrom() turns whichever came
    // into the text a user would see.
    try {
        test::await(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
        QFAIL("created");
    } catch (...) {
        // The host is shown together with its port, which is read from the fake and put in place
        // of %1.
        QCOMPARE(problemFrom(std::current_exception()).message,
                 message.arg(u"127.0.0.1:"_s + QString::number(m_world->zoom.port())));
    }
}

void ZoomModelTest::unreachableZoomIsNamedWithItsHost()
{
    m_world->storeRefreshToken();
    // Nothing listens where the meetings API is.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // The system chose this port as free; once the probe is closed, a connection to it is refused.
    const quint16 port = probe.serverPort();
    probe.close();
    // Has to come after init(), which exports the fake's addresses, and before the model is made.
    qputenv("TESSALY_ZOOM_API_URL", "http://127.0.0.1:" + QByteArray::number(port) + "/v2");
    ZoomModel& model = makeModel();
    // A failed connection surfaces as a NetworkError, not a ZoomError, because no answer came from
    // Zoom.
    const auto error = test::awaitError<NetworkError>(
        model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    QVERIFY(error);
    // problemFrom() takes an exception pointer, so the error that was caught is wrapped again.
    const Problem problem = problemFrom(std::make_exception_ptr(*error));
    QCOMPARE(problem.message, u"Zoom のサーバ（127.0.0.1:"_s + QString::number(port)
                                  + u"）に接続できませんでした。インターネットにつながっているか確かめてください。"_s);
    QVERIFY(problem.detail->startsWith(u"サービス：Zoom\nホスト：127.0.0.1:"_s));
}

void ZoomModelTest::firstMeetingSignsInThroughTheBrowser()
{
    ZoomModel& model = makeModel();
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    // An old problem is put in on purpose, to show that starting a sign-in clears it.
    model.setProblem(Problem{u"前の失敗"_s, std::nullopt, std::nullopt});
    auto task = model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600));
    // QCoro tasks start at the call, so the phase has changed before anything is awaited.
    QCOMPARE(model.phase(), ZoomModel::Phase::SigningIn);
    QVERIFY(!model.problem());
    approveSignIn();
    const ZoomMeeting meeting = test::await(std::move(task));
    QCOMPARE(meeting.join_url, m_world->zoom.meetings().value(0).joinUrl);
    QCOMPARE(model.phase(), ZoomModel::Phase::Ready);
    QVERIFY(m_world->storedToken());
    // The sign-in's access token served the meeting: no refresh.
    QCOMPARE(m_world->tokenRequests(), 1);
}

void ZoomModelTest::secondRequestWaitsForThePendingSignIn()
{
    ZoomModel& model = makeModel();
    auto first = model.createMeeting(u"一つ目"_s, wednesday10, wednesday10.addSecs(3600));
    QVERIFY(m_world->browser.waitForOpened());
    // This request and connect() below arrive while the page is open; they join the pending
    // sign-in instead of starting their own.
    auto second = model.createMeeting(u"二つ目"_s, wednesday10, wednesday10.addSecs(3600));
    auto connected = model.connect();
    // Lets the event loop run, so that a second page would have had time to open before the count
    // is taken.
    QTest::qWait(100);
    // One browser page, one listener.
    QCOMPARE(m_world->browser.opened().size(), 1);
    QCOMPARE(model.phase(), ZoomModel::Phase::SigningIn);

    QCOMPARE(test::await(m_world->browser.approve()).status, 200);
    test::await(std::move(first));
    test::await(std::move(second));
    QVERIFY(test::await(std::move(connected)));
    QCOMPARE(m_world->zoom.meetings().size(), 2);
    // One exchange of the sign-in code served all three waiting tasks.
    QCOMPARE(m_world->tokenRequests(), 1);
    QCOMPARE(model.phase(), ZoomModel::Phase::Ready);
}

void ZoomModelTest::cancelledSignInShowsNothing()
{
    ZoomModel& model = makeModel();
    auto task = model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600));
    QVERIFY(m_world->browser.waitForOpened());
    // The port is noted while the sign-in is pending, because the check after cancelling needs it.
    const quint16 port = model.auth()->receiver()->port();
    model.cancelSignIn();
    const auto error = modelErrorOf(std::move(task));
    QVERIFY(error);
    // A cancelled sign-in ends the waiting request with NotSignedIn, whereas disconnect() ends it
    // with Cancelled, as disconnectEndsAPendingSignIn() shows.
    QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!model.problem());
    QVERIFY(portIsClosed(port));

    // Nothing pending: cancelling again does nothing.
    model.cancelSignIn();
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
}

void ZoomModelTest::deniedSignInIsPublished()
{
    // Zoom then sends the browser back with access_denied instead of a code.
    m_world->zoom.oauth().setConsent(FakeZoomOAuth::Consent::Deny);
    ZoomModel& model = makeModel();
    QSignalSpy problems(&model, &ZoomModel::problemChanged);
    auto task = model.connect();
    approveSignIn();
    // connect() reports failure as false and puts the reason in problem(), while createMeeting()
    // throws to its caller.
    QVERIFY(!test::await(std::move(task)));
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Zoom でのログインが取り消されました（access_denied）。"_s);
    QVERIFY(!model.problem()->action);
    QVERIFY(problems.count() >= 1);
    model.setProblem(std::nullopt);
    QVERIFY(!model.problem());
}

void ZoomModelTest::disconnectEndsAPendingSignIn()
{
    ZoomModel& model = makeModel();
    auto task = model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600));
    QVERIFY(m_world->browser.waitForOpened());
    const quint16 port = model.auth()->receiver()->port();
    model.disconnect();
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    // The browser comes back too late: nobody listens (the visit ends at
    // Zoom's redirect, which leads nowhere).
    QVERIFY(portIsClosed(port));
    QVERIFY(test::await(m_world->browser.approve()).status != 200);
    // The waiting request ends as cancelled, so it counts as given up and not as a failure to
    // show.
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!m_world->storedToken());
    QVERIFY(!model.problem());

    // A new sign-in starts afresh.
    auto again = model.connect();
    approveSignIn();
    QVERIFY(test::await(std::move(again)));
    QCOMPARE(model.phase(), ZoomModel::Phase::Ready);
}

void ZoomModelTest::lateExchangeAfterDisconnectSignsNobodyIn()
{
    // Holds back the answer of the token exchange for 400 ms, which leaves room to disconnect in
    // between.
    m_world->zoom.script(FakeZoom::TokenPath, {.delay = std::chrono::milliseconds(400)});
    ZoomModel& model = makeModel();
    auto task = model.connect();
    approveSignIn();
    // The request must have reached the fake before disconnecting; otherwise the test would cover
    // a sign-in that never got as far as the exchange.
    QVERIFY(test::waitUntil([&] { return m_world->tokenRequests() == 1; }));
    model.disconnect();
    QVERIFY(!test::await(std::move(task)));
    // 500 ms is longer than the scripted 400 ms, so the late answer has had its time before the
    // checks below.
    QTest::qWait(500);
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!m_world->storedToken());
    QVERIFY(!model.auth()->accessToken());
    QVERIFY(!model.problem());
}

void ZoomModelTest::takenPortLeavesNothingHalfDone()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    // Made by hand, since makeModel() passes port 0, but still held in m_model so that cleanup()
    // destroys it.
    m_model = std::make_unique<ZoomModel>(m_world->clock, other.serverPort());
    ZoomModel& model = *m_model;
    const auto error = modelErrorOf(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    QVERIFY(error);
    // The caller learns just that nobody is signed in; the reason, the port, is published in
    // problem().
    QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(model.problem());
    QCOMPARE(model.problem()->message, u"Zoom のログインに使うポート "_s + QString::number(other.serverPort())
                                           + u" を開けませんでした。ほかのプログラムが使っていないか確かめてから、"
                                             u"もう一度接続してください。"_s);
    QVERIFY(!model.auth()->receiver());
    QVERIFY(!m_world->storedToken());
    // The port is tried before the page is opened, so a failure there leaves no page whose
    // redirect nobody would answer.
    QVERIFY(m_world->browser.opened().isEmpty());
    QVERIFY(m_world->zoom.requests().isEmpty());
}

void ZoomModelTest::notConfigured()
{
    AppInfo::setForTesting({});
    ZoomModel& model = makeModel();
    const auto error = modelErrorOf(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::NotConfigured);
    QCOMPARE(error->message(),
             u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s);
    QVERIFY(!test::await(model.connect()));
    QCOMPARE(model.problem()->message, error->message());
    QCOMPARE(model.phase(), ZoomModel::Phase::NotConfigured);
    // Without a client id, disconnecting does not lead to SignedOut, a phase from which a sign-in
    // could start.
    model.disconnect();
    QCOMPARE(model.phase(), ZoomModel::Phase::NotConfigured);
    QVERIFY(m_world->browser.opened().isEmpty());
}

void ZoomModelTest::disconnectForgetsTheTokens()
{
    m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    // A meeting is made first, so that there is an access token in memory to forget as well as the
    // stored one.
    test::await(model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600)));
    QVERIFY(model.auth()->accessToken());
    const int requests = static_cast<int>(m_world->zoom.requests().size());
    model.disconnect();
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    QVERIFY(!m_world->storedToken());
    QVERIFY(!model.auth()->accessToken());
    // The expiry is moved into the past by the model's own clock, so it cannot pass for a token
    // that is still valid.
    QVERIFY(model.auth()->expiry() < m_world->clock.now());
    // Nothing is sent to Zoom.
    QCOMPARE(m_world->zoom.requests().size(), requests);
}

void ZoomModelTest::refreshRefusedAfterAnotherCopyRotatedRetriesWithItsToken()
{
    // Two copies of the application share the keyring: this one sends the
    // stored token, the other refreshes with the same token first and
    // stores the new one before Zoom answers this one. Zoom refuses the
    // token this copy sent; the keyring's newer one is tried once, and both
    // copies make their meetings.
    const QString first = m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    m_world->zoom.script(FakeZoom::TokenPath, {.hold = true});
    auto late = model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600));
    // Once the answer is held, this copy is known to have sent the first token; starting the other
    // copy earlier would leave the order open.
    QVERIFY(waitUntil([&] { return m_world->zoom.heldAnswers() == 1; }));

    // Keychain's store is shared by the whole process, so this second model finds the same token,
    // as another copy of the application would.
    ZoomModel other(m_world->clock, quint16(0));
    test::await(other.createMeeting(u"朝会"_s, wednesday10, wednesday10.addSecs(1800)));
    const std::optional<QString> rotated = m_world->storedToken();
    QVERIFY(rotated);
    QVERIFY(*rotated != first);
    // The fake now knows the rotated token alone, so the first one will be refused when the held
    // request is answered.
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{*rotated});

    m_world->zoom.releaseAnswers();
    const ZoomMeeting meeting = test::await(std::move(late));
    QVERIFY(!meeting.join_url.isEmpty());
    QCOMPARE(model.phase(), ZoomModel::Phase::Ready);
    QVERIFY(!model.problem());
    // The held one, the other copy's, and the one more try.
    QCOMPARE(m_world->tokenRequests(), 3);
    // The token Zoom handed out last is the one kept.
    const std::optional<QString> newest = m_world->storedToken();
    QVERIFY(newest);
    QCOMPARE(m_world->zoom.oauth().refreshTokens(), QStringList{*newest});

    // The other copy goes on with its access token.
    QCOMPARE(other.phase(), ZoomModel::Phase::Ready);
    test::await(other.createMeeting(u"夕会"_s, wednesday10, wednesday10.addSecs(1800)));
    // One meeting from the late copy and two from the other.
    QCOMPARE(m_world->zoom.meetings().size(), 3);
}

void ZoomModelTest::refreshRefusedTwiceSignsOut()
{
    // The keyring's newer token is refused as well: one more try only, then
    // signed out, and the refused token is not kept.
    const QString first = m_world->storeRefreshToken();
    ZoomModel& model = makeModel();
    m_world->zoom.script(FakeZoom::TokenPath, {.hold = true});
    auto refused = model.createMeeting(u"定例"_s, wednesday10, wednesday10.addSecs(3600));
    QVERIFY(waitUntil([&] { return m_world->zoom.heldAnswers() == 1; }));
    ZoomModel other(m_world->clock, quint16(0));
    // This uses up the first token, so the request being held is bound to be refused.
    test::await(other.createMeeting(u"朝会"_s, wednesday10, wednesday10.addSecs(1800)));
    // A token Zoom does not know (revoked there meanwhile, say).
    QVERIFY(Keychain::write(zoomTokenKey(), u"revokedRefreshToken0001"_s));

    m_world->zoom.releaseAnswers();
    const auto error = modelErrorOf(std::move(refused));
    QVERIFY(error);
    QCOMPARE(error->kind(), ZoomError::Kind::NotSignedIn);
    QCOMPARE(model.phase(), ZoomModel::Phase::SignedOut);
    // The held request, the other copy's refresh and one retry; a fourth would mean that the model
    // keeps trying.
    QCOMPARE(m_world->tokenRequests(), 3);
    // The token removed is the one written above, not the one this copy started with, so a later
    // start does not send it again.
    QCOMPARE(m_world->storedToken(), std::nullopt);
}

TESSALY_TEST_MAIN(ZoomModelTest)
#include "ZoomModelTest.moc"
