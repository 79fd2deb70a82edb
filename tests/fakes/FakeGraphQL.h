#pragma once

// Pieces shared by the GraphQL side of the fake GitHub: GitHub's error
// envelope, opaque cursors, and the variables a document declares.
#include "core/IsoDate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace tessaly::test::fakegraphql {

using namespace Qt::StringLiterals;

// The selection of one issue node, as the document text reads once its
// whitespace is collapsed; captures the label and project-item counts.
inline const QString issueNodes = uR"re(nodes \{ id number title url updatedAt state body labels\(first: (\d+)\) \{ nodes \{ name \} \} milestone \{ title \} projectItems\(first: (\d+)\) \{ nodes \{ project \{ title \} \} \} \})re"_s;

inline QRegularExpression exact(const QString& pattern)
{
    return QRegularExpression(u'^' + pattern + u'$');
}

inline QJsonObject error(const QString& message, const QJsonArray& path = {}, const QString& type = {})
{
    QJsonObject e{{"message"_L1, message}, {"locations"_L1, QJsonArray{QJsonObject{{"line"_L1, 1}, {"column"_L1, 1}}}}};
    if (!path.isEmpty())
        e.insert("path"_L1, path);
    if (!type.isEmpty())
        e.insert("type"_L1, type);
    return e;
}

// GitHub's error for a node the token may not see; the node is null at `path`.
inline QJsonObject forbidden(const QJsonArray& path, bool saml = false)
{
    QJsonObject e = error(saml ? u"Resource protected by organization SAML enforcement. You must grant your OAuth token "
                                  "access to this organization."_s
                               : u"Resource not accessible by integration"_s,
                          path, u"FORBIDDEN"_s);
    e.insert("extensions"_L1, QJsonObject{{"saml_failure"_L1, saml}});
    return e;
}

inline QJsonObject errorsOnly(const QJsonObject& e)
{
    return {{"errors"_L1, QJsonArray{e}}};
}

inline QString cursorFor(int offset)
{
    return QString::fromLatin1(QByteArray("cursor:v2:" + QByteArray::number(offset)).toBase64());
}

inline std::optional<int> offsetOf(const QString& cursor)
{
    const QByteArray raw = QByteArray::fromBase64(cursor.toLatin1());
    if (!raw.startsWith("cursor:v2:"))
        return std::nullopt;
    bool ok = false;
    const int offset = raw.mid(10).toInt(&ok);
    return ok && offset >= 0 ? std::optional(offset) : std::nullopt;
}

inline QJsonValue isoOrNull(const std::optional<QDateTime>& instant)
{
    return instant ? QJsonValue(IsoDate::format(*instant)) : QJsonValue();
}

// The declared variables of a document ("$o0: String!, $c0: String") against
// the values sent: every non-null one must be a text. Gives the texts, or
// GitHub's error envelope.
struct Declared {
    QMap<QString, QString> values;
    QStringList names;
    std::optional<QJsonObject> failure;
};

inline Declared declared(const QString& declarations, const QJsonObject& variables)
{
    static const QRegularExpression one(uR"re(^\$(\w+): (String|ID)(!?)$)re"_s);
    Declared out;
    if (declarations.isEmpty())
        return out;
    for (const QString& part : declarations.split(u", "_s)) {
        const auto m = one.match(part);
        if (!m.hasMatch()) {
            out.failure = errorsOnly(error(u"Parse error on \""_s + part + u"\""_s));
            return out;
        }
        const QString name = m.captured(1);
        out.names.append(name);
        const QJsonValue value = variables.value(name);
        if (value.isString()) {
            out.values.insert(name, value.toString());
        } else if (!m.captured(3).isEmpty() || !(value.isNull() || value.isUndefined())) {
            out.failure = errorsOnly(error(u"Variable $"_s + name + u" of type "_s + m.captured(2) + m.captured(3)
                                           + u" was provided invalid value"_s));
            return out;
        }
    }
    return out;
}

inline bool allDeclared(const Declared& d, const QStringList& used)
{
    return std::all_of(used.begin(), used.end(), [&](const QString& name) { return d.names.contains(name); });
}


} // namespace tessaly::test::fakegraphql
