#include "core/Problem.h"

#include "core/Http.h"
#include "core/Json.h"
#include "core/PageLimit.h"
#include "core/ServiceError.h"

#include <QMetaEnum>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// "GitHub の", "Google カレンダーの": the service and a particle, with a space
// after a name that ends in Latin letters; nothing for an unknown service.
QString about(const QString& service, const QString& particle)
{
    if (service.isEmpty())
        return {};
    const QChar last = service.back();
    return service + (last.unicode() < 0x80 && last.isLetterOrNumber() ? u" "_s : QString()) + particle;
}

QString networkMessage(const NetworkError& error)
{
    const QString service = error.service();
    switch (error.kind()) {
    case NetworkError::Kind::TimedOut:
        return about(service, u"への"_s)
               + u"要求がタイムアウトになりました。ネットワークの接続を確かめてから、もう一度試してください。"_s;
    case NetworkError::Kind::TooLarge:
        return about(service, u"から"_s) + u"返ってきたデータが大きすぎるため、読み込みをやめました。"_s;
    case NetworkError::Kind::Transport:
        break;
    }
    switch (error.code()) {
    case QNetworkReply::HostNotFoundError:
        return about(service, u"の"_s)
               + u"サーバが見つかりませんでした。インターネットにつながっているか確かめてください。"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return about(service, u"の"_s) + u"サーバと安全に接続できませんでした。"_s;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return about(service, u"の"_s) + u"サーバが要求を別のサーバへ転送しようとしたため、中止しました。"_s;
    default:
        return about(service, u"の"_s)
               + u"サーバに接続できませんでした。インターネットにつながっているか確かめてください。"_s;
    }
}

// What the user copies to say which connection failed and how: the
// service, the host (never the path or query) and the error.
QString networkDetail(const NetworkError& error)
{
    QStringList lines;
    if (!error.service().isEmpty())
        lines << u"サービス："_s + error.service();
    const QUrl url = error.url();
    if (!url.host().isEmpty())
        lines << u"ホスト："_s + url.host() + (url.port() >= 0 ? u":"_s + QString::number(url.port()) : QString());
    const char* code = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error.code());
    lines << u"エラー："_s + error.text() + (code ? u" ("_s + QLatin1StringView(code) + u")"_s : QString());
    return lines.join(u'\n');
}

} // namespace

Problem problemFrom(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ServiceError& e) {
        return Problem{e.message(), e.detail(), e.action()};
    } catch (const NetworkError& e) {
        return Problem{networkMessage(e), networkDetail(e), std::nullopt};
    } catch (const PageLimit::Exceeded&) {
        return Problem{u"サーバから届くデータの件数が多すぎるため、読み込みをやめました。"_s, std::nullopt, std::nullopt};
    } catch (const JsonError&) {
        return Problem{u"データが正しい形式ではないため、読み込めませんでした。"_s, std::nullopt, std::nullopt};
    } catch (...) {
    }
    return Problem{u"操作を完了できませんでした。"_s, std::nullopt, std::nullopt};
}

} // namespace tessaly
