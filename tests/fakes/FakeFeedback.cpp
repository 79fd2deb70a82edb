/*
 * Answers feedback requests from a list of items in memory: a POST checks a JSON report and
 * appends it, a GET returns the status of the ids asked for. handle() chooses by path first and by
 * method second, and refusals carry a JSON object with an "error" text. Tests can also add items
 * or change their status directly, and the next status request reads the same list.
 */
#include "fakes/FakeFeedback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

FakeResponse failure(int status, const QString& message)
{
    return FakeResponse::json(status, QJsonObject{{u"error"_s, message}});
}

// The raw value of one query member, not yet decoded.
std::optional<QByteArray> rawQueryValue(const FakeRequest& request, const QByteArray& name)
{
    const qsizetype question = request.target.indexOf('?');
    if (question < 0)
        return std::nullopt;
    for (const QByteArray& piece : request.target.mid(question + 1).split('&')) {
        // Comparing with the "=" included keeps a longer name that merely starts with `name` from
        // matching. The first match wins, and a member without "=" is not found.
        if (piece.startsWith(name + '='))
            return piece.mid(name.size() + 1);
    }
    return std::nullopt;
}

} // namespace

FakeFeedback::FakeFeedback(QObject* parent)
    : FakeHttpServer(parent)
{
}

QList<QPair<QByteArray, QByteArray>> FakeFeedback::environment() const
{
    return {{"MORVIK_FEEDBACK_URL", url().toEncoded()}};
}

const FakeFeedback::Item* FakeFeedback::find(const QString& id) const
{
    for (const Item& item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// The pointer leads into m_items, so it must not be kept across an append, which may move the
// items.
FakeFeedback::Item* FakeFeedback::findItem(const QString& id)
{
    return const_cast<Item*>(std::as_const(*this).find(id));
}

void FakeFeedback::add(Item item)
{
    m_items.append(std::move(item));
}

bool FakeFeedback::setStatus(const QString& id, const QString& status, std::optional<QString> issueUrl)
{
    Item* item = findItem(id);
    if (!item)
        return false;
    item->status = status;
    // Replaces the old value even when none is given, so an earlier URL is cleared.
    item->issueUrl = std::move(issueUrl);
    return true;
}

QStringList FakeFeedback::idsOf(const FakeRequest& request)
{
    QStringList ids;
    const std::optional<QByteArray> raw = rawQueryValue(request, "ids");
    // Splitting an empty value would yield one empty id, so it is turned into an empty list here.
    if (!raw || raw->isEmpty())
        return ids;
    // Commas separate; a comma inside an id comes percent-encoded.
    for (const QByteArray& piece : raw->split(','))
        ids.append(QString::fromUtf8(QByteArray::fromPercentEncoding(piece)));
    return ids;
}

FakeResponse FakeFeedback::handle(const FakeRequest& request)
{
    if (request.path == "/v1/feedback"_L1) {
        if (request.method != "POST")
            return failure(405, u"この送り方は使えません"_s);
        return post(request);
    }
    if (request.path == "/v1/feedback/status"_L1) {
        if (request.method != "GET")
            return failure(405, u"この送り方は使えません"_s);
        return status(request);
    }
    return failure(404, u"見つかりません"_s);
}

FakeResponse FakeFeedback::errorFor(int status, const FakeRequest&)
{
    if (status >= 500)
        return failure(status, u"いま受け付けられません。しばらくしてから送ってください"_s);
    return failure(status, u"受け付けられませんでした"_s);
}

FakeResponse FakeFeedback::post(const FakeRequest& request)
{
    // Only the start is compared, so a header with a charset after the type is accepted too.
    if (!request.header("Content-Type").startsWith("application/json"))
        return failure(415, u"JSON で送ってください"_s);
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return failure(400, u"JSON で送ってください"_s);
    const QJsonObject body = doc.object();
    Item item;
    // Each key points to the field of `item` it fills. All seven must be present as strings, and
    // the first that is not is named in the 400 answer. An empty version, os or name still passes;
    // the checks after the loop refuse other empty members.
    const QList<std::pair<const char*, QString*>> members{
        {"app", &item.app},   {"version", &item.version}, {"os", &item.os},         {"kind", &item.kind},
        {"text", &item.text}, {"name", &item.name},       {"device", &item.device},
    };
    for (const auto& [key, field] : members) {
        const QJsonValue value = body.value(QLatin1StringView(key));
        if (!value.isString())
            return failure(400, u"足りない項目があります（"_s + QLatin1StringView(key) + u"）"_s);
        *field = value.toString();
    }
    if (item.app.isEmpty() || item.kind.isEmpty() || item.device.isEmpty())
        return failure(400, u"送り元がわかりません"_s);
    if (item.text.trimmed().isEmpty())
        return failure(400, u"内容が空です"_s);
    // size() counts UTF-16 units of the untrimmed text, so surrounding spaces count and a
    // character outside the basic plane counts twice.
    if (item.text.size() > MaxTextLength)
        return failure(413, u"内容が長すぎます（10000 文字まで）"_s);
    // Reached only once every check has passed, so a refused report uses up no number and leaves
    // no item behind.
    item.id = u"fb-"_s + QString::number(m_nextNumber++);
    m_items.append(item);
    return FakeResponse::json(200, QJsonObject{{u"id"_s, item.id}});
}

FakeResponse FakeFeedback::status(const FakeRequest& request) const
{
    const std::optional<QString> device = request.queryValue(u"device"_s);
    const QStringList ids = idsOf(request);
    if (!device || device->isEmpty() || ids.isEmpty())
        return failure(400, u"device と ids が要ります"_s);
    if (ids.size() > MaxIds)
        return failure(400, u"ids は 100 個までです"_s);
    QJsonArray items;
    for (const QString& id : ids) {
        const Item* item = find(id);
        // An unknown id and one from another device are both left out without an error. Asking for
        // three ids of which one belongs to another device gives status 200 with two items, so a
        // caller has to match answers by id and not by position.
        if (!item || item->device != *device)
            continue;
        items.append(QJsonObject{
            {u"id"_s, item->id},
            {u"status"_s, item->status},
            {u"issue_url"_s, item->issueUrl ? QJsonValue(*item->issueUrl) : QJsonValue(QJsonValue::Null)},
        });
    }
    return FakeResponse::json(200, QJsonObject{{u"items"_s, items}});
}

} // namespace tessaly::test
