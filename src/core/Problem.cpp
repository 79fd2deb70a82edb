#include "core/Problem.h"

#include "core/Http.h"
#include "core/Json.h"
#include "core/PageLimit.h"
#include "core/ServiceError.h"

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
QString networkMessage(const NetworkError& error)
{
    switch (error.kind()) {
    case NetworkError::Kind::TimedOut:
        return u"要求がタイムアウトになりました。ネットワークの接続を確かめてから、もう一度試してください。"_s;
    case NetworkError::Kind::TooLarge:
        return u"返ってきたデータが大きすぎるため、読み込みをやめました。"_s;
    case NetworkError::Kind::Transport:
        break;
    }
    switch (error.code()) {
    case QNetworkReply::HostNotFoundError:
        return u"サーバが見つかりませんでした。インターネットにつながっているか確かめてください。"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"サーバと安全に接続できませんでした。"_s;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return u"サーバが要求を別のサーバへ転送しようとしたため、中止しました。"_s;
    default:
        return u"サーバに接続できませんでした。インターネットにつながっているか確かめてください。"_s;
    }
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
        return Problem{networkMessage(e), std::nullopt, std::nullopt};
    } catch (const PageLimit::Exceeded&) {
        return Problem{u"サーバから届くデータの件数が多すぎるため、読み込みをやめました。"_s, std::nullopt, std::nullopt};
    } catch (const JsonError&) {
        return Problem{u"データが正しい形式ではないため、読み込めませんでした。"_s, std::nullopt, std::nullopt};
    } catch (...) {
    }
    return Problem{u"操作を完了できませんでした。"_s, std::nullopt, std::nullopt};
}

} // namespace tessaly
