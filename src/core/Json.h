#pragma once

#include "core/AnswerOrigin.h"
#include "core/JsonBudget.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tessaly {

// A decode failure: the text is not JSON, or a required field is missing,
// null or of the wrong type. `path` names the field ("items[3].start").
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString& path, const QString& reason);
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    // The service and server whose answer did not decode; empty for local
    // files and until the reader of an answer names it.
    const AnswerOrigin& origin() const { return m_origin; }
    void setOrigin(AnswerOrigin origin) { m_origin = std::move(origin); }

private:
    QString m_path;
    QString m_reason;
    AnswerOrigin m_origin;
};

// A document beyond its JsonBudget (core/JsonBudget.h), refused before it
// is built: to every reader a document that does not decode, as any other
// JsonError; a failure shown to the user says that too much came.
class JsonBudgetExceeded : public JsonError {
public:
    JsonBudgetExceeded();
};

// A strict view of one JSON object. Required getters throw JsonError when the
// field is missing, null or mistyped; optional getters answer empty for both
// a missing and a null field and still throw for a wrong type.
class JsonObject {
public:
    JsonObject() = default;
    explicit JsonObject(QJsonObject object, QString path = {});

    // The whole text as one object; throws JsonError otherwise, and
    // JsonBudgetExceeded for a text beyond `budget` (before building it).
    static JsonObject parse(const QByteArray& text, const JsonBudget& budget = {});
    // A value that must be an object.
    static JsonObject from(const QJsonValue& value, const QString& path);

    bool has(QLatin1StringView key) const;        // present and not null
    bool contains(QLatin1StringView key) const;   // present, maybe null

    QString string(QLatin1StringView key) const;
    std::optional<QString> optString(QLatin1StringView key) const;
    qint64 integer(QLatin1StringView key) const;
    std::optional<qint64> optInteger(QLatin1StringView key) const;
    double number(QLatin1StringView key) const;
    std::optional<double> optNumber(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key) const;
    std::optional<bool> optBoolean(QLatin1StringView key) const;
    JsonObject object(QLatin1StringView key) const;
    std::optional<JsonObject> optObject(QLatin1StringView key) const;
    QJsonArray array(QLatin1StringView key) const;
    std::optional<QJsonArray> optArray(QLatin1StringView key) const;

    // Objects of an array field, each as a strict view with its index in the path.
    QList<JsonObject> objects(QLatin1StringView key) const;
    std::optional<QList<JsonObject>> optObjects(QLatin1StringView key) const;
    // The objects of an array field with its null elements left out, each
    // with its own index in the path. A GraphQL list of nodes holds null for
    // a node the token may not see (its error comes beside the data); any
    // other element that is no object still fails.
    QList<JsonObject> presentObjects(QLatin1StringView key) const;

    const QJsonObject& raw() const { return m_object; }
    const QString& path() const { return m_path; }
    QString pathOf(QLatin1StringView key) const;

private:
    QJsonValue required(QLatin1StringView key, const char* type) const;
    [[noreturn]] void wrongType(QLatin1StringView key, const char* type) const;

    QJsonObject m_object;
    QString m_path;
};

// Strict conversions of single values, used for array elements.
namespace json {
QString toString(const QJsonValue& value, const QString& path);
qint64 toInteger(const QJsonValue& value, const QString& path);
QJsonArray parseArray(const QByteArray& text, const JsonBudget& budget = {});
// Throws JsonBudgetExceeded when `text` holds more values or containers
// than `budget` allows (json::withinBudget()).
void checkBudget(QByteArrayView text, const JsonBudget& budget = {});

// Reading a large document one part at a time, so that the whole is never
// held as one QJsonDocument (several times the size of its text): the
// members of an object's text and the elements of an array's text, each
// value left as its own text, which the parsers below read. Only the
// structure around the values is checked here; each value is checked when
// it is parsed. Throw JsonError when the text is no object or array.
struct RawMember {
    QString key;
    QByteArrayView value;
};
QList<RawMember> objectMembers(QByteArrayView text);
QList<QByteArrayView> arrayElements(QByteArrayView text);
// One value's text; throws JsonError (at `path`) when it is not JSON, and
// JsonBudgetExceeded when it holds more than the default JsonBudget.
QJsonValue parseValue(QByteArrayView text, const QString& path);
// One value's text that must be an object.
JsonObject parseObject(QByteArrayView text, const QString& path);
} // namespace json

} // namespace tessaly
