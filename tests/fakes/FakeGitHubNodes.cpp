// The node queries and the mutations of the fake GitHub: a milestone's
// issues, an issue's detail and body, and the issue edits.
#include "fakes/FakeGitHub.h"

#include "fakes/FakeGraphQL.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tessaly::test {

using namespace fakegraphql;

// Answers the documents that look up one node by its id: a milestone's issues, an issue's body
// with or without comments, and its latest comments. The pattern that matched decides the shape of
// the answer, while the id decides which object is found; if the two do not fit, the node is an
// empty object. Returning nullopt lets graphQLReply go on to the mutations.
std::optional<QJsonObject> FakeGitHub::nodeEnvelope(const QString& text, const QJsonObject& variables)
{
    // Captures: 1 the cursor's declaration, 2 page size, 3 the after argument, 4 and 5 the label
    // and project counts from issueNodes. Declaration and argument are optional separately, so a
    // document that has one without the other is still recognised and can be judged below.
    static const QRegularExpression milestoneIssues = exact(
        uR"re(query\(\$id: ID!(, \$cursor: String)?\) \{ node\(id: \$id\) \{ \.\.\. on Milestone \{ repository \{ nameWithOwner \} issues\(first: (\d+)(, after: \$cursor)?, orderBy: \{field: CREATED_AT, direction: ASC\}\) \{ pageInfo \{ hasNextPage endCursor \} )re"_s
        + issueNodes + uR"re( \} \} \} \})re"_s);
    static const QRegularExpression detail = exact(
        uR"re(query\(\$id: ID!\) \{ node\(id: \$id\) \{ \.\.\. on Issue \{ body comments\(first: (\d+)\) \{ totalCount nodes \{ id body createdAt url author \{ login \} \} \} \} \} \})re"_s);
    static const QRegularExpression body = exact(
        uR"re(query\(\$id: ID!\) \{ node\(id: \$id\) \{ \.\.\. on Issue \{ body \} \} \})re"_s);
    static const QRegularExpression latest = exact(
        uR"re(query\(\$id: ID!, \$before: String\) \{ node\(id: \$id\) \{ \.\.\. on Issue \{ comments\(last: (\d+), before: \$before\) \{ pageInfo \{ hasPreviousPage startCursor \} nodes \{ body createdAt viewerDidAuthor \} \} timelineItems\(last: 1, itemTypes: \[REOPENED_EVENT\]\) \{ nodes \{ \.\.\. on ReopenedEvent \{ createdAt \} \} \} \} \} \})re"_s);

    const auto mi = milestoneIssues.match(text);
    const auto de = detail.match(text);
    const auto bo = body.match(text);
    const auto la = latest.match(text);
    // This document declares $before and not $cursor, so it goes off before the variables are
    // checked against the declarations of the other three.
    if (la.hasMatch())
        return latestCommentsEnvelope(la.captured(1).toInt(), variables);
    if (!mi.hasMatch() && !de.hasMatch() && !bo.hasMatch())
        return std::nullopt;
    // The opposite case, a cursor declared but not used, is let through; its value is then ignored
    // and the first page returned.
    if (mi.hasMatch() && !mi.captured(3).isEmpty() && mi.captured(1).isEmpty())
        return errorsOnly(error(u"Variable $cursor is used by anonymous query but not declared"_s));
    // The variables are checked against what the document really declares, so the cursor belongs
    // in the list only if its declaration was captured.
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
        // The search starts from the milestone's repository because milestone numbers repeat
        // between repositories. Closed issues are included, as the document sets no filter on
        // states.
        for (const Issue* i : issuesOf(foundMilestone->repo)) {
            if (i->milestone == foundMilestone->number)
                listed.append(i);
        }
        // The document asks for creation order; the issue number, ascending, serves as that order.
        std::stable_sort(listed.begin(), listed.end(), [](const Issue* a, const Issue* b) { return a->number < b->number; });
        const int first = mi.captured(2).toInt();
        // With 3 issues and a page size of 2, the first page ends at 2 and hands out a cursor for
        // 2. The second starts there and ends at min(3, 4) = 3, so hasNextPage turns false.
        const int end = std::min<int>(static_cast<int>(listed.size()), offset + first);
        QJsonArray nodes;
        QJsonArray errors;
        for (int i = offset; i < end; ++i)
            nodes.append(issueNode(*listed[i], mi.captured(4).toInt(), mi.captured(5).toInt(),
                                   QJsonArray{u"node"_s, u"issues"_s, u"nodes"_s, nodes.size()}, errors));
        const QJsonObject pageInfo{{"hasNextPage"_L1, end < listed.size()},
                                   {"endCursor"_L1, end > offset ? QJsonValue(cursorFor(end)) : QJsonValue()}};
        QJsonObject envelope = node({{"repository"_L1, QJsonObject{{"nameWithOwner"_L1, foundMilestone->repo}}},
                                     {"issues"_L1, QJsonObject{{"pageInfo"_L1, pageInfo}, {"nodes"_L1, nodes}}}});
        if (!errors.isEmpty())
            envelope.insert("errors"_L1, errors);
        return envelope;
    }
    // The id belongs to a milestone but the document asks for an issue, so its fragment selects
    // nothing.
    if (!foundIssue)
        return node({});
    const QJsonValue bodyValue = foundIssue->body;
    // Past this point only the detail document is left, so its capture can be read without another
    // check.
    if (bo.hasMatch())
        return node({{"body"_L1, bodyValue}});
    QJsonArray comments;
    // The page is cut from the start of the list, but totalCount below reports the full number: 30
    // comments with a page size of 20 give 20 nodes and a count of 30.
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

// Answers the page of an issue's newest comments together with its last reopening. The document
// has already been recognised by nodeEnvelope, so this returns a plain envelope and reports each
// failure inside it.
QJsonObject FakeGitHub::latestCommentsEnvelope(int last, const QJsonObject& variables)
{
    const Declared vars = declared(u"$id: ID!, $before: String"_s, variables);
    if (vars.failure)
        return *vars.failure;
    const QString id = vars.values.value(u"id"_s);
    const Issue* found = issue(id);
    if (!found)
        return QJsonObject{{"data"_L1, QJsonObject{{"node"_L1, QJsonValue()}}},
                           {"errors"_L1, QJsonArray{error(u"Could not resolve to a node with the global id of '"_s + id
                                                              + u"'"_s,
                                                          QJsonArray{u"node"_s}, u"NOT_FOUND"_s)}}};
    // The `last` comments before the cursor (an offset into the issue's
    // comments, oldest first), as GitHub pages backwards.
    int end = static_cast<int>(found->comments.size());
    if (vars.values.contains(u"before"_s)) {
        const auto parsed = offsetOf(vars.values.value(u"before"_s));
        if (!parsed)
            return errorsOnly(error(u"`"_s + vars.values.value(u"before"_s) + u"` does not appear to be a valid cursor."_s,
                                    QJsonArray{u"node"_s, u"comments"_s}, u"INVALID_CURSOR_ARGUMENTS"_s));
        // A cursor beyond the last comment is treated as the end of the list.
        end = std::min(end, *parsed);
    }
    // With 7 comments and `last` 3, the pages cover 4 to 6, then 1 to 3, then only 0, where max()
    // stops the start from going negative.
    const int start = std::max(0, end - last);
    QJsonArray nodes;
    for (int i = start; i < end; ++i) {
        const Comment& c = found->comments[i];
        // A comment without an author compares unequal to the login, so it counts as someone
        // else's.
        nodes.append(QJsonObject{{"body"_L1, c.body},
                                 {"createdAt"_L1, IsoDate::format(c.createdAt)},
                                 {"viewerDidAuthor"_L1, c.author == login}});
    }
    QJsonArray reopened;
    // Only the final entry is sent because the document asks for last: 1, so reopenedAt has to be
    // kept with the oldest first.
    if (!found->reopenedAt.isEmpty())
        reopened.append(QJsonObject{{"createdAt"_L1, IsoDate::format(found->reopenedAt.last())}});
    // startCursor marks the first comment returned. Sent back as `before`, it is the exclusive end
    // of the next older page, so no comment is repeated or skipped.
    const QJsonObject pageInfo{{"hasPreviousPage"_L1, start > 0},
                               {"startCursor"_L1, end > start ? QJsonValue(cursorFor(start)) : QJsonValue()}};
    return QJsonObject{{"data"_L1, QJsonObject{{"node"_L1, QJsonObject{
        {"comments"_L1, QJsonObject{{"pageInfo"_L1, pageInfo}, {"nodes"_L1, nodes}}},
        {"timelineItems"_L1, QJsonObject{{"nodes"_L1, reopened}}},
    }}}}};
}

// Recognises the three issue edits, checks the variables and changes the stored issue in place, so
// later queries see the result. All refusals come before the first change and leave the issue as
// it was.
std::optional<QJsonObject> FakeGitHub::mutationEnvelope(const QString& text, const QJsonObject& variables)
{
    static const QRegularExpression update = exact(
        uR"re(mutation\(\$id: ID!, \$body: String!\) \{ updateIssue\(input: \{id: \$id, body: \$body\}\) \{ issue \{ updatedAt \} \} \})re"_s);
    static const QRegularExpression comment = exact(
        uR"re(mutation\(\$id: ID!, \$body: String!\) \{ addComment\(input: \{subjectId: \$id, body: \$body\}\) \{ clientMutationId \} \})re"_s);
    static const QRegularExpression close = exact(
        uR"re(mutation\(\$id: ID!\) \{ closeIssue\(input: \{issueId: \$id, stateReason: COMPLETED\}\) \{ issue \{ updatedAt \} \} \})re"_s);

    // The mutation's name has three uses: it is the key of the result, the path of an error, and
    // the switch between the edits below.
    QString field;
    QString declarations = u"$id: ID!, $body: String!"_s;
    if (update.match(text).hasMatch()) {
        field = u"updateIssue"_s;
    } else if (comment.match(text).hasMatch()) {
        field = u"addComment"_s;
    } else if (close.match(text).hasMatch()) {
        field = u"closeIssue"_s;
        // Closing takes no body, so checking against the longer list would ask for a variable the
        // document does not declare.
        declarations = u"$id: ID!"_s;
    } else {
        return std::nullopt;
    }
    const Declared vars = declared(declarations, variables);
    if (vars.failure)
        return vars.failure;
    const QString id = vars.values.value(u"id"_s);
    // A refused mutation has its own field set to null under data, with the error's path naming
    // that field.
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
    // Replaces the whole body and returns the new time. A locked issue can still be edited; only
    // commenting looks at the lock.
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
        // The document sends no clientMutationId, so there is none to echo, and the new updatedAt
        // is not reported here. A client has to query the issue again to learn it.
        return done(QJsonObject{{"clientMutationId"_L1, QJsonValue()}});
    }
    // Only closeIssue gets this far. The refusal is checked before the state, so it also applies
    // to an issue that is already closed.
    if (target->closeRefused)
        return refused(u"Resource not accessible by integration"_s, u"FORBIDDEN"_s);
    // Closing a closed issue changes nothing, as on GitHub.
    if (!target->closed) {
        target->closed = true;
        target->updatedAt = stamp();
    }
    // For an issue that was already closed this is its old, unchanged time.
    return done(QJsonObject{{"issue"_L1, QJsonObject{{"updatedAt"_L1, IsoDate::format(target->updatedAt)}}}});
}

} // namespace tessaly::test
