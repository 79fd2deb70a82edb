/*
 * Acts as the browser by registering itself as the UrlOpener instance, recording each URL handed
 * to it and fetching pages over HTTP in coroutines. approve() and returnToApp() both start from
 * the last opened URL, so a test waits with waitForOpened() before calling either.
 */
#include "fakes/FakeBrowser.h"

#include "google/LoopbackReceiver.h"
#include "support/Await.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly::test {

FakeBrowser::FakeBrowser(QObject* parent)
    : QObject(parent)
{
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    UrlOpener::setInstance(this);
}

FakeBrowser::~FakeBrowser()
{
    UrlOpener::setInstance(nullptr);
}

bool FakeBrowser::openUrl(const QUrl& url, Failed)
{
    m_opened.append(url);
    return available;
}

bool FakeBrowser::waitForOpened(int count)
{
    return waitUntil([&] { return m_opened.size() >= count; });
}

// Takes `url` by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<FakeBrowser::Visit> FakeBrowser::visit(QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    co_await reply.get();
    Visit visit;
    visit.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    visit.body = reply->readAll();
    visit.url = reply->url();
    co_return visit;
}

QCoro::Task<FakeBrowser::Visit> FakeBrowser::approve()
{
    return visit(lastOpened());
}

QCoro::Task<FakeBrowser::Visit> FakeBrowser::returnToApp(Pairs items)
{
    const auto redirectUri = LoopbackReceiver::queryValue(lastOpened(), u"redirect_uri"_s);
    QUrl url(redirectUri.value_or(QString()));
    QByteArray query;
    // Names and values are encoded one by one, so a "&" or "=" inside them does not split the
    // query. The items a = "1 2" and b = null give "a=1%202&b".
    for (const auto& [name, value] : items) {
        query += (query.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(name);
        if (!value.isNull())
            query += '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return visit(url);
}

} // namespace tessaly::test

