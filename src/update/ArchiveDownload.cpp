#include "update/ArchiveDownload.h"

#include "core/Http.h"
#include "core/IdleWatch.h"
#include "update/UpdateNetworkText.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tessaly::ArchiveDownload {

namespace {
// A download that stalls this long fails, also after a redirect.
constexpr std::chrono::seconds idleTimeout(60);

QString failedMessage(const QString& detail)
{
    return u"新しい版を取ってこられませんでした（"_s + detail + u"）"_s;
}
} // namespace

QString tamperedMessage()
{
    return u"取ってきたファイルが、知らせの中身と違います（途中で壊れたか、すり替えられています）。入れ替えません"_s;
}

QString newArchivePath()
{
    return QDir::temp().filePath(u"morvik-update-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                 + u".zip"_s);
}

QCoro::Task<Result> fetch(QUrl url, QString path, qint64 signedSize, std::function<void(double)> progress,
                          CancelFlag cancel, CancelFlag deadline)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        co_return Result{false, failedMessage(path + u" に書き込めませんでした"_s)};

    QNetworkRequest request(url);
    allowForeignRedirects(request, maxRedirects);
    std::unique_ptr<QNetworkReply> reply(network().get(request));
    QNetworkReply* const raw = reply.get();
    // Its abort reads as OperationCanceledError: "no answer in time".
    const IdleWatch idle(raw, idleTimeout);

    struct Flow {
        qint64 written = 0;
        bool tooLong = false;
        bool writeFailed = false;
        // The length the answer announced, when it was less than the
        // signed size.
        std::optional<qint64> shortLength;
    };
    auto flow = std::make_shared<Flow>();
    // An answer that announces less than the signed size cannot hold the
    // archive: it ends as its head arrives, not after trickling on to the
    // deadline. (One that announces more stops once the signed size has
    // come, below. Qt gives no length for an answer it unpacks, whose
    // announced one is that of its compressed form.)
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, flow, signedSize] {
        if (flow->shortLength || raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        if (length.toLongLong() < signedSize) {
            flow->shortLength = length.toLongLong();
            raw->abort();
        }
    });
    const auto drain = [raw, file, flow, signedSize] {
        while (raw->bytesAvailable() > 0 && !flow->tooLong && !flow->writeFailed && !flow->shortLength) {
            const QByteArray piece = raw->read(64 * 1024);
            if (flow->written + piece.size() > signedSize) {
                flow->tooLong = true;
                raw->abort();
                return;
            }
            if (file->write(piece) != piece.size()) {
                flow->writeFailed = true;
                raw->abort();
                return;
            }
            flow->written += piece.size();
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [progress, signedSize](qint64 received, qint64 total) {
                         const qint64 whole = total > 0 ? total : signedSize;
                         if (progress && whole > 0)
                             progress(std::clamp(double(received) / double(whole), 0.0, 1.0));
                     });
    const int abortId = cancel.onCancel([raw] { raw->abort(); });
    bool tooSlow = false;
    const int deadlineId = deadline.onCancel([raw, &tooSlow] {
        if (!raw->isFinished()) {
            tooSlow = true;
            raw->abort();
        }
    });
    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    cancel.forget(abortId);
    deadline.forget(deadlineId);
    drain();
    const bool flushed = file->flush();
    file->close();

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Failures of the exchange itself, as opposed to an answer's 4xx or 5xx
    // status: no connection, a cut answer, a refused redirect.
    const QNetworkReply::NetworkError code = raw->error();
    Result result{true, {}};
    if (cancel.isCancelled())
        result = {false, {}};
    else if (flow->shortLength)
        result = {false, failedMessage(UpdateNetworkText::announcedSize(*flow->shortLength, signedSize, raw->url()))};
    else if (flow->tooLong)
        result = {false, tamperedMessage()};
    else if (tooSlow)
        result = {false, failedMessage(UpdateNetworkText::deadline(raw->url()))};
    else if (flow->writeFailed || !flushed)
        result = {false, failedMessage(path + u" に書き込めませんでした"_s)};
    else if (status == 0 || (code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied)
             || code == QNetworkReply::ProtocolFailure)
        result = {false, failedMessage(UpdateNetworkText::detail(code, raw->url()))};
    else if (status != 200)
        result = {false, failedMessage(UpdateNetworkText::status(status, raw->url()))};
    if (!result.ok)
        QFile::remove(path);
    cancel.check();
    co_return result;
}

} // namespace tessaly::ArchiveDownload
