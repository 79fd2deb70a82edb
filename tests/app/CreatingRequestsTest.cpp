// Every request of the application that makes something at a service (a
// memo on a GitHub issue, a Zoom meeting, a Google Calendar event, a
// feedback item), against a server that reads the request and closes the
// connection without answering, as a gateway or a server going down does
// once it has done the work: the request reaches the service once (Qt
// sends a request again by itself when its connection closes before any
// answer), and the user is told that what it makes may be there.

#include "core/Problem.h"
#include "family/MorvikFeedbackService.h"
#include "fakes/FakeGoogle.h"
#include "fakes/RawHttpServer.h"
#include "github/GitHubAPI.h"
#include "google/GoogleAuth.h"
#include "google/GoogleCalendarAPI.h"
#include "meetings/ZoomModel.h"
#include "meetings/ZoomWorld.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class CreatingRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sentOnceAndToldItMayBeThere_data();
    void sentOnceAndToldItMayBeThere();
};

void CreatingRequestsTest::sentOnceAndToldItMayBeThere_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("told"); // a sentence of what the user reads
    QTest::newRow("GitHub: a memo on an issue") << u"github"_s << u"メモがコメントとして付いたかもしれません。"_s;
    QTest::newRow("Zoom: a meeting") << u"zoom"_s << u"ミーティングが作られたかもしれません。"_s;
    QTest::newRow("Google: an event") << u"google"_s << u"予定が作られたかもしれません。"_s;
    QTest::newRow("feedback: an item") << u"feedback"_s << u"届いたかどうか分かりません。"_s;
}

void CreatingRequestsTest::sentOnceAndToldItMayBeThere()
{
    QFETCH(QString, what);
    QFETCH(QString, told);
    Keychain::setStore(std::make_unique<MemorySecretStore>());

    // Reads every request, and closes the connection of each POST unanswered.
    QList<RawRequest> posts;
    RawHttpServer server([&](const RawRequest& request) {
        RawReply reply = RawReply::json(200, "{}");
        if (request.method == "POST") {
            posts.append(request);
            reply.raw = QByteArray();
        }
        return reply;
    });
    QVERIFY(server.listen());
    const QString host = u"127.0.0.1:"_s + QString::number(server.port());

    // What the user is shown of the failure, and how it begins.
    QString shown;
    QString opening;
    const auto failure = [&](auto task) {
        try {
            test::await(std::move(task));
        } catch (const Cancelled&) {
        } catch (...) {
            shown = problemFrom(std::current_exception()).message;
        }
    };

    if (what == u"github"_s) {
        qputenv("TESSALY_GITHUB_API_URL", server.url().toString().toUtf8());
        failure(GitHubAPI(u"gho_token"_s).addComment(u"I_1"_s, u"直した"_s));
        opening = u"GitHub のサーバ（"_s + host + u"）から答えが届く前に接続が切れました。"_s;
    } else if (what == u"zoom"_s) {
        ZoomWorld world;
        QVERIFY(world.listening);
        world.storeRefreshToken();
        qputenv("TESSALY_ZOOM_API_URL", (server.url().toString() + u"/v2"_s).toUtf8());
        ZoomModel zoom(world.clock, 0);
        failure(zoom.createMeeting(u"定例"_s, QDateTime(QDate(2026, 12, 9), QTime(10, 0)),
                                   QDateTime(QDate(2026, 12, 9), QTime(11, 0))));
        opening = u"Zoom のサーバ（"_s + host + u"）から答えが届く前に接続が切れました。"_s;
        QVERIFY(world.zoom.meetings().isEmpty());
    } else if (what == u"google"_s) {
        FakeGoogle google;
        QVERIFY(google.listen());
        google.exportEnvironment();
        QVERIFY(Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken()));
        GoogleAuth auth(GoogleClientConfig{google.oauth().clientID(), google.oauth().clientSecret()});
        qputenv("TESSALY_GOOGLE_API_URL", server.url().toString().toUtf8());
        EventDraft draft;
        draft.calendarID = u"primary"_s;
        draft.title = u"打ち合わせ"_s;
        draft.start = QDateTime(QDate(2026, 12, 9), QTime(10, 0));
        draft.end = draft.start.addSecs(3600);
        failure(GoogleCalendarAPI(&auth).create(draft));
        opening = u"Google カレンダーのサーバ（"_s + host + u"）から答えが届く前に接続が切れました。"_s;
    } else {
        const FeedbackPostResult result = test::await(MorvikFeedbackService::post(
            MorvikFeedbackService::postUrl(server.url()), QJsonObject{{u"app"_s, u"tessaly"_s}, {u"text"_s, u"要望"_s}}));
        QVERIFY(!result.accepted());
        shown = result.message;
        opening = told;
    }
    QTest::qWait(100); // a request sent again would have come by now
    QCOMPARE(posts.size(), 1);
    QVERIFY2(shown.startsWith(opening), qPrintable(shown));
    QVERIFY2(shown.contains(told), qPrintable(shown));
    if (what == u"feedback"_s)
        QVERIFY2(shown.contains(u"（要望・不具合の受付のサーバ（"_s + host + u"）から答えが届く前に接続が切れました）"_s),
                 qPrintable(shown));
    // Not the sentence that has the user try again as if nothing had
    // happened.
    QVERIFY2(!shown.contains(u"接続できませんでした"_s), qPrintable(shown));
}

TESSALY_TEST_MAIN(CreatingRequestsTest)
#include "CreatingRequestsTest.moc"
