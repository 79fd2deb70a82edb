#include "core/ServiceError.h"

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A name as it stands before Japanese text: a Latin name ("GitHub") is set
// apart by a space, a Japanese one ("Google カレンダー") runs on.
QString beforeJapanese(const QString& name)
{
    const QChar last = name.isEmpty() ? QChar() : name.back();
    return last.unicode() < 0x80 && last.isLetterOrNumber() ? name + u' ' : name;
}

} // namespace

QString ServiceError::signInDeniedMessage(const QString& service, const QString& value)
{
    return beforeJapanese(service) + u"でのログインが取り消されました（"_s + value + u"）。"_s;
}

QString ServiceError::failedReplyMessage(const AnswerOrigin& origin, int status)
{
    return origin.before(u"から"_s) + u"失敗が返りました（"_s + QString::number(status)
        + u"）。「詳細をコピー」を押して、中身を送ってください。"_s;
}

QString ServiceError::notConfiguredMessage(const QString& service, const QString& what, const QString& guide)
{
    return beforeJapanese(service) + u"の設定（"_s + what + u"）がまだです。"_s + beforeJapanese(guide)
        + u"の手順で作ってください。"_s;
}

QString ServiceError::badRedirectMessage()
{
    return u"ブラウザからの戻りが正しくありませんでした。もう一度接続してください。"_s;
}

QString ServiceError::notSignedInMessage(const QString& what)
{
    return beforeJapanese(what) + u"への接続が切れています。もう一度接続してください。"_s;
}

QString ServiceError::tokenNotStoredMessage(const QString& service)
{
    return beforeJapanese(service)
        + u"のログインの鍵を保存できませんでした。キーリング（パスワードの保管場所）が使えるか確かめてから、"
          u"もう一度接続してください。"_s;
}

} // namespace tessaly
