// Feeds arbitrary answers to the readers of the feedback service's replies
// and of the stored list of sent items. The input is the HTTP status on its
// first line (empty: 200) and the body after it; the body is also read as a
// stored list. Nothing may crash, and what is read keeps its promises: an
// item is accepted only from a 200 with a text "id", a status answer
// changes statuses and issue addresses but never which items the list holds
// or what was sent, and a stored list comes back the same once written.
#include "FuzzText.h"
#include "family/MorvikFeedbackSent.h"
#include "family/MorvikFeedbackService.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace tessaly;
using namespace Qt::StringLiterals;
using tessaly::fuzz::check;

namespace {

QList<MorvikFeedbackSent> someSent()
{
    const QDateTime at = MorvikFeedbackSent::referenceDate().addSecs(786960000);
    return {
        {u"fb_01"_s, at, u"要望"_s, u"週の始まりを選びたい"_s, u"pending"_s, std::nullopt},
        {u"fb_02"_s, at, u"不具合"_s, u"落ちました"_s, u"approved"_s, u"https://github.com/acme/tessaly/issues/7"_s},
        {u"fb_01"_s, at, u"その他"_s, u"同じ id"_s, u"pending"_s, std::nullopt},
    };
}

void checkApplied(const QList<MorvikFeedbackSent>& before, const QList<QJsonObject>& items)
{
    const QList<MorvikFeedbackSent> after = MorvikFeedbackSent::withStatus(before, items);
    check(after.size() == before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        check(after[i].id == before[i].id && after[i].date == before[i].date);
        check(after[i].kind == before[i].kind && after[i].text == before[i].text);
        (void)after[i].standingText();
        if (const std::optional<QUrl> link = after[i].issueLink())
            check(link->scheme() == u"https"_s && !link->host().isEmpty());
    }
    check(MorvikFeedbackSent::decodeList(MorvikFeedbackSent::encodeList(after)) == after);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = tessaly::fuzz::partsOf(data, size, 2);
    bool statusOk = false;
    int status = parts[0].trimmed().toInt(&statusOk);
    if (!statusOk)
        status = 200;
    const QByteArray& body = parts[1];

    const FeedbackPostResult posted = MorvikFeedbackService::judge(status, body, QUrl(u"https://feedback.example"_s));
    if (posted.accepted())
        check(status == 200 && QJsonDocument::fromJson(body).object().value(u"id"_s).toString() == *posted.id);

    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QList<MorvikFeedbackSent> stored = MorvikFeedbackSent::decodeList(
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
    check(MorvikFeedbackSent::decodeList(MorvikFeedbackSent::encodeList(stored)) == stored);

    if (const std::optional<QList<QJsonObject>> items = MorvikFeedbackService::statusItems(body)) {
        checkApplied(someSent(), *items);
        checkApplied(stored, *items);
    }
    QStringList ids;
    for (const MorvikFeedbackSent& item : stored)
        ids.append(item.id);
    if (const std::optional<QUrl> url = MorvikFeedbackService::statusUrl(
            QUrl(u"https://feedback.example.com"_s), u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"_s, ids))
        check(url->isValid() && !ids.isEmpty());
    return 0;
}
