#include "google/GoogleAPIFailure.h"

#include "core/JsonBudget.h"
#include "core/ServiceError.h"
#include "core/Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Failure bodies larger than this are not read as Google's envelope.
constexpr qsizetype MaxEnvelopeBytes = 64 * 1024;

// The objects of an array member; empty when the member is missing, is not
// an array, or holds anything but objects.
QList<QJsonObject> objectsOf(const QJsonObject& parent, QLatin1StringView key)
{
    const QJsonValue value = parent.value(key);
    if (!value.isArray())
        return {};
    QList<QJsonObject> out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return {};
        out.append(element.toObject());
    }
    return out;
}

std::optional<QUrl> activationLink(const QList<QJsonObject>& details)
{
    for (const QJsonObject& detail : details) {
        const QJsonValue metadata = detail.value("metadata"_L1);
        if (!metadata.isObject())
            continue;
        const QJsonValue link = metadata.toObject().value("activationUrl"_L1);
        if (!link.isString())
            continue;
        // Only the first link counts; one we would not open is no link.
        const QUrl url(link.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || (url.scheme() != "https"_L1 && url.scheme() != "http"_L1))
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

} // namespace

GoogleAPIFailure::GoogleAPIFailure(int status, const QByteArray& data, const QUrl& server)
    : status(status)
    , server(server)
{
    raw = strictUtf8(data).value_or(QString());

    // Google's error envelopes are a few hundred bytes: a large body (a
    // proxy's page, or worse) is not built as a document on the GUI thread;
    // its message falls through to the status rules.
    if (data.size() > MaxEnvelopeBytes)
        return;
    const QJsonDocument doc = json::document(data);
    if (!doc.isObject())
        return;
    const QJsonValue errorValue = doc.object().value("error"_L1);
    if (!errorValue.isObject())
        return;
    const QJsonObject error = errorValue.toObject();

    const QList<QJsonObject> errors = objectsOf(error, "errors"_L1);
    const QList<QJsonObject> details = objectsOf(error, "details"_L1);
    for (const QList<QJsonObject>* list : {&errors, &details}) {
        for (const QJsonObject& entry : *list) {
            const QJsonValue reason = entry.value("reason"_L1);
            if (reason.isString())
                reasons.insert(reason.toString());
        }
    }
    const QJsonValue statusWord = error.value("status"_L1);
    if (statusWord.isString())
        reasons.insert(statusWord.toString());
    actionURL = activationLink(details);
}

bool GoogleAPIFailure::serviceDisabled() const
{
    return reasons.contains(u"SERVICE_DISABLED"_s) || reasons.contains(u"accessNotConfigured"_s);
}

QString GoogleAPIFailure::message() const
{
    if (serviceDisabled())
        return u"Google Cloud のプロジェクトで、Google Calendar API が有効になっていません。有効にして数分待ってから、読み直してください。"_s;
    if (reasons.contains(u"ACCESS_TOKEN_SCOPE_INSUFFICIENT"_s) || reasons.contains(u"insufficientPermissions"_s))
        return u"カレンダーを読む許可が足りません。接続を切り、もう一度接続してください（許可の画面では、すべてにチェックを入れてください）。"_s;
    // quotaExceeded is Google's "Calendar usage limits exceeded": waiting is
    // the user's way out as well.
    // The status rules name the server that answered, which may be a proxy
    // on the way rather than Google.
    const AnswerOrigin google{u"Google"_s, server};
    if (status == 429 || reasons.contains(u"rateLimitExceeded"_s) || reasons.contains(u"userRateLimitExceeded"_s)
        || reasons.contains(u"quotaExceeded"_s))
        return google.before(u"への"_s) + u"問い合わせが多すぎました。少し待ってから読み直してください。"_s;
    if (status >= 500)
        return google.before(u"側で"_s) + u"一時的な失敗がありました。少し待ってから読み直してください。"_s;
    if (status == 404)
        return u"カレンダーが見つかりませんでした。Google カレンダーで、そのカレンダーが残っているか確かめてください。"_s;
    return ServiceError::failedReplyMessage(google, status);
}

} // namespace tessaly
