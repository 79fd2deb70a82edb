/*
 * Builds the addresses and the body of the feedback service's requests, sends them under a hard
 * deadline and turns the answers into values a caller can show or store. post() and status() both
 * go through sendWithDeadline(); a post's answer then passes to judge(), a status answer to
 * statusItems(). Network failures end here as a sentence for the user or as an empty result. No
 * state is kept between calls.
 */
#include "family/MorvikFeedbackService.h"

#include "core/AnswerOrigin.h"
#include "core/Endpoints.h"
#include "core/Http.h"
#include "core/JsonBudget.h"
#include "core/LinkedCancel.h"
#include "core/Problem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tessaly::MorvikFeedbackService {

namespace {

// Runs one request with an overall deadline on top of the idle time-out:
// when the deadline passes, the request is aborted and NetworkError
// (TimedOut) thrown; a request that makes something may have been made by
// then. Cancelled only when `cancel` itself fires.
QCoro::Task<HttpResponse> sendWithDeadline(QNetworkRequest request, QByteArray verb, QByteArray body,
                                           CancelFlag cancel, HttpOptions options,
                                           std::chrono::milliseconds deadline)
{
    // The request watches this linked flag, not `cancel` itself, so that the timer can stop it
    // too; `cancel` still tells afterwards whether the caller asked for it.
    LinkedCancel linked({cancel});
    bool late = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The lambda refers to `late` and `linked`; the timer is declared after both, so it is
    // destroyed first and cannot fire once they are gone. `late` is set before cancel(), so the
    // handler below sees the reason even if cancelling resumes the coroutine at once.
    QObject::connect(&timer, &QTimer::timeout, [&late, &linked] {
        late = true;
        linked.cancel();
    });
    timer.start(deadline);
    try {
        HttpResponse response = co_await httpSend(request, verb, body, linked.flag(), options);
        co_return response;
    } catch (const Cancelled&) {
        // A caller's cancel wins even when the deadline has passed as well. Only a time-out on its
        // own falls through to the throw below.
        if (!late || cancel.isCancelled())
            throw;
    }
    // The text counts in milliseconds: a deadline of 20 seconds reads 20000. The unknownOutcome
    // text goes along; post() sets it, status() leaves it at its default.
    throw NetworkError(NetworkError::Kind::TimedOut, QNetworkReply::TimeoutError,
                       QString::number(deadline.count()) + u" ミリ秒以内に答えが揃いませんでした"_s, request.url(),
                       options.service, options.unknownOutcome);
}

// The feedback service's requests: named in their failures.
HttpOptions feedbackOptions(std::chrono::milliseconds timeout, qint64 maxBody)
{
    HttpOptions options;
    options.timeout = timeout;
    options.maxBody = maxBody;
    options.service = serviceName();
    return options;
}

} // namespace

QString serviceName()
{
    return u"要望・不具合の受付"_s;
}

QString noDestinationMessage()
{
    return u"送り先が決まっていません"_s;
}

QString retryMessage(const QString& detail)
{
    return u"送れませんでした。しばらくしてから、もう一度送ってください（"_s + detail + u"）"_s;
}

QString unknownOutcomeMessage(const QString& detail)
{
    return u"届いたかどうか分かりません。二度届いてもかまわなければ、もう一度送ってください（"_s + detail + u"）"_s;
}

QString offlineMessage(const QString& detail)
{
    return u"送れませんでした。ネットにつながっているか確かめてください（"_s + detail + u"）"_s;
}

QUrl postUrl(const QUrl& base)
{
    return endpoints::join(base, u"v1/feedback"_s);
}

std::optional<QUrl> statusUrl(const QUrl& base, const QString& device, const QStringList& ids)
{
    if (ids.isEmpty())
        return std::nullopt;
    QByteArray joined;
    // Each id is encoded before the raw comma is added, so the literal commas are separators only:
    // "a,b" and "c" give "a%2Cb,c".
    for (const QString& id : ids) {
        if (!joined.isEmpty())
            joined += ',';
        joined += QUrl::toPercentEncoding(id);
    }
    QUrl url = endpoints::join(base, u"v1/feedback/status"_s);
    // Both values are already percent-encoded, so strict parsing takes the query as it stands; a
    // refused query leaves the URL invalid, which the check below reports as no address.
    url.setQuery(QString::fromLatin1("device=" + QUrl::toPercentEncoding(device) + "&ids=" + joined),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

FeedbackPostResult judge(int status, const QByteArray& body, const QUrl& server)
{
    const QJsonDocument doc = json::document(body);
    const QJsonObject object = doc.object(); // empty unless the body is an object
    const QJsonValue id = object.value("id"_L1);
    if (status == 200 && id.isString())
        return {id.toString(), {}};
    // Read whatever the status was: a 200 that carries a text "error" but no text "id" is a
    // refusal too. The service's words then reach the user without the retry sentence around them.
    const QJsonValue error = object.value("error"_L1);
    if (error.isString())
        return {std::nullopt, error.toString()};
    // A failure that came back, or an answer of 200 that could not be read.
    const QString where = AnswerOrigin{serviceName(), server}.before(u"から"_s);
    return {std::nullopt, retryMessage(status == 200 ? where + u"の答えを読めませんでした"_s
                                                     : where + u"失敗が返りました（HTTP "_s
                                                           + QString::number(status) + u"）"_s)};
}

std::optional<QList<QJsonObject>> statusItems(const QByteArray& body)
{
    if (body.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = json::document(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue items = doc.object().value("items"_L1);
    if (!items.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    const QJsonArray array = items.toArray();
    for (const QJsonValue& element : array) {
        // One element of another type rejects the whole answer instead of being skipped. An empty
        // array is a usable answer and gives an empty list, not nullopt.
        if (!element.isObject())
            return std::nullopt;
        out.append(element.toObject());
    }
    return out;
}

QCoro::Task<FeedbackPostResult> post(QUrl url, QJsonObject item, CancelFlag cancel,
                                     std::chrono::milliseconds deadline)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    const QByteArray body = QJsonDocument(item).toJson(QJsonDocument::Compact);
    // One value serves as both the idle time-out and the overall deadline.
    HttpOptions options = feedbackOptions(deadline, maxPostReplyBytes);
    // Sent once: sent again, the item would arrive twice.
    options.unknownOutcome = u"要望・不具合が届いたかもしれません。"_s;
    try {
        const HttpResponse response = co_await sendWithDeadline(request, "POST"_ba, body, cancel, options, deadline);
        // judge() gets the response's own URL, not `url`, so the retry sentence names the server
        // the response reports.
        co_return judge(response.status, response.body, response.url);
    } catch (const NetworkError& e) {
        // An answer too large to read was an answer all the same, just not
        // one that accepts the item.
        if (e.kind() == NetworkError::Kind::TooLarge)
            co_return FeedbackPostResult{std::nullopt, retryMessage(networkDescription(e))};
        // Gone out, and no answer came back: it may have arrived.
        if (e.outcomeUnknown())
            co_return FeedbackPostResult{std::nullopt, unknownOutcomeMessage(networkDescription(e))};
        // What is left is a failure whose outcome is not in doubt, so the advice is to check the
        // connection, with no warning about arriving twice.
        co_return FeedbackPostResult{std::nullopt, offlineMessage(networkDescription(e))};
    }
}

QCoro::Task<std::optional<QList<QJsonObject>>> status(QUrl url, CancelFlag cancel)
{
    const QNetworkRequest request(url);
    try {
        const HttpResponse response = co_await sendWithDeadline(
            request, "GET"_ba, {}, cancel, feedbackOptions(std::chrono::seconds(60), maxStatusReplyBytes), statusDeadline);
        // The HTTP status is not looked at; the body's shape alone decides, so an answer without
        // an "items" array becomes nullopt whatever its status.
        co_return statusItems(response.body);
    } catch (const NetworkError&) {
        // Time-outs and other network failures look alike to the caller. Cancelled is not caught
        // here and passes through.
        co_return std::nullopt;
    }
}

} // namespace tessaly::MorvikFeedbackService
