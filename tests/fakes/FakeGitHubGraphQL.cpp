// The GraphQL side of the fake GitHub: it knows the documents the client
// sends, reads their aliases and variables, and answers from its data.
#include "fakes/FakeGitHub.h"

#include "fakes/FakeGraphQL.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly::test {

using namespace fakegraphql;

// Sorts a request by how far it gets: a bad token or an unreadable body ends with a plain HTTP
// error, while everything past that is answered with status 200 and an envelope. The four envelope
// methods are tried in turn; each returns nullopt for a document it does not recognise, which
// passes the text on to the next one. The query and variables are stored in `logged` before
// matching, so documents that nobody recognises are logged as well.
RawReply FakeGitHub::graphQLReply(Logged& logged)
{
    if (!bearerOk(logged.request))
        return RawReply::json(401, R"({"message":"Bad credentials","documentation_url":"https://docs.github.com/graphql"})");
    const QJsonDocument doc = QJsonDocument::fromJson(logged.request.body);
    if (!doc.isObject())
        return RawReply::json(400, R"({"message":"Problems parsing JSON","documentation_url":"https://docs.github.com/graphql"})");
    const QJsonValue query = doc.object().value("query"_L1);
    const QJsonValue variables = doc.object().value("variables"_L1);
    // Every envelope leaves through this lambda, so paths marked as forbidden take effect
    // whichever method built the answer. Errors keep status 200 because GraphQL reports them in
    // the body.
    const auto answer = [this](QJsonObject envelope) {
        applyForbidden(envelope);
        return RawReply::json(200, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    };
    if (!query.isString())
        return answer(errorsOnly(error(u"A query attribute must be specified and must be a string."_s)));
    // Missing and null variables are both accepted; toObject() below turns them into an empty
    // object. An array, string or number is refused.
    if (!variables.isObject() && !variables.isNull() && !variables.isUndefined())
        return answer(errorsOnly(error(u"Variables are invalid JSON."_s)));
    logged.query = query.toString();
    logged.variables = variables.toObject();

    // Runs of whitespace become single spaces, so the patterns can be written on one line and the
    // client may indent its documents freely. The logged query keeps its original layout.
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

// Builds one issue as the issueNodes selection asks for it. `labels` and `projects` are the page
// sizes taken from the query, and `path` is the place this node will have in the response.
// Projects out of the token's sight add to the caller's `errors`, so one list gathers the errors
// of a whole page.
QJsonObject FakeGitHub::issueNode(const Issue& issue, int labels, int projects, const QJsonArray& path,
                                  QJsonArray& errors) const
{
    QJsonArray labelNodes;
    for (const QString& name : issue.labels.mid(0, labels))
        labelNodes.append(QJsonObject{{"name"_L1, name}});
    // An item of a project the token cannot see is null; an item's project
    // itself is never null.
    QJsonArray projectNodes;
    for (const auto& title : issue.projects.mid(0, projects)) {
        if (title) {
            projectNodes.append(QJsonObject{{"project"_L1, QJsonObject{{"title"_L1, *title}}}});
            continue;
        }
        // The index is the list's size before the null is appended, so it names the slot the null
        // is about to take. For an issue at r0, issues, nodes, 2 whose second project is hidden,
        // the path becomes r0, issues, nodes, 2, projectItems, nodes, 1.
        QJsonArray at = path;
        for (const QJsonValue& step : {QJsonValue(u"projectItems"_s), QJsonValue(u"nodes"_s),
                                       QJsonValue(projectNodes.size())})
            at.append(step);
        errors.append(forbidden(at));
        projectNodes.append(QJsonValue());
    }
    // Stays JSON null when the issue has no milestone or none matches. The repository is compared
    // too, because the same milestone number can occur in several repositories.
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
        {"body"_L1, issue.body},
        {"labels"_L1, QJsonObject{{"nodes"_L1, labelNodes}}},
        {"milestone"_L1, milestoneValue},
        {"projectItems"_L1, QJsonObject{{"nodes"_L1, projectNodes}}},
    };
}

// Answers the two documents that start at the viewer: the bare login and a page of repositories.
// `text` must already have its whitespace simplified, since both comparisons count on single
// spaces.
std::optional<QJsonObject> FakeGitHub::viewerEnvelope(const QString& text, const QJsonObject& variables)
{
    if (text == "query { viewer { login } }"_L1)
        return QJsonObject{{"data"_L1, QJsonObject{{"viewer"_L1, QJsonObject{{"login"_L1, login}}}}}};
    // The document is compared literally, so a field added, dropped or moved in the client's query
    // must be changed here too, or the request ends in the parse error of graphQLReply. The only
    // capture is the page size.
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
        // An unreadable cursor costs the whole answer: data is null, and the error path points at
        // the repositories field.
        if (!parsed)
            return QJsonObject{{"data"_L1, QJsonValue()},
                               {"errors"_L1, QJsonArray{error(u"`"_s + vars.values.value(u"cursor"_s)
                                                                  + u"` does not appear to be a valid cursor."_s,
                                                              QJsonArray{u"viewer"_s, u"repositories"_s},
                                                              u"INVALID_CURSOR_ARGUMENTS"_s)}}};
        offset = *parsed;
    }
    // Holds pointers into m_repos, so that list must not change until the page is built. Archived
    // repositories are left out because the query asks for isArchived: false; forbidden ones stay
    // in and take up a place.
    QList<const Repo*> repos;
    for (const Repo& r : m_repos) {
        if (!r.archived)
            repos.append(&r);
    }
    // Newest push first. A repository without a push date counts as 1970 and so sinks to the end,
    // and ties keep the order of m_repos, which keeps pages consistent between requests.
    std::stable_sort(repos.begin(), repos.end(), [](const Repo* a, const Repo* b) {
        return a->pushedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
            > b->pushedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    });
    const int first = m.captured(1).toInt();
    QJsonArray nodes;
    QJsonArray errors;
    // Clamped to the list: with 5 repositories, offset 3 and a page size of 10, end is 5 and the
    // loop yields items 3 and 4. An offset past the end gives an empty page, not an error.
    const int end = std::min<int>(static_cast<int>(repos.size()), offset + first);
    for (int i = offset; i < end; ++i) {
        const Repo& r = *repos[i];
        if (r.forbidden) {
            // The index in the path counts within this page, not within the whole list: the first
            // node after offset 10 is still 0. It has to be read before the null is appended.
            errors.append(forbidden(QJsonArray{u"viewer"_s, u"repositories"_s, u"nodes"_s, nodes.size()}, true));
            nodes.append(QJsonValue());
            continue;
        }
        // Each comparison adds 0 or 1, so these are counts over the data at the time of the
        // request; an issue closed by a mutation drops out of the next answer.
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
    // The cursor is made from the index just past the last node, which is where the next page
    // starts. An empty page has no last node, so its endCursor is null.
    const QJsonObject pageInfo{{"hasNextPage"_L1, end < repos.size()},
                               {"endCursor"_L1, end > offset ? QJsonValue(cursorFor(end)) : QJsonValue()}};
    QJsonObject envelope{{"data"_L1, QJsonObject{{"viewer"_L1, QJsonObject{
        {"login"_L1, login},
        {"repositories"_L1, QJsonObject{{"pageInfo"_L1, pageInfo}, {"nodes"_L1, nodes}}},
    }}}}};
    if (!errors.isEmpty())
        envelope.insert("errors"_L1, errors);
    return envelope;
}

// Answers one document that asks for several repositories under the aliases r0, r1 and so on, all
// for issues or all for milestones. The text is cut at the aliases, each piece is matched on its
// own, and the answers are put together under their aliases. A repository that cannot be answered
// becomes null with an error of its own, while the others still get their data.
std::optional<QJsonObject> FakeGitHub::batchEnvelope(const QString& text, const QJsonObject& variables, Logged& logged)
{
    // Capture 1 is the list of variable declarations, capture 2 everything between the outer
    // braces.
    static const QRegularExpression header = exact(uR"re(query\(([^)]*)\) \{ (.*) \})re"_s);
    // A lookahead consumes nothing, so each piece keeps its own alias at the front. The empty
    // piece before r0 is dropped by SkipEmptyParts.
    static const QRegularExpression split(uR"re((?=\br\d+: repository\())re"_s);
    // Captures: 1 alias, 2 and 3 the owner and name variables, 4 page size, 5 cursor variable, 6
    // states, 7 since. Captures 8 and 9, the label and project counts, come from issueNodes, so a
    // new group before it shifts the numbers read below.
    static const QRegularExpression issuePiece = exact(
        uR"re((r\d+): repository\(owner: \$(\w+), name: \$(\w+)\) \{ nameWithOwner issues\(first: (\d+)(?:, after: \$(\w+))?, states: \[(OPEN|OPEN, CLOSED)\], (?:filterBy: \{since: "([^"]*)"\}, )?orderBy: \{field: UPDATED_AT, direction: DESC\}\) \{ pageInfo \{ hasNextPage endCursor \} )re"_s
        + issueNodes + uR"re( \} \})re"_s);
    // Its first four captures mean the same as those of issuePiece, so the loop below can read
    // alias, variables and page size without asking which kind it has.
    static const QRegularExpression milestonePiece = exact(
        uR"re((r\d+): repository\(owner: \$(\w+), name: \$(\w+)\) \{ nameWithOwner milestones\(first: (\d+), states: OPEN\) \{ nodes \{ id number title description dueOn url updatedAt issues\(states: OPEN\) \{ totalCount \} \} \} \})re"_s);

    const auto h = header.match(text);
    if (!h.hasMatch() || !h.captured(2).startsWith("r0: repository("_L1))
        return std::nullopt;
    const QStringList pieces = h.captured(2).split(split, Qt::SkipEmptyParts);
    // The first piece decides for the whole document. A mixture of issues and milestones then
    // fails on a later piece and is treated as an unknown document.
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
        // The milestone pattern has no cursor group, so the name stays empty there and the cursor
        // is skipped further down.
        const QString cursorName = issues ? m.captured(5) : QString();
        QStringList used{m.captured(2), m.captured(3)};
        if (!cursorName.isEmpty())
            used.append(cursorName);
        // This abandons the whole reply, including the repositories already answered, because the
        // document itself is at fault and not one repository.
        if (!allDeclared(vars, used) || data.contains(alias))
            return errorsOnly(error(u"Variable or alias of "_s + alias + u" is not declared or used twice"_s));
        const QString asked = vars.values.value(m.captured(2)) + u'/' + vars.values.value(m.captured(3));
        // A cursor variable that is named in the document but has no value means the first page,
        // just as if the argument were absent.
        const std::optional<QString> cursor = vars.values.contains(cursorName) && !cursorName.isEmpty()
            ? std::optional(vars.values.value(cursorName))
            : std::nullopt;
        // Recorded before the lookup, so asks for unknown and forbidden repositories appear in the
        // log too.
        logged.asks.append(Ask{alias, asked, cursor});

        const Repo* r = repo(asked);
        if (!r) {
            data.insert(alias, QJsonValue());
            errors.append(error(u"Could not resolve to a Repository with the name '"_s + asked + u"'."_s,
                                QJsonArray{alias}, u"NOT_FOUND"_s));
            continue;
        }
        if (r->forbidden) {
            data.insert(alias, QJsonValue());
            errors.append(forbidden(QJsonArray{alias}, true));
            continue;
        }
        const int first = m.captured(4).toInt();
        if (!issues) {
            QList<const Milestone*> open;
            // Milestones are returned in the order of m_milestones, as the document names no
            // order, and are cut to the page size without any page info.
            for (const Milestone& ms : m_milestones) {
                if (ms.repo == r->nameWithOwner && !ms.closed)
                    open.append(&ms);
            }
            QJsonArray nodes;
            for (const Milestone* ms : open.mid(0, first)) {
                int openIssues = 0;
                // An issue without a milestone holds an empty optional, which never equals a
                // number, so it is not counted.
                for (const Issue& issue : m_issues)
                    openIssues += issue.repo == ms->repo && issue.milestone == ms->number && !issue.closed;
                nodes.append(QJsonObject{
                    {"id"_L1, ms->id},
                    {"number"_L1, ms->number},
                    {"title"_L1, ms->title},
                    {"description"_L1, ms->description ? QJsonValue(*ms->description) : QJsonValue()},
                    {"dueOn"_L1, isoOrNull(ms->dueOn)},
                    {"url"_L1, url().toString() + u'/' + ms->repo + u"/milestone/"_s + QString::number(ms->number)},
                    {"updatedAt"_L1, IsoDate::format(ms->updatedAt)},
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
            // Unlike in viewerEnvelope, a bad cursor blanks only this alias; the remaining
            // repositories are still answered.
            if (!parsed) {
                data.insert(alias, QJsonValue());
                errors.append(error(u"`"_s + *cursor + u"` does not appear to be a valid cursor."_s,
                                    QJsonArray{alias, u"issues"_s}, u"INVALID_CURSOR_ARGUMENTS"_s));
                continue;
            }
            offset = *parsed;
        }
        const bool withClosed = m.captured(6) == "OPEN, CLOSED"_L1;
        // An absent filter and an unreadable date both leave this empty, so the check below looks
        // at the captured text again to tell them apart.
        const std::optional<QDateTime> since = m.captured(7).isEmpty() ? std::nullopt : IsoDate::parse(m.captured(7));
        if (!m.captured(7).isEmpty() && !since)
            return errorsOnly(error(u"Argument 'since' on InputObject 'IssueFilters' has an invalid value"_s));
        QList<const Issue*> listed;
        for (const Issue* issue : issuesOf(r->nameWithOwner)) {
            // The bound is inclusive: an issue updated exactly at `since` is listed again.
            if ((withClosed || !issue->closed) && (!since || issue->updatedAt >= *since))
                listed.append(issue);
        }
        // Most recently updated first. Issues with the same time are ordered by the higher number,
        // so the split into pages does not depend on how they are stored.
        std::stable_sort(listed.begin(), listed.end(), [](const Issue* a, const Issue* b) {
            return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->number > b->number;
        });
        QJsonArray nodes;
        // With 120 issues, a page size of 50 and a cursor at 100, end is min(120, 150) = 120: the
        // page holds 20 nodes and hasNextPage is false.
        const int end = std::min<int>(static_cast<int>(listed.size()), offset + first);
        for (int i = offset; i < end; ++i)
            nodes.append(issueNode(*listed[i], m.captured(8).toInt(), m.captured(9).toInt(),
                                   QJsonArray{alias, u"issues"_s, u"nodes"_s, nodes.size()}, errors));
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

} // namespace tessaly::test
