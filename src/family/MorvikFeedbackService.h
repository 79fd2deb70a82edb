#pragma once

#include "core/Cancel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tessaly {

// What posting one feedback item came to: the identifier the service gave
// it, or the Japanese sentence that tells the user why it was not taken.
struct FeedbackPostResult {
    std::optional<QString> id;
    QString message;

    bool accepted() const { return id.has_value(); }
    bool operator==(const FeedbackPostResult&) const = default;
};

// The maker's feedback service (base URL: MORVIK_FEEDBACK_URL or its
// default): "POST /v1/feedback" takes one item and answers {"id": "…"};
// "GET /v1/feedback/status?device=…&ids=a,b" answers {"items": [{"id",
// "status", "issue_url"}, …]}. Nothing here touches the sent list.
namespace MorvikFeedbackService {
// Whole answers larger than these are not read.
constexpr qint64 maxPostReplyBytes = 64 * 1024;
constexpr qint64 maxStatusReplyBytes = 256 * 1024;
// A post gives up after this long, however the answer trickles in.
constexpr std::chrono::seconds postDeadline{20};
// So does a status request.
constexpr std::chrono::seconds statusDeadline{60};

QUrl postUrl(const QUrl& base);
// The status address for `ids` (newest first). Every id and the device are
// percent-encoded, so an id holding "," "&" "#" or "+" stays one id; ids of
// letters, digits and "-._~" stay as they are. Empty when `ids` is empty.
std::optional<QUrl> statusUrl(const QUrl& base, const QString& device, const QStringList& ids);

// Posts `item` (the seven members) to `url`, giving up after `deadline`.
// Never throws but Cancelled.
QCoro::Task<FeedbackPostResult> post(QUrl url, QJsonObject item, CancelFlag cancel = {},
                                     std::chrono::milliseconds deadline = postDeadline);
// Asks for statuses; empty when there is no usable answer.
QCoro::Task<std::optional<QList<QJsonObject>>> status(QUrl url, CancelFlag cancel = {});

// Judges an answer to a post from `server`: accepted only for status 200
// with a text "id"; otherwise the service's text "error", or the retry
// sentence naming the service and the server and what came back.
FeedbackPostResult judge(int status, const QByteArray& body, const QUrl& server);
// The "items" of a status answer: empty unless the body is an object whose
// "items" is an array of objects only.
std::optional<QList<QJsonObject>> statusItems(const QByteArray& body);

// The service as its failures name it.
QString serviceName();
// The messages for the user.
QString noDestinationMessage();
// "送れませんでした。しばらくしてから、もう一度送ってください（" + detail + "）"
QString retryMessage(const QString& detail);
QString offlineMessage(const QString& detail);
// A post that went out and got no answer: "届いたかどうか分かりません。…（" +
// detail + "）"
QString unknownOutcomeMessage(const QString& detail);
} // namespace MorvikFeedbackService

} // namespace tessaly
