/*
 * Turns notification requests into the bytes of one JSON file and back. Writing encodes each
 * request on its own, keeps those that fit, joins them and replaces the file only when its bytes
 * differ; reading loads the bytes, then checks every field and refuses the whole set at the first
 * fault. Both directions share the same formats, prefixes and limits, so what one side writes and
 * the other takes must be changed together. No state is kept between calls.
 */
#include "notify/PendingSet.h"

#include "core/JsonBudget.h"
#include "notify/DigestStage.h"
#include "notify/ReminderStage.h"
#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Date and time are written apart and without a time zone, to whole seconds. Both the writer and
// the reader use these formats.
constexpr auto dateFormat = "yyyy-MM-dd";
constexpr auto timeFormat = "HH:mm:ss";
constexpr qsizetype MaxText = PendingSet::MaxText;

// Asked on both sides with different results: the writer skips a request with another prefix,
// while the reader refuses the whole set for it.
bool ownIdentifier(const QString& identifier)
{
    return identifier.startsWith(ReminderStage::prefix) || identifier.startsWith(DigestStage::prefix);
}

// Copies only the four keys the reader knows, since it refuses any other. A value must have
// exactly the type named here; a "start" held as an integer is dropped, not converted.
QJsonObject encodeUserInfo(const QVariantMap& info)
{
    QJsonObject object;
    for (const QString& key : {u"url"_s, u"title"_s})
        if (info.value(key).typeId() == QMetaType::QString)
            object.insert(key, info.value(key).toString());
    for (const QString& key : {u"start"_s, u"end"_s})
        if (info.value(key).typeId() == QMetaType::Double)
            object.insert(key, info.value(key).toDouble());
    return object;
}

// `text` cut to what the reader takes, never into half of a pair.
QString cut(const QString& text)
{
    if (text.size() <= MaxText)
        return text;
    // With a high surrogate at index 8191 its other half is at 8192, outside the cut, so 8191
    // units are kept instead of 8192.
    qsizetype size = MaxText;
    if (text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

// One request as the reader takes it; none when it cannot be written at
// all (not one of ours, or its identifier longer than any text read).
std::optional<QJsonObject> encodeRequest(const NotificationRequest& r)
{
    // The identifier is not cut as the other texts are: the agent looks it up in the delivered
    // log, where a shortened one would no longer match.
    if (!ownIdentifier(r.identifier) || r.identifier.size() > MaxText)
        return std::nullopt;
    QJsonObject object{
        {u"identifier"_s, r.identifier},
        {u"title"_s, cut(r.title)},
        {u"body"_s, cut(r.body)},
        {u"sound"_s, r.sound},
        {u"fireDate"_s, r.fireDate.toString(QLatin1StringView(dateFormat))},
        {u"fireTime"_s, r.fireTime.toString(QLatin1StringView(timeFormat))},
    };
    QString category = r.category;
    QJsonObject info = encodeUserInfo(r.userInfo);
    // A link cut short would lead somewhere else: a meeting whose link is
    // too long goes without it, and without its "参加".
    if (info.value(u"url"_s).toString().size() > MaxText) {
        // All of the user info goes, the title, start and end with the link. A request of another
        // category keeps its category.
        info = {};
        if (category == ReminderStage::meetingCategory)
            category = ReminderStage::eventCategory;
    }
    if (info.contains(u"title"_s))
        info.insert(u"title"_s, cut(info.value(u"title"_s).toString()));
    // An empty category, like empty user info below, is not written; the reader takes the missing
    // key as empty.
    if (!category.isEmpty())
        object.insert(u"category"_s, cut(category));
    if (!info.isEmpty())
        object.insert(u"userInfo"_s, info);
    // Seconds with the milliseconds as a fraction: 1500 ms is written as 1.5, and the reader
    // multiplies by 1000 again.
    if (r.lateUntil.isValid())
        object.insert(u"lateUntil"_s, r.lateUntil.toMSecsSinceEpoch() / 1000.0);
    return object;
}

// Checks requests one after another for decode(). Each method stops at its first fault and leaves
// the reason in `problem`, which decode() hands on.
struct Reader {
    QString problem;

    // Returns false so that a check can record its reason and give up in one statement. The first
    // reason stays; later ones do not replace it.
    bool fail(const QString& why)
    {
        if (problem.isEmpty())
            problem = why;
        return false;
    }

    // Reads one text field. A missing optional key succeeds and leaves `out` as it was, but one
    // that is present as null is refused like any other value that is not text.
    bool text(const QJsonObject& object, const QString& key, QString& out, bool required = true)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() && !required)
            return true;
        if (!value.isString())
            return fail(u"\""_s + key + u"\" is not text"_s);
        out = value.toString();
        if (out.size() > MaxText)
            return fail(u"\""_s + key + u"\" is too long"_s);
        return true;
    }

    // Missing user info is fine and leaves `out` empty. An unknown key refuses the request, and
    // with it the set, so a key added to encodeUserInfo() has to be added here too.
    bool userInfo(const QJsonObject& object, QVariantMap& out)
    {
        const QJsonValue value = object.value(u"userInfo"_s);
        if (value.isUndefined())
            return true;
        if (!value.isObject())
            return fail(u"\"userInfo\" is not an object"_s);
        const QJsonObject info = value.toObject();
        for (auto it = info.begin(); it != info.end(); ++it) {
            if (it.key() == u"url"_s || it.key() == u"title"_s) {
                QString t;
                if (!text(info, it.key(), t))
                    return false;
                out.insert(it.key(), t);
            } else if (it.key() == u"start"_s || it.key() == u"end"_s) {
                if (!it.value().isDouble() || !std::isfinite(it.value().toDouble()))
                    return fail(u"\""_s + it.key() + u"\" is not a number"_s);
                // Kept as floating point, as the reminders carry it.
                out.insert(it.key(), it.value().toDouble());
            } else {
                return fail(u"unknown user info \""_s + it.key() + u"\""_s);
            }
        }
        return true;
    }

    // Builds one request, or gives none with `problem` set. The texts are read in one chain that
    // stops at the first fault, so the reason names the first field found wrong.
    std::optional<NotificationRequest> request(const QJsonValue& value)
    {
        if (!value.isObject()) {
            fail(u"a request is not an object"_s);
            return std::nullopt;
        }
        const QJsonObject object = value.toObject();
        NotificationRequest r;
        QString date, time;
        if (!text(object, u"identifier"_s, r.identifier) || !text(object, u"title"_s, r.title)
            || !text(object, u"body"_s, r.body) || !text(object, u"category"_s, r.category, false)
            || !text(object, u"fireDate"_s, date) || !text(object, u"fireTime"_s, time) || !userInfo(object, r.userInfo))
            return std::nullopt;
        if (!ownIdentifier(r.identifier)) {
            // An identifier may have up to 8192 units; 80 are enough to recognise it in a message.
            fail(u"identifier \""_s + r.identifier.left(80) + u"\" is not one of ours"_s);
            return std::nullopt;
        }
        // A text that does not match the format, or a day that does not exist such as 2023-02-30,
        // gives an invalid value and is refused below.
        r.fireDate = QDate::fromString(date, QLatin1StringView(dateFormat));
        r.fireTime = QTime::fromString(time, QLatin1StringView(timeFormat));
        if (!r.fireDate.isValid() || !r.fireTime.isValid()) {
            fail(u"the time of \""_s + r.identifier.left(80) + u"\" is not a time"_s);
            return std::nullopt;
        }
        const QJsonValue sound = object.value(u"sound"_s);
        if (!sound.isBool()) {
            fail(u"\"sound\" is not a Boolean"_s);
            return std::nullopt;
        }
        r.sound = sound.toBool();
        const QJsonValue late = object.value(u"lateUntil"_s);
        // The bound keeps the product within a qint64: 1e11 seconds are 1e14 milliseconds. Missing
        // or null leaves `lateUntil` invalid, which the agent takes as no limit on lateness.
        if (late.isDouble() && std::isfinite(late.toDouble()) && std::abs(late.toDouble()) < 1e11) {
            r.lateUntil = QDateTime::fromMSecsSinceEpoch(qint64(late.toDouble() * 1000.0), Qt::UTC);
        } else if (!late.isUndefined() && !late.isNull()) {
            fail(u"\"lateUntil\" is not a time"_s);
            return std::nullopt;
        }
        return r;
    }
};

} // namespace

QString PendingSet::path()
{
    const QString folder = AppPaths::supportFolder();
    return folder.isEmpty() ? QString() : folder + u"/reminders-pending.json"_s;
}

QByteArray PendingSet::encode(const QList<NotificationRequest>& requests)
{
    return encodeWithin(requests).bytes;
}

QString PendingSet::digest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Encodes each request by itself so that its size is known, takes them by firing time until a
// limit is reached, then puts those kept back in the caller's order. What is left over is counted
// and its earliest time noted.
PendingSet::Encoded PendingSet::encodeWithin(const QList<NotificationRequest>& requests, const QDateTime& missedFrom)
{
    struct Chunk {
        // The position in `requests`, by which the order is restored and the requests left out are
        // found.
        qsizetype index;
        QDateTime fire;
        QByteArray bytes;
    };
    QList<Chunk> chunks;
    for (qsizetype i = 0; i < requests.size(); ++i)
        if (const std::optional<QJsonObject> object = encodeRequest(requests.at(i)))
            chunks.append({i, requests.at(i).fireAt(), QJsonDocument(*object).toJson(QJsonDocument::Compact)});
    // The budget goes to the requests that fire first.
    std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.fire < b.fire; });
    const QByteArray head = "{\"format\":" + QByteArray::number(Format) + ",\"requests\":[";
    // The closing brackets and the note of those left out, at its longest.
    const qint64 tail = 64;
    qint64 size = head.size() + tail;
    qsizetype kept = 0;
    // Stops at the first request that does not fit, even if a smaller one after it would. So none
    // left out for lack of room fires before one that was kept.
    for (; kept < chunks.size() && kept < MaxRequests; ++kept) {
        // One more byte for the comma before every request but the first.
        const qint64 more = chunks.at(kept).bytes.size() + (kept > 0 ? 1 : 0);
        if (size + more > MaxBytes)
            break;
        size += more;
    }
    chunks.resize(kept);
    // Written in the order they came.
    std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.index < b.index; });
    QList<bool> inSet(requests.size(), false);
    for (const Chunk& chunk : std::as_const(chunks))
        inSet[chunk.index] = true;
    LeftOut leftOut;
    // Starts from the carried-over time, which only an earlier one replaces: with 08:00 carried
    // over and 09:00 left out, 08:00 is noted.
    leftOut.from = missedFrom;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        // Requests with a foreign prefix are not counted; one of ours whose identifier was too
        // long is.
        if (inSet.at(i) || !ownIdentifier(requests.at(i).identifier))
            continue;
        leftOut.count += 1;
        const QDateTime fire = requests.at(i).fireAt();
        if (!leftOut.from.isValid() || fire < leftOut.from)
            leftOut.from = fire;
    }
    QByteArray record;
    // Depends on the time, not the count: a carried-over time is noted even when every request
    // found room, with a count of 0.
    if (leftOut.from.isValid())
        record = ",\"leftOut\":{\"count\":" + QByteArray::number(leftOut.count)
                 + ",\"from\":" + QByteArray::number(leftOut.from.toSecsSinceEpoch()) + "}";
    QByteArray bytes = head;
    // `size` already includes the head, the commas and the room for the ending, so joining does
    // not reallocate.
    bytes.reserve(size + record.size());
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += chunks.at(i).bytes;
    }
    bytes += ']' + record + '}';
    QStringList identifiers;
    for (const Chunk& chunk : std::as_const(chunks))
        identifiers << requests.at(chunk.index).identifier;
    return {bytes, identifiers, leftOut.count, leftOut};
}

// Checks the size before parsing and the number of requests before reading them. `problem` is set
// only on refusal, and `leftOut` only once everything has been accepted.
std::optional<QList<NotificationRequest>> PendingSet::decode(const QByteArray& bytes, QString* problem,
                                                             LeftOut* leftOut)
{
    const auto refuse = [&](const QString& why) -> std::optional<QList<NotificationRequest>> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (bytes.size() > MaxBytes)
        return refuse(u"larger than %1 bytes"_s.arg(MaxBytes));
    const QJsonDocument document = json::document(bytes);
    if (!document.isObject())
        return refuse(u"not a JSON object"_s);
    const QJsonObject root = document.object();
    // toInt() gives 0 for a number that is not whole, so a format of 1.5 is refused as well.
    if (!root.value(u"format"_s).isDouble() || root.value(u"format"_s).toInt() != Format)
        return refuse(u"unknown format"_s);
    const QJsonValue list = root.value(u"requests"_s);
    if (!list.isArray())
        return refuse(u"\"requests\" is not a list"_s);
    if (list.toArray().size() > MaxRequests)
        return refuse(u"more than %1 requests"_s.arg(MaxRequests));
    LeftOut noted;
    const QJsonValue left = root.value(u"leftOut"_s);
    if (!left.isUndefined()) {
        const QJsonValue count = left.toObject().value(u"count"_s);
        const QJsonValue from = left.toObject().value(u"from"_s);
        // The count must be whole and at most 1e9, so that the cast to int below is exact: 0
        // passes, 2.5 and -1 do not.
        if (!left.isObject() || !count.isDouble() || count.toDouble() < 0 || count.toDouble() > 1e9
            || count.toDouble() != std::floor(count.toDouble()) || !from.isDouble() || !std::isfinite(from.toDouble())
            || std::abs(from.toDouble()) >= 1e11)
            return refuse(u"\"leftOut\" is not a count and a time"_s);
        noted.count = int(count.toDouble());
        noted.from = QDateTime::fromSecsSinceEpoch(qint64(from.toDouble()), Qt::UTC);
    }
    Reader reader;
    QList<NotificationRequest> requests;
    for (const QJsonValue& value : list.toArray()) {
        std::optional<NotificationRequest> r = reader.request(value);
        // One bad request refuses them all; those already read are discarded.
        if (!r)
            return refuse(reader.problem);
        requests.append(*r);
    }
    if (leftOut)
        *leftOut = noted;
    return requests;
}

bool PendingSet::write(const QString& path, const QList<NotificationRequest>& requests, QStringList* written)
{
    // The type of `into` selects the overload below, which does the work. `written` is assigned
    // even when that fails.
    Written into;
    const bool ok = write(path, requests, &into);
    if (written)
        *written = into.kept;
    return ok;
}

bool PendingSet::write(const QString& path, const QList<NotificationRequest>& requests, Written* written,
                       const QDateTime& missedFrom)
{
    if (path.isEmpty())
        return false;
    const Encoded encoded = encodeWithin(requests, missedFrom);
    if (encoded.left > 0)
        qInfo("tessaly: %d of %d reminders left out of %s (more than %d, too large for it together, or an "
              "identifier too long); the agent has the %d that come first",
              encoded.left, int(encoded.left + encoded.kept.size()), qPrintable(path), MaxRequests,
              int(encoded.kept.size()));
    // Filled before anything is on disk, so it describes the file only when true is returned.
    if (written)
        *written = {encoded.kept, encoded.left, digest(encoded.bytes)};
    // The data folder may have gone (or been made anew) since the
    // application started: made again, and told to whoever follows it (the
    // application's lock), also when the set in it is the same.
    if (!AppPaths::ensurePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    // Only a file of ours counts as written: the agent refuses any other.
    QByteArray current;
    // The comparison is byte for byte, so the encoding must stay the same for the same requests. A
    // missing or refused file falls through and is written.
    if (AppPaths::readOwnFile(path, MaxBytes, current) == AppPaths::OwnFile::Read && current == encoded.bytes)
        return true;
    return AppPaths::writeAtomically(path, encoded.bytes);
}

std::optional<QByteArray> PendingSet::readBytes(const QString& path, QString* problem, bool* missing)
{
    // Reset first, so that a caller's earlier value does not survive a refusal or a successful
    // read.
    if (missing)
        *missing = false;
    QByteArray bytes;
    switch (AppPaths::readOwnFile(path, MaxBytes, bytes, problem)) {
    case AppPaths::OwnFile::Missing:
        if (missing)
            *missing = true;
        return QByteArray();
    case AppPaths::OwnFile::Refused:
        return std::nullopt;
    case AppPaths::OwnFile::Read:
        break;
    }
    return bytes;
}

std::optional<QList<NotificationRequest>> PendingSet::read(const QString& path, QString* problem, bool* missing,
                                                           LeftOut* leftOut)
{
    // Kept locally because the caller may not ask for `missing`, yet a missing file must be told
    // from one with no bytes: the first is an empty set, the second goes on to decode().
    bool gone = false;
    const std::optional<QByteArray> bytes = readBytes(path, problem, &gone);
    if (missing)
        *missing = gone;
    if (!bytes)
        return std::nullopt;
    // `leftOut` is not touched here, so the caller's own initial value stands.
    if (gone)
        return QList<NotificationRequest>();
    return decode(*bytes, problem, leftOut);
}

} // namespace tessaly
