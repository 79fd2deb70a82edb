/*
 * Checks how a caught exception becomes the Problem shown to the user: a message, an optional
 * detail and an optional action. Each test wraps an error in an exception_ptr and hands it to
 * problemFrom(). A service error must keep its own values, a NetworkError gets wording built from
 * its kind, Qt error code, address and service name, and an exception of no known type gets one
 * general sentence. Two tests take their cases from the _data slot of the same name; the others
 * build their errors in place.
 */
#include "core/Http.h"
#include "core/Json.h"
#include "core/Problem.h"
#include "core/ServiceError.h"
#include "github/GitHubError.h"
#include "google/GoogleError.h"
#include "meetings/ZoomError.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

#include <stdexcept>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {
// Any service's error class: what the banner shows comes from it alone.
class SampleServiceError final : public ServiceError {
public:
    QString message() const override { return u"予定を読み込めませんでした。"_s; }
    std::optional<QString> detail() const override { return u"raw"_s; }
    std::optional<Problem::Action> action() const override
    {
        return Problem::Action{u"開く"_s, QUrl(u"https://example.com/help"_s)};
    }
};

// E is deduced from the argument's static type, and make_exception_ptr stores exactly that type.
// Pass the concrete error class: through a reference to a base class the derived part would be
// lost before problemFrom() sees it.
template <typename E>
Problem problemOf(E error)
{
    return problemFrom(std::make_exception_ptr(std::move(error)));
}
} // namespace

class ProblemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromGitHubError_data();
    void fromGitHubError();
    void fromAnyServiceError();
    void fromGoogleAndZoomErrors();
    void fromNetworkAndDecodingErrors();
    void fromAnythingElse();
    void connectionFailureNamesServiceHostAndError_data();
    void connectionFailureNamesServiceHostAndError();
};

void ProblemTest::fromGitHubError_data()
{
    QTest::addColumn<GitHubError>("error");
    QTest::addColumn<std::optional<QString>>("detail");
    // For a 401 the detail puts the status before the reply's body, while the http row below
    // expects the body alone, without its 500.
    QTest::newRow("unauthorized") << GitHubError::unauthorized(u"{\"message\":\"Bad credentials\"}"_s)
                                  << std::optional(u"401 {\"message\":\"Bad credentials\"}"_s);
    QTest::newRow("http") << GitHubError::http(500, u"oops"_s) << std::optional(u"oops"_s);
    QTest::newRow("graphQL") << GitHubError::graphQL(u"one\ntwo"_s) << std::optional(u"one\ntwo"_s);
    // With no reply to show, the detail has to be absent, which is not the same as an empty
    // string.
    QTest::newRow("not signed in") << GitHubError::notSignedIn() << std::optional<QString>();
}

void ProblemTest::fromGitHubError()
{
    QFETCH(GitHubError, error);
    QFETCH(std::optional<QString>, detail);
    const Problem p = problemOf(error);
    // The message is compared with the error's own, so this test checks that it is passed on
    // unchanged and leaves the wording itself free to change.
    QCOMPARE(p.message, error.message());
    QCOMPARE(p.detail, detail);
    QCOMPARE(p.action, std::nullopt);
}

void ProblemTest::fromAnyServiceError()
{
    // SampleServiceError is a class problemFrom() cannot know by name, so its values can only
    // arrive through the ServiceError interface.
    const Problem p = problemOf(SampleServiceError());
    QCOMPARE(p.message, u"予定を読み込めませんでした。"_s);
    QCOMPARE(p.detail, std::optional(u"raw"_s));
    QCOMPARE(p.action->url, QUrl(u"https://example.com/help"_s));
}

void ProblemTest::fromGoogleAndZoomErrors()
{
    const Problem http = problemOf(GoogleError::http(400, u"{\"error\":\"invalid_grant\"}"_s));
    QCOMPARE(http.detail, std::optional(u"{\"error\":\"invalid_grant\"}"_s));
    QCOMPARE(http.action, std::nullopt);

    // The raw string keeps its line breaks and indentation, and the detail below must hold the
    // same text: the reply is shown as it came, not parsed and written out again.
    const QByteArray body = R"({"error":{"code":403,"message":"Calendar API has not been used",
        "status":"PERMISSION_DENIED","errors":[{"reason":"accessNotConfigured"}],
        "details":[{"@type":"type.googleapis.com/google.rpc.Help",
        "links":[{"url":"https://console.developers.google.com/apis/api/calendar-json.googleapis.com/overview"}]}]}})";
    const GoogleError api = GoogleError::api(GoogleAPIFailure(403, body));
    const Problem p = problemOf(api);
    QCOMPARE(p.message, api.message());
    QCOMPARE(p.detail, std::optional(QString::fromUtf8(body)));
    // Compared with what the error itself offers, so a change of the link or its label in
    // GoogleError does not break this test.
    QCOMPARE(p.action, api.action());

    const Problem signedOut = problemOf(GoogleError::notSignedIn());
    QCOMPARE(signedOut.detail, std::nullopt);

    // Its message asks for the copy button, which the banner shows only
    // with a detail: the status and the reply.
    const Problem zoom = problemOf(ZoomError::http(500, u"oops"_s));
    QCOMPARE(zoom.message, ZoomError::http(500, u"oops"_s).message());
    // Zoom's detail carries the status on a line of its own before the reply, unlike the GitHub
    // and Google http errors, whose detail is the reply alone.
    QCOMPARE(zoom.detail, std::optional(u"HTTP 500\noops"_s));
    QCOMPARE(zoom.action, std::nullopt);
    QCOMPARE(problemOf(ZoomError::notSignedIn()).detail, std::nullopt);
}

void ProblemTest::fromNetworkAndDecodingErrors()
{
    // Built without an address or a service name, so the detail has neither a service nor a host
    // line, just the error line ending in the name of Qt's error code.
    const Problem timedOut = problemOf(NetworkError(NetworkError::Kind::TimedOut, QNetworkReply::TimeoutError, u"t"_s));
    QVERIFY(timedOut.message.contains(u"タイムアウト"_s));
    QCOMPARE(timedOut.detail, std::optional(u"エラー：要求がタイムアウトになりました (TimeoutError)"_s));
    const Problem noHost =
        problemOf(NetworkError(NetworkError::Kind::Transport, QNetworkReply::HostNotFoundError, u"h"_s));
    QVERIFY(noHost.message.contains(u"サーバが見つかりません"_s));
    // The path and the reason given to JsonError appear in neither the message nor the detail: the
    // user gets a general sentence about the format.
    const Problem decoding = problemOf(JsonError(u"items[0].id"_s, u"missing"_s));
    QCOMPARE(decoding.message, u"データが正しい形式ではないため、読み込めませんでした。"_s);
    QCOMPARE(decoding.detail, std::nullopt);
    QCOMPARE(decoding.action, std::nullopt);
}

void ProblemTest::fromAnythingElse()
{
    // The text of a foreign exception, here "boom", must not show up in the message or the detail.
    const Problem p = problemOf(std::runtime_error("boom"));
    QCOMPARE(p.message, u"操作を完了できませんでした。"_s);
    QCOMPARE(p.detail, std::nullopt);
    QCOMPARE(p.action, std::nullopt);
    // A thrown int does not derive from std::exception, so a handler for that class alone would
    // miss it. The whole Problem is compared, not just the message.
    QCOMPARE(problemOf(42), p);
    // Rethrowing a null exception_ptr is undefined behaviour, so this case must be answered
    // without a rethrow.
    QCOMPARE(problemFrom(nullptr), p);
}

void ProblemTest::connectionFailureNamesServiceHostAndError_data()
{
    QTest::addColumn<NetworkError>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    const QUrl google(u"https://www.googleapis.com/calendar/v3/users/me/calendarList?pageToken=x"_s);
    const QUrl github(u"http://127.0.0.1:47802/graphql"_s);
    // The message is the failure followed by advice. The detail lists service, host and error on
    // separate lines, and its error line repeats the failure without the advice and the full stop,
    // adding the name of Qt's code in parentheses.
    QTest::newRow("Google, refused")
        << NetworkError(NetworkError::Kind::Transport, QNetworkReply::ConnectionRefusedError, u"Connection refused"_s,
                        google, u"Google カレンダー"_s)
        << u"Google カレンダーのサーバ（www.googleapis.com）に接続できませんでした。インターネットにつながっているか確かめてください。"_s
        << u"サービス：Google カレンダー\nホスト：www.googleapis.com\n"
           u"エラー：Google カレンダーのサーバ（www.googleapis.com）に接続できませんでした (ConnectionRefusedError)"_s;
    QTest::newRow("GitHub, refused")
        << NetworkError(NetworkError::Kind::Transport, QNetworkReply::ConnectionRefusedError, u"Connection refused"_s,
                        github, u"GitHub"_s)
        << u"GitHub のサーバ（127.0.0.1:47802）に接続できませんでした。インターネットにつながっているか確かめてください。"_s
        << u"サービス：GitHub\nホスト：127.0.0.1:47802\n"
           u"エラー：GitHub のサーバ（127.0.0.1:47802）に接続できませんでした (ConnectionRefusedError)"_s;
    // An unknown host gets a sentence of its own, saying the server was not found instead of that
    // it could not be reached.
    QTest::newRow("GitHub, no such host")
        << NetworkError(NetworkError::Kind::Transport, QNetworkReply::HostNotFoundError,
                        u"Host api.github.com not found"_s, QUrl(u"https://api.github.com/graphql"_s), u"GitHub"_s)
        << u"GitHub のサーバ（api.github.com）が見つかりませんでした。インターネットにつながっているか確かめてください。"_s
        << u"サービス：GitHub\nホスト：api.github.com\n"
           u"エラー：GitHub のサーバ（api.github.com）が見つかりませんでした (HostNotFoundError)"_s;
    QTest::newRow("Google, timed out")
        << NetworkError(NetworkError::Kind::TimedOut, QNetworkReply::TimeoutError, u"Socket operation timed out"_s,
                        google, u"Google カレンダー"_s)
        << u"Google カレンダー（www.googleapis.com）への要求がタイムアウトになりました。ネットワークの接続を確かめてから、もう一度試してください。"_s
        << u"サービス：Google カレンダー\nホスト：www.googleapis.com\n"
           u"エラー：Google カレンダー（www.googleapis.com）への要求がタイムアウトになりました (TimeoutError)"_s;
    // The kind decides the wording, not Qt's code: the code says canceled, yet the message speaks
    // of a time-out. The detail still ends in OperationCanceledError, so the two cases can be told
    // apart.
    QTest::newRow("Zoom, idle time-out (Qt: Operation canceled)")
        << NetworkError(NetworkError::Kind::TimedOut, QNetworkReply::OperationCanceledError, u"Operation canceled"_s,
                        QUrl(u"https://api.zoom.us/v2/users/me/meetings"_s), u"Zoom"_s)
        << u"Zoom（api.zoom.us）への要求がタイムアウトになりました。ネットワークの接続を確かめてから、もう一度試してください。"_s
        << u"サービス：Zoom\nホスト：api.zoom.us\n"
           u"エラー：Zoom（api.zoom.us）への要求がタイムアウトになりました (OperationCanceledError)"_s;
    // The request was stopped on purpose, so the advice to check the internet connection is left
    // out.
    QTest::newRow("GitHub, insecure redirect")
        << NetworkError(NetworkError::Kind::Transport, QNetworkReply::InsecureRedirectError, u"Insecure redirect"_s,
                        github, u"GitHub"_s)
        << u"GitHub のサーバ（127.0.0.1:47802）が要求を別のサーバへ転送しようとしたため、中止しました。"_s
        << u"サービス：GitHub\nホスト：127.0.0.1:47802\n"
           u"エラー：GitHub のサーバ（127.0.0.1:47802）が要求を別のサーバへ転送しようとしたため、中止しました "
           u"(InsecureRedirectError)"_s;
    // Without a service name the sentence starts at the word for server, and the detail drops its
    // service line but keeps the host.
    QTest::newRow("unknown service")
        << NetworkError(NetworkError::Kind::Transport, QNetworkReply::RemoteHostClosedError, u"closed"_s, github)
        << u"サーバ（127.0.0.1:47802）に接続できませんでした。インターネットにつながっているか確かめてください。"_s
        << u"ホスト：127.0.0.1:47802\nエラー：サーバ（127.0.0.1:47802）に接続できませんでした (RemoteHostClosedError)"_s;
}

void ProblemTest::connectionFailureNamesServiceHostAndError()
{
    QFETCH(NetworkError, error);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    const Problem p = problemFrom(std::make_exception_ptr(error));
    QCOMPARE(p.message, message);
    QCOMPARE(p.detail, std::optional(detail));
    QCOMPARE(p.action, std::nullopt);
    // Qt's own English text never reaches the user.
    QVERIFY(!p.message.contains(error.text()));
    // The comparison of the detail above returns from the test when there is none, so it can be
    // dereferenced here. The search is case-sensitive and counts blanks: "Connection refused" is
    // not found in ConnectionRefusedError, nor "closed" in RemoteHostClosedError.
    QVERIFY(!p.detail->contains(error.text()));
}

TESSALY_TEST_MAIN(ProblemTest)
#include "ProblemTest.moc"
