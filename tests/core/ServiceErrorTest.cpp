// The wordings the services' errors share, as each service says them: the
// same sentence with the service's own name, never another's.

#include "core/ServiceError.h"
#include "github/GitHubError.h"
#include "google/GoogleAPIFailure.h"
#include "google/GoogleError.h"
#include "meetings/ZoomError.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

// Holds the full sentences as literals, so a change to a shared wording shows up here for each
// service listed.
class ServiceErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharedWordingsNameTheirService_data();
    void sharedWordingsNameTheirService();
};

void ServiceErrorTest::sharedWordingsNameTheirService_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    // Takes the base class, so that errors of all three services fit one table. The texts are read
    // while the temporary error still exists, and the row stores strings instead of the error.
    const auto row = [](const char* name, const ServiceError& error, const QString& expected) {
        QTest::newRow(name) << error.message() << QString::fromUtf8(error.what()) << expected;
    };
    row("Google denied", GoogleError::denied(u"access_denied"_s),
        u"Google でのログインが取り消されました（access_denied）。"_s);
    row("Zoom denied", ZoomError::denied(u"access_denied"_s), u"Zoom でのログインが取り消されました（access_denied）。"_s);
    // The status goes into the sentence, but the reply's body, "bad gateway", does not; the user
    // is asked to copy the details instead.
    row("GitHub http", GitHubError::http(502, u"bad gateway"_s),
        u"GitHub から失敗が返りました（502）。「詳細をコピー」を押して、中身を送ってください。"_s);
    row("Zoom http", ZoomError::http(503, u"busy"_s),
        u"Zoom から失敗が返りました（503）。「詳細をコピー」を押して、中身を送ってください。"_s);
    // The empty JSON object gives no reason for the failure, so the general sentence with the
    // status is expected.
    row("Google api", GoogleError::api(GoogleAPIFailure(400, "{}")),
        u"Google から失敗が返りました（400）。「詳細をコピー」を押して、中身を送ってください。"_s);
    // Besides the name, these two differ in the setting they ask for and in the guide they point
    // to.
    row("GitHub not configured", GitHubError::notConfigured(),
        u"GitHub の設定（OAuth アプリのクライアント ID）がまだです。docs/github-setup.md の手順で作ってください。"_s);
    row("Zoom not configured", ZoomError::notConfigured(),
        u"Zoom の設定（Public Client ID）がまだです。docs/zoom-setup.md の手順で作ってください。"_s);
    // This sentence names no service, so Google and Zoom expect identical text.
    row("Google bad redirect", GoogleError::badRedirect(),
        u"ブラウザからの戻りが正しくありませんでした。もう一度接続してください。"_s);
    row("Zoom bad redirect", ZoomError::badRedirect(),
        u"ブラウザからの戻りが正しくありませんでした。もう一度接続してください。"_s);
    row("GitHub not signed in", GitHubError::notSignedIn(),
        u"GitHub への接続が切れています。もう一度接続してください。"_s);
    // Here the name is that of the calendar, while the denied, api and token rows say just Google.
    row("Google not signed in", GoogleError::notSignedIn(),
        u"Google カレンダーへの接続が切れています。もう一度接続してください。"_s);
    row("Zoom not signed in", ZoomError::notSignedIn(), u"Zoom への接続が切れています。もう一度接続してください。"_s);
    row("Google token not stored", GoogleError::tokenNotStored(),
        u"Google のログインの鍵を保存できませんでした。キーリング（パスワードの保管場所）が使えるか確かめてから、もう一度接続してください。"_s);
    row("Zoom token not stored", ZoomError::tokenNotStored(),
        u"Zoom のログインの鍵を保存できませんでした。キーリング（パスワードの保管場所）が使えるか確かめてから、もう一度接続してください。"_s);
}

void ServiceErrorTest::sharedWordingsNameTheirService()
{
    QFETCH(QString, message);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    QCOMPARE(message, expected);
    // what() must carry the same sentence as message(), encoded as UTF-8, so code that catches a
    // plain std::exception reads the same words.
    QCOMPARE(what, expected);
}

TESSALY_TEST_MAIN(ServiceErrorTest)
#include "ServiceErrorTest.moc"
