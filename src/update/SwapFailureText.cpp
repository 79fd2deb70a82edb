/*
 * Turns the record of a swap that left the new version out into a Japanese message for the user.
 * message() names the release and picks the reason by the failed step. For the lock step,
 * lockReason() prefers what was found at the path and falls back to the system's error.
 */
#include "update/SwapFailureText.h"

#include "update/ReleaseText.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace tessaly::SwapFailureText {

namespace {
// What the system said, for the errors a swap meets; the number for others.
QString because(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return u"書き込む権限がありません"_s;
    case EROFS:
        return u"読み取り専用の場所です"_s;
    case ENOSPC:
    case EDQUOT:
        return u"空きが足りません"_s;
    case EBUSY:
        return u"ほかのプログラムが使っています"_s;
    case EXDEV:
        return u"別のファイルシステムにあります"_s;
    default:
        return u"エラー番号 "_s + QString::number(error);
    }
}

QString whatStandsThere(const SwapFailure& failure)
{
    // A link or a folder explains the failure by itself, so the owner is mentioned only for the
    // other findings. An empty result makes lockReason() give the error instead.
    switch (failure.found) {
    case SwapFailure::Found::Link:
        return u"がリンクになっていて"_s;
    case SwapFailure::Found::Folder:
        return u"がフォルダになっていて"_s;
    case SwapFailure::Found::File:
    case SwapFailure::Found::Unknown:
        break;
    }
    if (failure.owner)
        return u"がほかのユーザー（uid "_s + QString::number(*failure.owner) + u"）のもので"_s;
    return {};
}
} // namespace

QString lockReason(const SwapFailure& failure)
{
    const QString head = u"入れ替え用の鍵ファイル "_s + failure.path;
    const QString there = whatStandsThere(failure);
    if (!there.isEmpty())
        return head + u' ' + there + u"、開けませんでした"_s;
    return head + u" を開けませんでした（"_s + because(failure.error) + u"）"_s;
}

QString message(const SwapFailure& failure)
{
    // Version 1.2 with build 42 reads "新しい版 1.2（42）を入れられませんでした。"; whichever is missing is left
    // out.
    QString version;
    if (!failure.version.isEmpty())
        version = u" "_s + ReleaseText::line(failure.version);
    if (failure.build)
        version += u"（"_s + QString::number(*failure.build) + u"）"_s;
    QString reason;
    switch (failure.step) {
    case SwapFailure::Step::Lock:
        reason = lockReason(failure);
        break;
    case SwapFailure::Step::Exchange:
        reason = failure.path + u" に書き込めないため、入れ替えられませんでした（"_s + because(failure.error) + u"）"_s;
        break;
    case SwapFailure::Step::Shape:
        reason = failure.path + u" が入れたときの形ではなくなっていたため、入れ替えませんでした"_s;
        break;
    }
    // The reasons carry no full stop of their own, because the closing text begins with it.
    return u"新しい版"_s + version + u"を入れられませんでした。"_s + reason
         + u"。アプリはいまの版のまま使えます。直したあと「アップデートを確認…」から、もう一度入れられます"_s;
}

} // namespace tessaly::SwapFailureText
