// The GraphQL side of the fake GitHub: it knows the documents the client
// sends, reads their aliases and variables, and answers from its data.
#include "fakes/FakeGitHub.h"

#include "core/IsoDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::test {

namespace {

// The selection of one issue node, as the document text reads once its
// whitespace is collapsed; captures the label and project-item counts.
const QString issueNodes = uR"re(nodes \{ id number title url updatedAt state body labels\(first: (\d+)\) \{ nodes \{ name \} \} milestone \{ title \} projectItems\(first: (\d+)\) \{ nodes \{ project \{ title \} \} \} \})re"_s;

QRegularExpression exact(const QString& pattern)
{
    return QRegularExpression(u'^' + pattern + u'$');
}

QJsonObject error(const QString& message, const QJsonArray& path = {}, const QString& type = {})
{
    QJsonObject e{{"message"_L1, message}, {"locations"_L1, QJsonArray{QJsonObject{{"line"_L1, 1}, {"column"_L1, 1}}}}};
    if (!path.isEmpty())
        e.insert("path"_L1, path);
    if (!type.isEmpty())
        e.insert("type"_L1, type);
    return e;
}

QJsonObject errorsOnly(const QJsonObject& e)
{
    return {{"errors"_L1, QJsonArray{e}}};
}

QString cursorFor(int offset)
{
    return QString::fromLatin1(QByteArray("cursor:v2:" + QByteArray::number(offset)).toBase64());
}

std::optional<int> offsetOf(const QString& cursor)
{
    const QByteArray raw = QByteArray::fromBase64(cursor.toLatin1());
    if (!raw.startsWith("cursor:v2:"))
        return std::nullopt;
    bool ok = false;
    const int offset = raw.mid(10).toInt(&ok);
    return ok && offset >= 0 ? std::optional(offset) : std::nullopt;
}

QJsonValue isoOrNull(const std::optional<QDateTime>& instant)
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

Declared declared(const QString& declarations, const QJsonObject& variables)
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

bool allDeclared(const Declared& d, const QStringList& used)
{
    return std::all_of(used.begin(), used.end(), [&](const QString& name) { return d.names.contains(name); });
}

} // namespace

RawReply FakeGitHub::graphQLReply(Logged& logged)
{
    if (!bearerOk(logged.request))
        return RawReply::json(401, R"({"message":"Bad credentials","documentation_url":"https://docs.github.com/graphql"})");
    const QJsonDocument doc = QJsonDocument::fromJson(logged.request.body);
    if (!doc.isObject())
        return RawReply::json(400, R"({"message":"Problems parsing JSON","documentation_url":"https://docs.github.com/graphql"})");
    const QJsonValue query = doc.object().value("query"_L1);
    const QJsonValue variables = doc.object().value("variables"_L1);
    const auto answer = [](const QJsonObject& envelope) {
        return RawReply::json(200, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    };
    if (!query.isString())
        return answer(errorsOnly(error(u"A query attribute must be specified and must be a string."_s)));
    if (!variables.isObject() && !variables.isNull() && !variables.isUndefined())
        return answer(errorsOnly(error(u"Variables are invalid JSON."_s)));
    logged.query = query.toString();
    logged.variables = variables.toObject();

    const QString text = logged.query.simplified();
    if (auto envelope = viewerEnvelope(text, logged.variables))
        return answer(*envelope);
    if (auto envelope = batchEnvelope(text, logged.variables, logged))
        return answer(*envelope);
    if (auto envelope = nodeEnvelope(text, logged.variables))
        return answer(*envelope);
    if (auto envelope = mutationEnvelope(text, logged.variables))
        return answer(*envelope);
    return answer(errorsOnly(error(u"Parse error on \""_s + text.left(40) + u"\": this document is not one GitHub knows"_s)));
}

QJsonObject FakeGitHub::issueNode(const Issue& issue, int labels, int projects) const
{
    QJsonArray labelNodes;
    for (const QString& name : issue.labels.mid(0, labels))
        labelNodes.append(QJsonObject{{"name"_L1, name}});
    QJsonArray projectNodes;
    for (const auto& title : issue.projects.mid(0, projects))
        projectNodes.append(QJsonObject{{"project"_L1, title ? QJsonValue(QJsonObject{{"title"_L1, *title}}) : QJsonValue()}});
    QJsonValue milestoneValue;
    for (const Milestone& m : m_milestones) {
        if (issue.milestone && m.repo == issue.repo && m.number == *issue.milestone)
            milestoneValue = QJsonObject{{"title"_L1, m.title}};
    }
    return {
        {"id"_L1, issue.id},
        {"number"_L1, issue.number},
        {"title"_L1, issue.title},
        {"url"_L1, url().toString() + u'/' + issue.repo + u"/issues/"_s + QString::number(issue.number)},
        {"updatedAt"_L1, IsoDate::format(issue.updatedAt)},
        {"state"_L1, issue.closed ? u"CLOSED"_s : u"OPEN"_s},
        {"body"_L1, issue.body ? QJsonValue(*issue.body) : QJsonValue()},
        {"labels"_L1, QJsonObject{{"nodes"_L1, labelNodes}}},
        {"milestone"_L1, milestoneValue},
        {"projectItems"_L1, QJsonObject{{"nodes"_L1, projectNodes}}},
    };
}

std::optional<QJsonObject> FakeGitHub::viewerEnvelope(const QString& text, const QJsonObject& variables)
{
    static const QRegularExpression shape = exact(uR"re(query\(\$cursor: String\) \{ viewer \{ login repositories\(first: (\d+), after: \$cursor, isArchived: false, affiliations: \[OWNER, COLLABORATOR, ORGANIZATION_MEMBER\], ownerAffiliations: \[OWNER, COLLABORATOR, ORGANIZATION_MEMBER\], orderBy: \{field: PUSHED_AT, direction: DESC\}\) \{ pageInfo \{ hasNextPage endCursor \} nodes \{ nameWithOwner url pushedAt issues\(states: OPEN\) \{ totalCount \} milestones\(states: OPEN\) \{ totalCount \} \} \} \} \})re"_s);
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const Declared vars = declared(u"$cursor: String"_s, variables);
    if (vars.failure)
        return vars.failure;
    int offset = 0;
    if (vars.values.contains(u"cursor"_s)) {
        const auto parsed = offsetOf(vars.values.value(u"cursor"_s));
        if (!parsed)
            return QJsonObject{{"data"_L1, QJsonValue()},
                               {"errors"_L1, QJsonArray{error(u"`"_s + vars.values.value(u"cursor"_s)
                                                                  + u"` does not appear to be a valid cursor."_s,
                                                              QJsonArray{u"viewer"_s, u"repositories"_s},
                                                              u"INVALID_CURSOR_ARGUMENTS"_s)}}};
        offset = *parsed;
    }
    QList<const Repo*> repos;
    for (const Repo& r : m_repos) {
        if (!r.archived)
            repos.append(&r);
    }
    std::stable_sort(repos.begin(), repos.end(), [](const Repo* a, const Repo* b) {
        return a->pushedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
            > b->pushedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    });
    const int first = m.captured(1).toInt();
    QJsonArray nodes;
    const int end = std::min<int>(static_cast<int>(repos.size()), offset + first);
    for (int i = offset; i < end; ++i) {
        const Repo& r = *repos[i];
        int openIssues = 0, openMilestones = 0;
        for (const Issue& issue : m_issues)
            openIssues += issue.repo == r.nameWithOwner && !issue.closed;
        for (const Milestone& ms : m_milestones)
            openMilestones += ms.repo == r.nameWithOwner && !ms.closed;
        nodes.append(QJsonObject{
            {"nameWithOwner"_L1, r.nameWithOwner},
            {"url"_L1, url().toString() + u'/' + r.nameWithOwner},
            {"pushedAt"_L1, isoOrNull(r.pushedAt)},
            {"issues"_L1, QJsonObject{{"totalCount"_L1, openIssues}}},
            {"milestones"_L1, QJsonObject{{"totalCount"_L1, openMilestones}}},
        });
    }
    const QJsonObject pageInfo{{"hasNextPage"_L1, end < repos.size()},
                               {"endCursor"_L1, end > offset ? QJsonValue(cursorFor(end)) : QJsonValue()}};
    return QJsonObject{{"data"_L1, QJsonObject{{"viewer"_L1, QJsonObject{
        {"login"_L1, login},
        {"repositories"_L1, QJsonObject{{"pageInfo"_L1, pageInfo}, {"nodes"_L1, nodes}}},
    }}}}};
}

std::optional<QJsonObject> FakeGitHub::batchEnvelope(const QString& text, const QJsonObject& variables, Logged& logged)
{
    static const QRegularExpression header = exact(uR"re(query\(([^)]*)\) \{ (.*) \})re"_s);
    static const QRegularExpression split(uR"re((?=\br\d+: repository\())re"_s);
    static const QRegularExpression issuePiece = exact(
        uR"re((r\d+): repository\(owner: \$(\w+), name: \$(\w+)\) \{ nameWithOwner issues\(first: (\d+)(?:, after: \$(\w+))?, states: \[(OPEN|OPEN, CLOSED)\], (?:filterBy: \{since: "([^"]*)"\}, )?orderBy: \{field: UPDATED_AT, direction: DESC\}\) \{ pageInfo \{ hasNextPage endCursor \} )re"_s
        + issueNodes + uR"re( \} \})re"_s);
    static const QRegularExpression milestonePiece = exact(
        uR"re((r\d+): repository\(owner: \$(\w+), name: \$(\w+)\) \{ nameWithOwner milestones\(first: (\d+), states: OPEN\) \{ nodes \{ id number title description dueOn url issues\(states: OPEN\) \{ totalCount \} \} \} \})re"_s);

    const auto h = header.match(text);
    if (!h.hasMatch() || !h.captured(2).startsWith("r0: repository("_L1))
        return std::nullopt;
    const QStringList pieces = h.captured(2).split(split, Qt::SkipEmptyParts);
    const bool issues = issuePiece.match(pieces.first().trimmed()).hasMatch();
    const QRegularExpression& piece = issues ? issuePiece : milestonePiece;
    QList<QRegularExpressionMatch> matches;
    for (const QString& p : pieces) {
        const auto m = piece.match(p.trimmed());
        if (!m.hasMatch())
            return std::nullopt;
        matches.append(m);
    }
    const Declared vars = declared(h.captured(1), variables);
    if (vars.failure)
        return vars.failure;

    QJsonObject data;
    QJsonArray errors;
    for (const auto& m : matches) {
        const QString alias = m.captured(1);
        const QString cursorName = issues ? m.captured(5) : QString();
        QStringList used{m.captured(2), m.captured(3)};
        if (!cursorName.isEmpty())
            used.append(cursorName);
        if (!allDeclared(vars, used) || data.contains(alias))
            return errorsOnly(error(u"Variable or alias of "_s + alias + u" is not declared or used twice"_s));
        const QString asked = vars.values.value(m.captured(2)) + u'/' + vars.values.value(m.captured(3));
        const std::optional<QString> cursor = vars.values.contains(cursorName) && !cursorName.isEmpty()
            ? std::optional(vars.values.value(cursorName))
            : std::nullopt;
        logged.asks.append(Ask{alias, asked, cursor});

        const Repo* r = repo(asked);
        if (!r) {
            data.insert(alias, QJsonValue());
            errors.append(error(u"Could not resolve to a Repository with the name '"_s + asked + u"'."_s,
                                QJsonArray{alias}, u"NOT_FOUND"_s));
            continue;
        }
        const int first = m.captured(4).toInt();
        if (!issues) {
            QList<const Milestone*> open;
            for (const Milestone& ms : m_milestones) {
                if (ms.repo == r->nameWithOwner && !ms.closed)
                    open.append(&ms);
            }
            QJsonArray nodes;
            for (const Milestone* ms : open.mid(0, first)) {
                int openIssues = 0;
                for (const Issue& issue : m_issues)
                    openIssues += issue.repo == ms->repo && issue.milestone == ms->number && !issue.closed;
                nodes.append(QJsonObject{
                    {"id"_L1, ms->id},
                    {"number"_L1, ms->number},
                    {"title"_L1, ms->title},
                    {"description"_L1, ms->description ? QJsonValue(*ms->description) : QJsonValue()},
                    {"dueOn"_L1, isoOrNull(ms->dueOn)},
                    {"url"_L1, url().toString() + u'/' + ms->repo + u"/milestone/"_s + QString::number(ms->number)},
                    {"issues"_L1, QJsonObject{{"totalCount"_L1, openIssues}}},
                });
            }
            data.insert(alias, QJsonObject{{"nameWithOwner"_L1, r->nameWithOwner},
                                           {"milestones"_L1, QJsonObject{{"nodes"_L1, nodes}}}});
            continue;
        }
        int offset = 0;
        if (cursor) {
            const auto parsed = offsetOf(*cursor);
            if (!parsed) {
                data.insert(alias, QJsonValue());
                errors.append(error(u"`"_s + *cursor + u"` does not appear to be a valid cursor."_s,
                                    QJsonArray{alias, u"issues"_s}, u"INVALID_CURSOR_ARGUMENTS"_s));
                continue;
            }
            offset = *parsed;
        }
        const bool withClosed = m.captured(6) == "OPEN, CLOSED"_L1;
        const std::optional<QDateTime> since = m.captured(7).isEmpty() ? std::nullopt : IsoDate::parse(m.captured(7));
        if (!m.captured(7).isEmpty() && !since)
            return errorsOnly(error(u"Argument 'since' on InputObject 'IssueFilters' has an invalid value"_s));
        QList<const Issue*> listed;
        for (const Issue* issue : issuesOf(r->nameWithOwner)) {
            if ((withClosed || !issue->closed) && (!since || issue->updatedAt >= *since))
                listed.append(issue);
        }
        std::stable_sort(listed.begin(), listed.end(), [](const Issue* a, const Issue* b) {
            return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->number > b->number;
        });
        QJsonArray nodes;
        const int end = std::min<int>(static_cast<int>(listed.size()), offset + first);
        for (int i = offset; i < end; ++i)
            nodes.append(issueNode(*listed[i], m.captured(8).toInt(), m.captured(9).toInt()));
        const QJsonObject pageInfo{{"hasNextPage"_L1, end < listed.size()},
                                   {"endCursor"_L1, end > offset ? QJsonValue(cursorFor(end)) : QJsonValue()}};
        data.insert(alias, QJsonObject{{"nameWithOwner"_L1, r->nameWithOwner},
                                       {"issues"_L1, QJsonObject{{"pageInfo"_L1, pageInfo}, {"nodes"_L1, nodes}}}});
    }
    QJsonObject envelope{{"data"_L1, data}};
    if (!errors.isEmpty())
        envelope.insert("errors"_L1, errors);
    return envelope;
}

std::optional<QJsonObject> FakeGitHub::nodeEnvelope(const QString& text, const QJsonObject& variables)
{
    static const QRegularExpression milestoneIssues = exact(
        uR"re(query\(\$id: ID!(, \$cursor: String)?\) \{ node\(id: \$id\) \{ \.\.\. on Milestone \{ repository \{ nameWithOwner \} issues\(first: (\d+)(, after: \$cursor)?, orderBy: \{field: CREATED_AT, direction: ASC\}\) \{ pageInfo \{ hasNextPage endCursor \} )re"_s
        + issueNodes + uR"re( \} \} \} \})re"_s);
    static const QRegularExpression detail = exact(
        uR"re(query\(\$id: ID!\) \{ node\(id: \$id\) \{ \.\.\. on Issue \{ body comments\(first: (\d+)\) \{ totalCount nodes \{ id body createdAt url author \{ login \} \} \} \} \} \})re"_s);
    static const QRegularExpression body = exact(
        uR"re(query\(\$id: ID!\) \{ node\(id: \$id\) \{ \.\.\. on Issue \{ body \} \} \})re"_s);

    const auto mi = milestoneIssues.match(text);
    const auto de = detail.match(text);
    const auto bo = body.match(text);
    if (!mi.hasMatch() && !de.hasMatch() && !bo.hasMatch())
        return std::nullopt;
    if (mi.hasMatch() && !mi.captured(3).isEmpty() && mi.captured(1).isEmpty())
        return errorsOnly(error(u"Variable $cursor is used by anonymous query but not declared"_s));
    const Declared vars = declared(mi.hasMatch() && !mi.captured(1).isEmpty() ? u"$id: ID!, $cursor: String"_s
                                                                               : u"$id: ID!"_s,
                                   variables);
    if (vars.failure)
        return vars.failure;
    const QString id = vars.values.value(u"id"_s);
    const Issue* foundIssue = issue(id);
    const Milestone* foundMilestone = milestone(id);
    if (!foundIssue && !foundMilestone)
        return QJsonObject{{"data"_L1, QJsonObject{{"node"_L1, QJsonValue()}}},
                           {"errors"_L1, QJsonArray{error(u"Could not resolve to a node with the global id of '"_s + id
                                                              + u"'"_s,
                                                          QJsonArray{u"node"_s}, u"NOT_FOUND"_s)}}};
    const auto node = [](const QJsonObject& n) { return QJsonObject{{"data"_L1, QJsonObject{{"node"_L1, n}}}}; };

    if (mi.hasMatch()) {
        if (!foundMilestone)
            return node({}); // the inline fragment does not apply
        int offset = 0;
        if (vars.values.contains(u"cursor"_s) && !mi.captured(3).isEmpty()) {
            const auto parsed = offsetOf(vars.values.value(u"cursor"_s));
            if (!parsed)
                return errorsOnly(error(u"`"_s + vars.values.value(u"cursor"_s) + u"` does not appear to be a valid cursor."_s,
                                        QJsonArray{u"node"_s, u"issues"_s}, u"INVALID_CURSOR_ARGUMENTS"_s));
            offset = *parsed;
        }
        QList<const Issue*> listed;
        for (const Issue* i : issuesOf(foundMilestone->repo)) {
            if (i->milestone == foundMilestone->number)
                listed.append(i);
        }
        std::stable_sort(listed.begin(), listed.end(), [](const Issue* a, const Issue* b) { return a->number < b->number; });
        const int first = mi.captured(2).toInt();
        const int end = std::min<int>(static_cast<int>(listed.size()), offset + first);
        QJsonArray nodes;
        for (int i = offset; i < end; ++i)
            nodes.append(issueNode(*listed[i], mi.captured(4).toInt(), mi.captured(5).toInt()));
        const QJsonObject pageInfo{{"hasNextPage"_L1, end < listed.size()},
                                   {"endCursor"_L1, end > offset ? QJsonValue(cursorFor(end)) : QJsonValue()}};
        return node({{"repository"_L1, QJsonObject{{"nameWithOwner"_L1, foundMilestone->repo}}},
                     {"issues"_L1, QJsonObject{{"pageInfo"_L1, pageInfo}, {"nodes"_L1, nodes}}}});
    }
    if (!foundIssue)
        return node({});
    const QJsonValue bodyValue = foundIssue->body ? QJsonValue(*foundIssue->body) : QJsonValue(u""_s);
    if (bo.hasMatch())
        return node({{"body"_L1, bodyValue}});
    QJsonArray comments;
    for (const Comment& c : foundIssue->comments.mid(0, de.captured(1).toInt())) {
        comments.append(QJsonObject{
            {"id"_L1, c.id},
            {"body"_L1, c.body},
            {"createdAt"_L1, IsoDate::format(c.createdAt)},
            {"url"_L1, url().toString() + u'/' + foundIssue->repo + u"/issues/"_s + QString::number(foundIssue->number)
                           + u"#issuecomment-"_s + c.id},
            {"author"_L1, c.author ? QJsonValue(QJsonObject{{"login"_L1, *c.author}}) : QJsonValue()},
        });
    }
    return node({{"body"_L1, bodyValue},
                 {"comments"_L1, QJsonObject{{"totalCount"_L1, foundIssue->comments.size()}, {"nodes"_L1, comments}}}});
}

std::optional<QJsonObject> FakeGitHub::mutationEnvelope(const QString& text, const QJsonObject& variables)
{
    static const QRegularExpression update = exact(
        uR"re(mutation\(\$id: ID!, \$body: String!\) \{ updateIssue\(input: \{id: \$id, body: \$body\}\) \{ issue \{ updatedAt \} \} \})re"_s);
    static const QRegularExpression comment = exact(
        uR"re(mutation\(\$id: ID!, \$body: String!\) \{ addComment\(input: \{subjectId: \$id, body: \$body\}\) \{ clientMutationId \} \})re"_s);
    static const QRegularExpression close = exact(
        uR"re(mutation\(\$id: ID!\) \{ closeIssue\(input: \{issueId: \$id, stateReason: COMPLETED\}\) \{ clientMutationId \} \})re"_s);

    QString field;
    QString declarations = u"$id: ID!, $body: String!"_s;
    if (update.match(text).hasMatch()) {
        field = u"updateIssue"_s;
    } else if (comment.match(text).hasMatch()) {
        field = u"addComment"_s;
    } else if (close.match(text).hasMatch()) {
        field = u"closeIssue"_s;
        declarations = u"$id: ID!"_s;
    } else {
        return std::nullopt;
    }
    const Declared vars = declared(declarations, variables);
    if (vars.failure)
        return vars.failure;
    const QString id = vars.values.value(u"id"_s);
    const auto refused = [&](const QString& message, const QString& type) {
        return QJsonObject{{"data"_L1, QJsonObject{{field, QJsonValue()}}},
                           {"errors"_L1, QJsonArray{error(message, QJsonArray{field}, type)}}};
    };
    Issue* target = issue(id);
    if (!target)
        return refused(u"Could not resolve to a node with the global id of '"_s + id + u"'."_s, u"NOT_FOUND"_s);
    const auto done = [&](const QJsonValue& result) {
        return QJsonObject{{"data"_L1, QJsonObject{{field, result}}}};
    };
    if (field == "updateIssue"_L1) {
        target->body = vars.values.value(u"body"_s);
        target->updatedAt = stamp();
        return done(QJsonObject{{"issue"_L1, QJsonObject{{"updatedAt"_L1, IsoDate::format(target->updatedAt)}}}});
    }
    if (field == "addComment"_L1) {
        if (target->locked)
            return refused(u"Unable to create comment because issue is locked."_s, u"UNPROCESSABLE"_s);
        addComment(id, vars.values.value(u"body"_s), login);
        target->updatedAt = now;
        return done(QJsonObject{{"clientMutationId"_L1, QJsonValue()}});
    }
    target->closed = true;
    target->updatedAt = stamp();
    return done(QJsonObject{{"clientMutationId"_L1, QJsonValue()}});
}

} // namespace tessaly::test
