/*
 * Decodes JSON in two ways. JsonObject::parse() and json::parseArray() check the budget, build the
 * whole document and hand out its content, which the JsonObject getters then read by type.
 * objectMembers() and arrayElements() instead scan the text and cut it into slices, which
 * parseValue() or parseObject() build one at a time, each under its own budget check. Failures on
 * both ways are JsonErrors, and the path handed down from object to object lets them name the
 * field. The slices point into the caller's text, which must outlive them.
 */
#include "core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Integers must be exact: a JSON double is accepted when it has no fraction
// and lies inside the range a double holds exactly.
bool exactInteger(double d, qint64* out)
{
    constexpr double limit = 9007199254740992.0; // 2^53
    // So 3.0 passes as 3 while 3.5 is refused. The range has to be checked before the cast, since
    // converting a double that doesn't fit into qint64 is undefined behaviour.
    if (!std::isfinite(d) || std::trunc(d) != d || d > limit || d < -limit)
        return false;
    *out = static_cast<qint64>(d);
    return true;
}

} // namespace

// what() carries both parts, as in "items[3].start: expected a string", or just the reason when
// the failure concerns the document as a whole.
JsonError::JsonError(const QString& path, const QString& reason)
    : std::runtime_error((path.isEmpty() ? reason : path + QStringLiteral(": ") + reason).toStdString())
    , m_path(path)
    , m_reason(reason)
{
}

JsonBudgetExceeded::JsonBudgetExceeded()
    : JsonError(QString(), QStringLiteral("too many items"))
{
}

JsonObject::JsonObject(QJsonObject object, QString path)
    : m_object(std::move(object))
    , m_path(std::move(path))
{
}

JsonObject JsonObject::parse(const QByteArray& text, const JsonBudget& budget)
{
    // Must come before fromJson(), because the budget exists to avoid the memory that building the
    // document takes.
    json::checkBudget(text, budget);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QString(), error.errorString());
    if (!doc.isObject())
        throw JsonError(QString(), QStringLiteral("not an object"));
    // The root keeps an empty path, so its fields are reported as "start" and not ".start".
    return JsonObject(doc.object());
}

JsonObject JsonObject::from(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        throw JsonError(path, QStringLiteral("expected an object"));
    return JsonObject(value.toObject(), path);
}

QString JsonObject::pathOf(QLatin1StringView key) const
{
    // Extends the path by one step: "items[3]" and "start" give "items[3].start".
    return m_path.isEmpty() ? QString(key) : m_path + QLatin1Char('.') + key;
}

bool JsonObject::has(QLatin1StringView key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
}

bool JsonObject::contains(QLatin1StringView key) const
{
    return m_object.contains(key);
}

// The common first step of the required getters. It tells a missing field from a null one in the
// message and leaves the check of the type to the caller; `type` is only wording for the error.
QJsonValue JsonObject::required(QLatin1StringView key, const char* type) const
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        throw JsonError(pathOf(key), QStringLiteral("missing (expected %1)").arg(QLatin1String(type)));
    if (it->isNull() || it->isUndefined())
        throw JsonError(pathOf(key), QStringLiteral("null (expected %1)").arg(QLatin1String(type)));
    return *it;
}

void JsonObject::wrongType(QLatin1StringView key, const char* type) const
{
    throw JsonError(pathOf(key), QStringLiteral("expected %1").arg(QLatin1String(type)));
}

QString JsonObject::string(QLatin1StringView key) const
{
    const QJsonValue v = required(key, "a string");
    if (!v.isString())
        wrongType(key, "a string");
    return v.toString();
}

std::optional<QString> JsonObject::optString(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return string(key);
}

qint64 JsonObject::integer(QLatin1StringView key) const
{
    const QJsonValue v = required(key, "an integer");
    qint64 out = 0;
    // exactInteger() writes `out` only on success, and wrongType() doesn't return, so the zero set
    // above is never handed out in place of a bad value.
    if (!v.isDouble() || !exactInteger(v.toDouble(), &out))
        wrongType(key, "an integer");
    return out;
}

std::optional<qint64> JsonObject::optInteger(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return integer(key);
}

double JsonObject::number(QLatin1StringView key) const
{
    const QJsonValue v = required(key, "a number");
    if (!v.isDouble())
        wrongType(key, "a number");
    return v.toDouble();
}

std::optional<double> JsonObject::optNumber(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return number(key);
}

bool JsonObject::boolean(QLatin1StringView key) const
{
    const QJsonValue v = required(key, "a boolean");
    if (!v.isBool())
        wrongType(key, "a boolean");
    return v.toBool();
}

std::optional<bool> JsonObject::optBoolean(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return boolean(key);
}

JsonObject JsonObject::object(QLatin1StringView key) const
{
    // The child gets the full path of its field, so an error deeper down still names the whole way
    // from the root.
    return from(required(key, "an object"), pathOf(key));
}

std::optional<JsonObject> JsonObject::optObject(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return object(key);
}

QJsonArray JsonObject::array(QLatin1StringView key) const
{
    const QJsonValue v = required(key, "an array");
    if (!v.isArray())
        wrongType(key, "an array");
    return v.toArray();
}

std::optional<QJsonArray> JsonObject::optArray(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return array(key);
}

QList<JsonObject> JsonObject::objects(QLatin1StringView key) const
{
    const QJsonArray items = array(key);
    QList<JsonObject> out;
    out.reserve(items.size());
    const QString base = pathOf(key);
    // A null element throws here like any other that is no object; presentObjects() is the variant
    // that passes over nulls.
    for (qsizetype i = 0; i < items.size(); ++i)
        out.append(from(items.at(i), base + QStringLiteral("[%1]").arg(i)));
    return out;
}

QList<JsonObject> JsonObject::presentObjects(QLatin1StringView key) const
{
    const QJsonArray items = array(key);
    QList<JsonObject> out;
    out.reserve(items.size());
    const QString base = pathOf(key);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The index counts the skipped nulls too: for "nodes" holding [null, {}] the result has
        // one object, whose path is "nodes[1]", matching its place in the answer.
        if (!items.at(i).isNull())
            out.append(from(items.at(i), base + QStringLiteral("[%1]").arg(i)));
    }
    return out;
}

std::optional<QList<JsonObject>> JsonObject::optObjects(QLatin1StringView key) const
{
    if (!has(key))
        return std::nullopt;
    return objects(key);
}

namespace json {

QString toString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        throw JsonError(path, QStringLiteral("expected a string"));
    return value.toString();
}

qint64 toInteger(const QJsonValue& value, const QString& path)
{
    qint64 out = 0;
    if (!value.isDouble() || !exactInteger(value.toDouble(), &out))
        throw JsonError(path, QStringLiteral("expected an integer"));
    return out;
}

QJsonArray parseArray(const QByteArray& text, const JsonBudget& budget)
{
    checkBudget(text, budget);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QString(), error.errorString());
    if (!doc.isArray())
        throw JsonError(QString(), QStringLiteral("not an array"));
    return doc.array();
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skipSpace(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

[[noreturn]] void malformed()
{
    throw JsonError(QString(), QStringLiteral("malformed JSON"));
}

// Past the string that starts at `p` (its opening quote).
const char* stringEnd(const char* p, const char* end)
{
    // Starts after the opening quote. A backslash takes the character after it along, so an
    // escaped quote doesn't end the string; whether the escape is a valid one is left to the full
    // parser.
    for (++p; p < end; ++p) {
        if (*p == '\\')
            ++p;
        else if (*p == '"')
            return p + 1;
    }
    malformed();
}

// Past the value that starts at `p`: a string, an object or array with its
// brackets matched, or a literal or number up to the next delimiter.
const char* valueEnd(const char* p, const char* end)
{
    if (p >= end)
        malformed();
    if (*p == '"')
        return stringEnd(p, end);
    if (*p == '{' || *p == '[') {
        // An explicit stack instead of recursion, so deeply nested input doesn't use up the call
        // stack. For {"a":[1]} it holds "}", then "}]", then "}" again, and the value ends when it
        // becomes empty.
        QByteArray open; // the closers awaited, innermost last
        while (p < end) {
            const char c = *p;
            if (c == '"') {
                // Strings are jumped over whole, so brackets inside them don't count as structure.
                p = stringEnd(p, end);
                continue;
            }
            if (c == '{' || c == '[') {
                open.append(c == '{' ? '}' : ']');
            } else if (c == '}' || c == ']') {
                // Only the innermost awaited closer fits, so "[}" fails here.
                if (open.isEmpty() || open.back() != c)
                    malformed();
                open.chop(1);
                if (open.isEmpty())
                    return p + 1;
            }
            ++p;
        }
        malformed();
    }
    const char* start = p;
    // Finds just the extent: a word such as "tru" gets through and is refused once parseValue()
    // reads it.
    while (p < end && !isSpace(*p) && *p != ',' && *p != ']' && *p != '}' && *p != ':')
        ++p;
    // No character before the delimiter means an empty slot, as in "[1,,2]" or after the last
    // comma of "[1,]".
    if (p == start)
        malformed();
    return p;
}

// A key's text with its quotes: plain ASCII as it stands, anything else
// (escapes, other scripts) through the full parser.
QString keyOf(QByteArrayView text)
{
    // Removes the two quotes; stringEnd() has found both, so the text is at least two characters
    // long.
    const QByteArrayView inner = text.sliced(1, text.size() - 2);
    // Bytes outside ASCII fail this test whether char is signed (negative) or unsigned (above
    // 0x7f).
    const bool plain = std::all_of(inner.begin(), inner.end(), [](char c) {
        return c >= 0x20 && c < 0x7f && c != '\\';
    });
    if (plain)
        return QString::fromLatin1(inner);
    return toString(parseValue(text, QString()), QString());
}

// The values of an object (`close` '}', with keys) or array (']').
template <typename Each>
void members(QByteArrayView text, char openBracket, char close, Each each)
{
    const char* end = text.data() + text.size();
    const char* p = skipSpace(text.data(), end);
    // The byte order mark the full parser allows too.
    if (end - p >= 3 && p == text.data() && QByteArrayView(p, 3) == QByteArrayView("\xEF\xBB\xBF"))
        p = skipSpace(p + 3, end);
    if (p >= end || *p != openBracket)
        malformed();
    p = skipSpace(p + 1, end);
    // The empty container is handled apart because the loop below demands a value each time round,
    // which is also how a comma before the closer gets refused.
    if (p < end && *p == close) {
        p = skipSpace(p + 1, end);
    } else {
        for (;;) {
            QByteArrayView key;
            if (close == '}') {
                if (p >= end || *p != '"')
                    malformed();
                const char* keyEnd = stringEnd(p, end);
                key = QByteArrayView(p, keyEnd - p);
                p = skipSpace(keyEnd, end);
                if (p >= end || *p != ':')
                    malformed();
                p = skipSpace(p + 1, end);
            }
            const char* valueStop = valueEnd(p, end);
            each(key, QByteArrayView(p, valueStop - p));
            p = skipSpace(valueStop, end);
            if (p < end && *p == ',') {
                p = skipSpace(p + 1, end);
                continue;
            }
            if (p < end && *p == close) {
                p = skipSpace(p + 1, end);
                break;
            }
            malformed();
        }
    }
    // Only whitespace may follow the closer, so "{} x" is malformed.
    if (p != end)
        malformed();
}

} // namespace

void checkBudget(QByteArrayView text, const JsonBudget& budget)
{
    if (!withinBudget(text, budget))
        throw JsonBudgetExceeded();
}

// Members stay in the order of the text and a repeated key stays repeated: {"a":1,"a":2} gives two
// entries, and the caller decides between them.
QList<RawMember> objectMembers(QByteArrayView text)
{
    QList<RawMember> out;
    members(text, '{', '}', [&](QByteArrayView key, QByteArrayView value) {
        out.append({keyOf(key), value});
    });
    return out;
}

QList<QByteArrayView> arrayElements(QByteArrayView text)
{
    QList<QByteArrayView> out;
    members(text, '[', ']', [&](QByteArrayView, QByteArrayView value) { out.append(value); });
    return out;
}

QJsonValue parseValue(QByteArrayView text, const QString& path)
{
    checkBudget(text);
    // The parser reads whole documents: an object or array as it stands,
    // anything else as the one element of an array.
    const QByteArrayView trimmed = text.trimmed();
    const bool container = !trimmed.isEmpty() && (trimmed.front() == '{' || trimmed.front() == '[');
    QByteArray document;
    if (container) {
        // Borrows the bytes without a copy, which holds because `document` doesn't outlive this
        // call and is only read.
        document = QByteArray::fromRawData(trimmed.data(), trimmed.size());
    } else {
        document.reserve(trimmed.size() + 2);
        document.append('[').append(trimmed).append(']');
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(path, error.errorString());
    if (container)
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    // The added brackets would let a list through: "1,2" becomes "[1,2]" with two elements, and
    // blank text becomes "[]" with none. Both are refused here.
    if (doc.array().size() != 1)
        throw JsonError(path, QStringLiteral("not one value"));
    return doc.array().at(0);
}

JsonObject parseObject(QByteArrayView text, const QString& path)
{
    // The path goes to both steps, so bad syntax and a value that is no object are reported at the
    // same place.
    return JsonObject::from(parseValue(text, path), path);
}

} // namespace json

} // namespace tessaly
