/*
 * Feeds canned HTTP statuses and response bodies to GoogleAPIFailure and checks the Japanese
 * message, raw text, reason set and link that come out. A data function fills a QTest table, and
 * the slot of the same name fetches the rows by column name, so names and types in addColumn and
 * QFETCH have to agree. The expected sentences are written out in full here instead of being read
 * from the class, so a changed wording makes rows fail. Sign-in errors, built by the GoogleError
 * factories without an API response, have their own table at the end.
 */
#include "google/GoogleError.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {
const QString disabled = u"Google Cloud のプロジェクトで、Google Calendar API が有効になっていません。有効にして数分待ってから、読み直してください。"_s;
const QString scope = u"カレンダーを読む許可が足りません。接続を切り、もう一度接続してください（許可の画面では、すべてにチェックを入れてください）。"_s;
const QString rate = u"Google への問い合わせが多すぎました。少し待ってから読み直してください。"_s;
const QString server = u"Google 側で一時的な失敗がありました。少し待ってから読み直してください。"_s;
const QString notFound = u"カレンダーが見つかりませんでした。Google カレンダーで、そのカレンダーが残っているか確かめてください。"_s;
// Expected text when neither reason nor status has a sentence of its own. The number lands between
// full-width brackets, so otherError(400) contains （400）.
QString otherError(int status)
{
    return u"Google から失敗が返りました（"_s + QString::number(status) + u"）。「詳細をコピー」を押して、中身を送ってください。"_s;
}
} // namespace

class GoogleErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messagePrecedence_data();
    void messagePrecedence();
    void activationLink_data();
    void activationLink();
    void decodingKeepsRawText();
    void caseMessages_data();
    void caseMessages();
};

// The rows pin down an order: a recognised reason in the body decides first, then the status, then
// the general text. So 429 alone gives the rate message, but 429 naming SERVICE_DISABLED gives the
// disabled one.
void GoogleErrorTest::messagePrecedence_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    QTest::newRow("403 service disabled in details")
        << 403
        << R"({"error":{"code":403,"status":"PERMISSION_DENIED","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"SERVICE_DISABLED","metadata":{"activationUrl":"https://console.developers.google.com/apis/api/calendar-json.googleapis.com/overview?project=1"}}]}})"_ba
        << disabled;
    QTest::newRow("403 accessNotConfigured in errors")
        << 403 << R"({"error":{"errors":[{"domain":"usageLimits","reason":"accessNotConfigured"}]}})"_ba << disabled;
    QTest::newRow("403 insufficientPermissions")
        << 403 << R"({"error":{"code":403,"errors":[{"domain":"global","reason":"insufficientPermissions"}]}})"_ba << scope;
    QTest::newRow("403 scope insufficient in details")
        << 403 << R"({"error":{"details":[{"reason":"ACCESS_TOKEN_SCOPE_INSUFFICIENT"}]}})"_ba << scope;
    QTest::newRow("429 empty body") << 429 << QByteArray() << rate;
    QTest::newRow("403 rateLimitExceeded beats status") << 403
        << R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})"_ba << rate;
    // Without a recognised reason a 403 ends in the general text, so quotaExceeded itself has to
    // lead to the rate message.
    QTest::newRow("403 calendar usage limits (quotaExceeded)") << 403
        << R"({"error":{"code":403,"message":"Calendar usage limits exceeded.","errors":[{"domain":"usageLimits","reason":"quotaExceeded","message":"Calendar usage limits exceeded."}]}})"_ba
        << rate;
    QTest::newRow("403 userRateLimitExceeded") << 403
        << R"({"error":{"errors":[{"reason":"userRateLimitExceeded"}]}})"_ba << rate;
    QTest::newRow("429 naming SERVICE_DISABLED") << 429
        << R"({"error":{"details":[{"reason":"SERVICE_DISABLED"}]}})"_ba << disabled;
    QTest::newRow("503 empty body") << 503 << QByteArray() << server;
    QTest::newRow("500 with scope reason") << 500
        << R"({"error":{"errors":[{"reason":"insufficientPermissions"}]}})"_ba << scope;
    QTest::newRow("404 not JSON") << 404 << "<html>Not Found</html>"_ba << notFound;
    // The status word is collected as a reason but has no sentence of its own, and neither has
    // 400, so the general text is expected.
    QTest::newRow("400 status word only") << 400 << R"({"error":{"status":"INVALID_ARGUMENT"}})"_ba << otherError(400);
    QTest::newRow("401 unauthenticated") << 401
        << R"({"error":{"code":401,"errors":[{"reason":"authError"}],"status":"UNAUTHENTICATED"}})"_ba << otherError(401);
    // The stray 5 costs the whole errors list, including the valid reason before it, which leaves
    // the plain 403 text. In the next row the entries are all objects, so a reason of the wrong
    // type loses just its own entry.
    QTest::newRow("errors with a non-object entry ignored") << 403
        << R"({"error":{"errors":[{"reason":"insufficientPermissions"},5]}})"_ba << otherError(403);
    QTest::newRow("reason of another type skipped") << 403
        << R"({"error":{"errors":[{"reason":7},{"reason":"rateLimitExceeded"}]}})"_ba << rate;
    // The string equals a known reason, yet it must not be taken for one: reasons are read from
    // inside an error object.
    QTest::newRow("error not an object") << 403 << R"({"error":"insufficientPermissions"})"_ba << otherError(403);
    QTest::newRow("top level array") << 409 << R"([{"error":{}}])"_ba << otherError(409);
}

void GoogleErrorTest::messagePrecedence()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const GoogleAPIFailure failure(status, body);
    QCOMPARE(failure.message(), message);
    const GoogleError error = GoogleError::api(failure);
    QCOMPARE(error.kind(), GoogleError::Kind::Api);
    QCOMPARE(error.message(), message);
    // what() carries the message as UTF-8 bytes, so it has to be decoded as such before the
    // Japanese text can match.
    QCOMPARE(QString::fromUtf8(error.what()), message);
}

// An empty title marks a row that expects no action. The title follows the reason:
// SERVICE_DISABLED gets the longer label, a link without that reason the plain one.
void GoogleErrorTest::activationLink_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QUrl>("url");

    QTest::newRow("service disabled")
        << R"({"error":{"status":"PERMISSION_DENIED","details":[{"reason":"SERVICE_DISABLED","metadata":{"activationUrl":"https://console.example/enable?project=1"}}]}})"_ba
        << u"有効にする画面を開く"_s << QUrl(u"https://console.example/enable?project=1"_s);
    QTest::newRow("first of two links")
        << R"({"error":{"details":[{"metadata":{"activationUrl":"https://a.example/1"}},{"metadata":{"activationUrl":"https://b.example/2"}}]}})"_ba
        << u"開く"_s << QUrl(u"https://a.example/1"_s);
    QTest::newRow("link of another type and metadata of another type skipped")
        << R"({"error":{"details":[{"metadata":{"activationUrl":5}},{"metadata":"x"},{"metadata":{"activationUrl":"https://c.example/3"}}]}})"_ba
        << u"開く"_s << QUrl(u"https://c.example/3"_s);
    QTest::newRow("insufficient permissions has no link")
        << R"({"error":{"errors":[{"reason":"insufficientPermissions"}]}})"_ba << QString() << QUrl();
    // The javascript scheme is refused, so no action results. The j delimiter is needed because
    // the body contains a closing bracket followed by a quote, which would end a plain raw string
    // early.
    QTest::newRow("a link we would not open is none")
        << R"j({"error":{"details":[{"metadata":{"activationUrl":"javascript:alert(1)"}}]}})j"_ba << QString() << QUrl();
}

void GoogleErrorTest::activationLink()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    QFETCH(QUrl, url);
    const auto action = GoogleError::api(GoogleAPIFailure(403, body)).action();
    // Rows without a link must stop here, since the checks below read through action, which is
    // empty for them.
    if (title.isEmpty()) {
        QVERIFY(!action);
        return;
    }
    QVERIFY(action);
    QCOMPARE(action->title, title);
    QCOMPARE(action->url, url);
}

void GoogleErrorTest::decodingKeepsRawText()
{
    const QByteArray body = R"({"error":{"status":"INVALID_ARGUMENT","errors":[{"reason":"invalid"}]}})";
    const GoogleAPIFailure failure(400, body);
    QCOMPARE(failure.raw, QString::fromUtf8(body));
    // The status word and the entries of errors end up in one set, so their order in the body does
    // not matter.
    QCOMPARE(failure.reasons, (QSet<QString>{u"INVALID_ARGUMENT"_s, u"invalid"_s}));
    QVERIFY(!failure.actionURL);

    QCOMPARE(GoogleAPIFailure(404, "not json").raw, u"not json"_s);
    // These two bytes are not valid UTF-8. The raw text is then expected to be empty, not filled
    // with replacement characters.
    QCOMPARE(GoogleAPIFailure(500, QByteArray("\xff\xfe", 2)).raw, QString());
}

// The row column is an index into the errors array of caseMessages, so both lists must keep the
// same order, and an index above 4 would read past the array.
void GoogleErrorTest::caseMessages_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("denied") << 0 << u"Google でのログインが取り消されました（access_denied）。"_s;
    // Just the status shows up in the text; the invalid_grant body passed to http() does not.
    QTest::newRow("http") << 1 << u"Google へのログインで失敗しました（400）。もう一度接続してください。"_s;
    QTest::newRow("badRedirect") << 2 << u"ブラウザからの戻りが正しくありませんでした。もう一度接続してください。"_s;
    QTest::newRow("noRefreshToken") << 3 << u"Google からログインの鍵を受け取れませんでした。もう一度接続してください。"_s;
    QTest::newRow("notSignedIn") << 4 << u"Google カレンダーへの接続が切れています。もう一度接続してください。"_s;
}

void GoogleErrorTest::caseMessages()
{
    QFETCH(int, row);
    QFETCH(QString, message);
    const GoogleError errors[] = {
        GoogleError::denied(u"access_denied"_s),
        GoogleError::http(400, uR"({"error":"invalid_grant","error_description":"Bad"})"_s),
        GoogleError::badRedirect(),
        GoogleError::noRefreshToken(),
        GoogleError::notSignedIn(),
    };
    QCOMPARE(errors[row].message(), message);
    QVERIFY(!errors[row].action());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
TESSALY_TEST_MAIN(GoogleErrorTest)
#include "GoogleErrorTest.moc"
