/*
 * Builds the Japanese sentences for failed update requests, each opening with the service and host
 * that where() puts together from the address. The functions hold no state; the caller picks the
 * one that fits the stage at which the request failed.
 */
#include "update/UpdateNetworkText.h"

#include "core/AnswerOrigin.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace tessaly::UpdateNetworkText {

namespace {
// "更新の配信元（updates.morvik.app）", "更新の配信元（127.0.0.1:48461）".
QString where(const QUrl& url)
{
    const QString host = AnswerOrigin{service(), url}.host();
    return service() + u"（"_s + (host.isEmpty() ? u"不明なホスト"_s : host) + u"）"_s;
}
} // namespace

QString service()
{
    return u"更新の配信元"_s;
}

QString detail(QNetworkReply::NetworkError code, const QUrl& url)
{
    switch (code) {
    case QNetworkReply::TimeoutError:
    // Qt reports its transfer timeout as a cancelled operation, so both codes read as a timeout;
    // so does a request aborted by the caller.
    case QNetworkReply::OperationCanceledError:
        return where(url) + u"から時間内に答えがありませんでした"_s;
    case QNetworkReply::RemoteHostClosedError:
        return where(url) + u"からの答えが途中で切れました"_s;
    case QNetworkReply::TooManyRedirectsError:
        return where(url) + u"が転送を繰り返したため、たどるのをやめました"_s;
    case QNetworkReply::InsecureRedirectError:
        return where(url) + u"が暗号化されていない場所へ転送しようとしたため、たどりませんでした"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return where(url) + u"との安全な接続を確かめられませんでした"_s;
    case QNetworkReply::HostNotFoundError:
        return where(url) + u"が見つかりません。ネットにつながっているか確かめてください"_s;
    // Qt also has error codes for HTTP answers such as 404. They would end up here as a failed
    // connection, so a caller that has a status should use status() instead.
    default:
        return where(url) + u"につながりませんでした。ネットにつながっているか確かめてください"_s;
    }
}

QString deadline(const QUrl& url)
{
    return where(url) + u"から時間内に取ってこられませんでした"_s;
}

QString tooLarge(const QUrl& url)
{
    return where(url) + u"の答えが大きすぎます"_s;
}

QString announcedSize(qint64 announced, qint64 signedSize, const QUrl& url)
{
    // A fixed locale groups digits the same way on every system: 1234567 reads 1,234,567.
    const QLocale numbers(QLocale::Japanese, QLocale::Japan);
    return where(url) + u"が送ると告げた大きさ（"_s + numbers.toString(announced) + u" バイト）が、知らせの大きさ（"_s
         + numbers.toString(signedSize) + u" バイト）と違います"_s;
}

QString status(int status, const QUrl& url)
{
    return where(url) + u"が HTTP "_s + QString::number(status) + u" を返しました"_s;
}

QString notARecord(const QUrl& url)
{
    return where(url) + u"の答え（HTTP 200）が、新しい版の知らせとして読めませんでした"_s;
}

QString unreadable(const QUrl& url)
{
    return where(url) + u"の答えを読めませんでした"_s;
}

} // namespace tessaly::UpdateNetworkText
