#pragma once

#include "fakes/FakeHttpServer.h"
#include "platform/UrlOpener.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

namespace tessaly::test {

// The user's browser in tests. While it exists it is the process-wide
// UrlOpener: it records every URL the application asks to open, and on
// request visits them over real HTTP as a browser would.
//
//   FakeBrowser browser;
//   auto signIn = auth.signIn();
//   QVERIFY(browser.waitForOpened());
//   test::await(browser.approve());      // consent page -> 302 -> loopback
//   test::await(std::move(signIn));
class FakeBrowser : public QObject, public UrlOpener {
    Q_OBJECT
public:
    struct Visit {
        int status = 0;      // 0 when there was no HTTP answer
        QByteArray body;
        QUrl url;            // where the visit ended, after redirects
    };

    explicit FakeBrowser(QObject* parent = nullptr);
    ~FakeBrowser() override;

    // False: the desktop has no browser to hand URLs to; they are still
    // recorded, and opening reports failure.
    bool available = true;

    const QList<QUrl>& opened() const { return m_opened; }
    QUrl lastOpened() const { return m_opened.value(m_opened.size() - 1); }
    // Spins the event loop until `count` URLs have been opened.
    bool waitForOpened(int count = 1);

    // Visits `url` and follows redirects (the consent page of the fake
    // Google answers with one back to the application).
    QCoro::Task<Visit> visit(QUrl url);
    // Visits the last opened URL: the consent page approves (or denies, as
    // the fake is set) and sends the browser back to the redirect URI.
    QCoro::Task<Visit> approve();
    // Goes straight to the redirect URI named in the last opened
    // authorization URL, with these query items (as the user would by
    // pasting a URL, or a page that sends other items than Google's). An
    // item with a null value is sent without "=".
    QCoro::Task<Visit> returnToApp(Pairs items);

protected:
    bool openUrl(const QUrl& url, Failed failed) override;

private:
    QNetworkAccessManager m_network;
    QList<QUrl> m_opened;
};

} // namespace tessaly::test
