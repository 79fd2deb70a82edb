#include "core/Http.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

namespace tessaly {

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

NetworkError::NetworkError(Kind kind, QNetworkReply::NetworkError code, const QString& text, QUrl url,
                           QString service)
    : std::runtime_error(text.toStdString())
    , m_kind(kind)
    , m_code(code)
    , m_text(text)
    , m_url(std::move(url))
    , m_service(std::move(service))
{
}

QNetworkAccessManager& network()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        m->setAutoDeleteReplies(false);
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

QCoro::Task<HttpResponse> httpSend(QNetworkRequest request, QByteArray verb, QByteArray body,
                                   CancelFlag cancel, HttpOptions options)
{
    cancel.check();
    request.setTransferTimeout(static_cast<int>(options.timeout.count()));
    // A reply aborted before its request went out can emit finished() a
    // second time later on; the awaiter's connection must not outlive this
    // coroutine, or that second signal would resume a finished frame.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network().sendCustomRequest(request, verb, body), [](QNetworkReply* r) {
            r->disconnect();
            r->deleteLater();
        });
    QPointer<QNetworkReply> guard(reply.get());

    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [guard, &tooLarge, max = options.maxBody](qint64 received, qint64) {
                         if (received > max && guard) {
                             tooLarge = true;
                             guard->abort();
                         }
                     });
    const int cancelId = cancel.onCancel([guard] {
        if (guard)
            guard->abort();
    });

    if (!reply->isFinished())
        co_await reply.get();
    cancel.forget(cancelId);
    cancel.check();

    if (tooLarge)
        throw NetworkError(NetworkError::Kind::TooLarge, QNetworkReply::UnknownContentError,
                           QStringLiteral("response larger than %1 bytes").arg(options.maxBody), request.url(),
                           options.service);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto code = reply->error();
        const auto kind = code == QNetworkReply::TimeoutError || code == QNetworkReply::OperationCanceledError
            ? NetworkError::Kind::TimedOut
            : NetworkError::Kind::Transport;
        throw NetworkError(kind, code, reply->errorString(), request.url(), options.service);
    }

    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    response.url = reply->url();
    co_return response;
}

} // namespace tessaly
