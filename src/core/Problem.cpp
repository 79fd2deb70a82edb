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

// "www.googleapis.com", "127.0.0.1:47802"; empty when the address has none.
QString hostOf(const QUrl& url)
{
    if (url.host().isEmpty())
        return {};
    return url.host() + (url.port() >= 0 ? u":"_s + QString::number(url.port()) : QString());
}

// The service and its host, and then `particle`: "Google カレンダー
// （www.googleapis.com）への", "GitHub への", "127.0.0.1:47802 への".
QString serviceAt(const NetworkError& error, const QString& particle)
{
    const QString host = hostOf(error.url());
    const QString service = error.service();
    if (service.isEmpty())
        return host.isEmpty() ? QString() : host + u" "_s + particle;
    return about(service + (host.isEmpty() ? QString() : u"（"_s + host + u"）"_s), particle);
}

// "Google カレンダーのサーバ（www.googleapis.com）", "サーバ（127.0.0.1:47802）".
QString serverOf(const NetworkError& error)
{
    const QString host = hostOf(error.url());
    return about(error.service(), u"の"_s) + u"サーバ"_s + (host.isEmpty() ? QString() : u"（"_s + host + u"）"_s);
}

} // namespace

QString networkDescription(const NetworkError& error)
{
    switch (error.kind()) {
    case NetworkError::Kind::TimedOut:
        return serviceAt(error, u"への"_s) + u"要求がタイムアウトになりました"_s;
    case NetworkError::Kind::TooLarge:
        return serviceAt(error, u"から"_s) + u"返ってきたデータが大きすぎるため、読み込みをやめました"_s;
    case NetworkError::Kind::Transport:
        break;
    }
    // The request went out, and no answer came back over the connection.
    if (error.outcomeUnknown())
        return serverOf(error) + u"から答えが届く前に接続が切れました"_s;
    switch (error.code()) {
    case QNetworkReply::HostNotFoundError:
        return serverOf(error) + u"が見つかりませんでした"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return serverOf(error) + u"と安全に接続できませんでした"_s;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return serverOf(error) + u"が要求を別のサーバへ転送しようとしたため、中止しました"_s;
    default:
        return serverOf(error) + u"に接続できませんでした"_s;
    }
}

namespace {

QString networkMessage(const NetworkError& error)
{
    const QString what = networkDescription(error) + u"。"_s;
    // What the request was to make may be there all the same: the user is
    // told so, not asked to simply try again.
    if (error.outcomeUnknown())
        return what + error.unknownOutcome();
    switch (error.kind()) {
    case NetworkError::Kind::TimedOut:
        return what + u"ネットワークの接続を確かめてから、もう一度試してください。"_s;
    case NetworkError::Kind::TooLarge:
        return what;
    case NetworkError::Kind::Transport:
        break;
    }
    switch (error.code()) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return what;
    default:
        return what + u"インターネットにつながっているか確かめてください。"_s;
    }
}

// What the user copies to say which connection failed and how: the
// service, the host (never the path or query) and the error, in Japanese
// with Qt's name for it.
QString networkDetail(const NetworkError& error)
{
    QStringList lines;
    if (!error.service().isEmpty())
        lines << u"サービス："_s + error.service();
    const QString host = hostOf(error.url());
    if (!host.isEmpty())
        lines << u"ホスト："_s + host;
    const char* code = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error.code());
    lines << u"エラー："_s + networkDescription(error) + (code ? u" ("_s + QLatin1StringView(code) + u")"_s : QString());
    return lines.join(u'\n');
}

// What the user copies of a failure with an answer: the service, the host
// and what was wrong with it; none when nothing is known.
std::optional<QString> originDetail(const AnswerOrigin& origin, const QString& what)
{
    QStringList lines;
    if (!origin.service.isEmpty())
        lines << u"サービス："_s + origin.service;
    if (!origin.host().isEmpty())
        lines << u"ホスト："_s + origin.host();
    if (!what.isEmpty())
        lines << u"エラー："_s + what;
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

// An answer of more than its reader takes: paging without end, or a
// document of too many items.
Problem tooMany(const AnswerOrigin& origin)
{
    return Problem{origin.before(u"から"_s, u"サーバ"_s) + u"届くデータの件数が多すぎるため、読み込みをやめました。"_s,
                   originDetail(origin, {}), std::nullopt};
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
    } catch (const PageLimit::Exceeded& e) {
        return tooMany(e.origin());
    } catch (const JsonBudgetExceeded& e) {
        return tooMany(e.origin());
    } catch (const JsonError& e) {
        if (e.origin().isEmpty())
            return Problem{u"データが正しい形式ではないため、読み込めませんでした。"_s, std::nullopt, std::nullopt};
        return Problem{e.origin().before(u"から"_s)
                           + u"届いたデータが正しい形式ではないため、読み込めませんでした。"_s,
                       originDetail(e.origin(), QString::fromUtf8(e.what())), std::nullopt};
    } catch (...) {
    }
    return Problem{u"操作を完了できませんでした。"_s, std::nullopt, std::nullopt};
}

} // namespace tessaly
