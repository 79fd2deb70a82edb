/*
 * Converts sent feedback items to and from their stored JSON, bounds the list's size and merges
 * status replies into it. toJson() and fromJson() handle one item, and the list functions build on
 * them. fitting() measures items through the same toJson() that encodeList() uses, so its byte
 * count matches what is written. The list functions work on values and return a new list, which
 * the caller has to store.
 */
#include "family/MorvikFeedbackSent.h"

#include "core/Json.h"

#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
// Stored dates further than this from 2001 (about 3000 years) are damage.
constexpr double maxStoredSeconds = 1e11;
// The most bytes one character of a text takes in compact JSON: a control
// character is written as a six-character escape.
constexpr qint64 maxCharacterBytes = 6;

// The bytes of one item in the stored list, without the comma between items.
qint64 sentStoredSize(const MorvikFeedbackSent& item)
{
    // A JSON document needs an array or object at its top, so the item is wrapped in an array and
    // the two brackets are taken off again.
    return QJsonDocument(QJsonArray{item.toJson()}).toJson(QJsonDocument::Compact).size() - 2;
}
} // namespace

MorvikFeedbackSent::Standing MorvikFeedbackSent::standing() const
{
    if (status == "approved"_L1)
        return Standing::Approved;
    if (status == "rejected"_L1)
        return Standing::Rejected;
    return Standing::Pending;
}

QString MorvikFeedbackSent::standingText() const
{
    // Pending leaves the switch for the return below, which gives every path a text.
    switch (standing()) {
    case Standing::Approved: return u"取り入れた"_s;
    case Standing::Rejected: return u"見送った"_s;
    case Standing::Pending: break;
    }
    return u"受け付け中"_s;
}

std::optional<QUrl> MorvikFeedbackSent::issueLink() const
{
    if (!issueURL)
        return std::nullopt;
    const QUrl url(*issueURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https"_L1 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QDateTime MorvikFeedbackSent::referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

QJsonObject MorvikFeedbackSent::toJson() const
{
    QJsonObject object{
        {u"id"_s, id},
        {u"date"_s, double(referenceDate().msecsTo(date)) / 1000.0},
        {u"kind"_s, kind},
        {u"text"_s, text},
        {u"status"_s, status},
    };
    // Left out when unknown, and fromJson() reads the missing member back as empty.
    if (issueURL)
        object.insert(u"issueURL"_s, *issueURL);
    return object;
}

std::optional<MorvikFeedbackSent> MorvikFeedbackSent::fromJson(const QJsonValue& value)
{
    // The accessors throw on a missing or mistyped member, which costs this item only, not the
    // list around it.
    try {
        const JsonObject object = JsonObject::from(value, u"sent"_s);
        const double seconds = object.number("date"_L1);
        // Written as a negated comparison so that NaN is refused too. The bound also keeps the
        // milliseconds, at most 1e14, well within 64 bits for the rounding below.
        if (!(std::fabs(seconds) <= maxStoredSeconds))
            return std::nullopt;
        MorvikFeedbackSent item;
        item.id = object.string("id"_L1);
        // Rounded, not cut, because a fraction such as 1.234 has no exact double and its product
        // may land just under 1234.
        item.date = referenceDate().addMSecs(std::llround(seconds * 1000.0));
        item.kind = object.string("kind"_L1);
        item.text = object.string("text"_L1);
        item.status = object.string("status"_L1);
        item.issueURL = object.optString("issueURL"_L1);
        return item;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

QJsonArray MorvikFeedbackSent::encodeList(const QList<MorvikFeedbackSent>& list)
{
    QJsonArray array;
    for (const MorvikFeedbackSent& item : list)
        array.append(item.toJson());
    return array;
}

QList<MorvikFeedbackSent> MorvikFeedbackSent::decodeList(const QJsonValue& stored)
{
    QList<MorvikFeedbackSent> list;
    if (!stored.isArray())
        return list;
    const QJsonArray array = stored.toArray();
    for (const QJsonValue& element : array) {
        if (std::optional<MorvikFeedbackSent> item = fromJson(element))
            list.append(std::move(*item));
    }
    return list;
}

QList<MorvikFeedbackSent> MorvikFeedbackSent::fitting(QList<MorvikFeedbackSent> list, qint64 maxBytes)
{
    qint64 total = 2; // the brackets
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Each item after the first brings a comma: items of 10 and 20 bytes take 2 + 10 + 1 + 20
        // = 33.
        const qint64 size = sentStoredSize(list[i]) + (i > 0 ? 1 : 0);
        if (total + size <= maxBytes) {
            total += size;
            continue;
        }
        // The first item that does not fit ends the list; smaller, older ones behind it go as
        // well, so no gap appears among the items kept.
        if (i > 0) {
            list.resize(i);
            return list;
        }
        // The newest alone is too large: the start of its text.
        MorvikFeedbackSent bare = list[0];
        bare.text.clear();
        // What remains for the text once the brackets and the item's other members are paid for;
        // negative when those alone exceed the bound.
        const qint64 room = maxBytes - total - sentStoredSize(bare);
        if (room < 0)
            return {};
        QString& text = list[0].text;
        // Counted at the worst case, so the result fits whatever the characters are: 100 bytes of
        // room keep 16, which take at most 96.
        qsizetype keep = qsizetype(room / maxCharacterBytes);
        // A surrogate pair stays whole.
        if (keep > 0 && keep < text.size() && text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        list.resize(1);
        return list;
    }
    return list;
}

QList<MorvikFeedbackSent> MorvikFeedbackSent::withStatus(QList<MorvikFeedbackSent> list,
                                                         const QList<QJsonObject>& items)
{
    // Entries are changed in place and none is added or removed, so the list keeps its order and
    // length.
    for (const QJsonObject& item : items) {
        const QJsonValue id = item.value("id"_L1);
        if (!id.isString())
            continue;
        const QString wanted = id.toString();
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&wanted](const MorvikFeedbackSent& s) { return s.id == wanted; });
        if (entry == list.end())
            continue;
        const QJsonValue status = item.value("status"_L1);
        if (status.isString())
            entry->status = status.toString();
        const QJsonValue issue = item.value("issue_url"_L1);
        entry->issueURL = issue.isString() ? std::optional<QString>(issue.toString()) : std::nullopt;
    }
    return list;
}

} // namespace tessaly
