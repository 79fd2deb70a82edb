// The read operations of GitHubAPI: issues and milestones of many
// repositories in aliased batches, a milestone's issues, an issue's detail
// and body.
#include "github/GitHubAPI.h"

#include "core/AnswerDecoder.h"
#include "core/IsoDate.h"
#include "core/OffThread.h"
#include "core/PageLimit.h"
#include "github/DueMarker.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Repositories asked for in one GraphQL document. 25 repositories make three batches of 10, 10 and
// 5, and each batch is paged to its end before the next one starts.
constexpr qsizetype issueBatch = 10;
// Larger than issueBatch because each repository brings at most 50 milestones here: 20 × 50 keeps
// a reply at 1000 milestones or fewer.
constexpr qsizetype milestoneBatch = 20;

// Shared by issuesOf and milestoneIssuesOf and read back by issueNode, so a field added or dropped
// here has to change there too. Labels past the sixth and project items past the fifth are not
// fetched.
const QString issueFields = u"nodes { id number title url updatedAt state body labels(first: 6) { nodes { name } } "
                            "milestone { title } projectItems(first: 5) { nodes { project { title } } } }"_s;

// "owner/name" → (owner, name), split once; a missing piece is empty.
// Owners and names go to GitHub as variables, never into the document
// text, so whatever they hold cannot change the query.
QPair<QString, QString> split(const QString& repository)
{
    // Only views of `repository` are moved along; text is copied at the return. "/a//b/c" becomes
    // "a//b/c", is cut at index 1, and gives ("a", "b/c"): slashes around the cut are dropped, a
    // later one stays in the name.
    QStringView rest(repository);
    while (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return {rest.toString(), QString()};
    QStringView name = rest.sliced(slash + 1);
    while (name.startsWith(u'/'))
        name = name.sliced(1);
    return {rest.first(slash).toString(), name.toString()};
}

// Keeps the state text beside the issue because the callers use it differently: issuesOf and
// issueFromReply make an open flag for ListedIssue of it, milestoneIssuesOf sets the issue's own
// `closed`.
struct Node {
    GitHubIssue issue;
    QString state;
};

// One issue node of a reply, in the repository as the reply spells it.
Node issueNode(const JsonObject& n, const QString& nameWithOwner)
{
    Node node;
    GitHubIssue& issue = node.issue;
    // string() and integer() are the required reads and throw JsonError, so one node without an
    // id, title or number fails the whole answer. The opt… reads further down let a field be
    // absent.
    issue.id = n.string("id"_L1);
    issue.repo = nameWithOwner;
    issue.number = n.integer("number"_L1);
    issue.title = n.string("title"_L1);
    issue.url = n.string("url"_L1);
    issue.updatedAt = IsoDate::read(n, "updatedAt"_L1);
    node.state = n.string("state"_L1);
    // The due date is taken from the text of the body, the only use made of `body` here; dropping
    // it from issueFields would lose the due dates.
    issue.due = DueMarker::read(n.optString("body"_L1));
    if (const auto labels = n.optObject("labels"_L1)) {
        QStringList names;
        for (const JsonObject& label : labels->presentObjects("nodes"_L1))
            names.append(label.string("name"_L1));
        issue.labels = names;
    }
    if (const auto milestone = n.optObject("milestone"_L1))
        issue.milestone = milestone->string("title"_L1);
    // An item without a project object is passed over, so there can be fewer titles than items.
    if (const auto items = n.optObject("projectItems"_L1)) {
        QStringList titles;
        for (const JsonObject& item : items->presentObjects("nodes"_L1)) {
            if (const auto project = item.optObject("project"_L1))
                titles.append(project->string("title"_L1));
        }
        issue.projects = titles;
    }
    return node;
}

// The next cursor of a page, or none when paging ends there: no next page,
// no cursor, or a cursor already followed (which would loop forever).
std::optional<QString> nextCursor(const JsonObject& pageInfo, QSet<QString>& seen)
{
    const std::optional<QString> cursor = pageInfo.optString("endCursor"_L1);
    if (!pageInfo.boolean("hasNextPage"_L1) || !cursor || seen.contains(*cursor))
        return std::nullopt;
    // The cursor counts as followed once it is handed out, so the same set has to accompany a
    // listing through all its pages: issuesOf carries it in Pending, milestoneIssuesOf keeps it
    // beside its loop.
    seen.insert(*cursor);
    return cursor;
}

// A repository still to be asked for in a batch.
struct Pending {
    QString repository; // as the caller passed it
    // None asks for the first page; the query then has no `after` argument at all.
    std::optional<QString> cursor;
    // Kept per repository, since each one is paged on its own.
    QSet<QString> seen;
};

// What a page of a batch brought: its issues, and the repositories that
// have more.
struct Page {
    QList<GitHubAPI::ListedIssue> issues;
    // Becomes the next round's `pending`. Aliases are numbered by position in that list, so r0 may
    // stand for another repository in the next round.
    QList<Pending> next;
};

} // namespace

QString GitHubAPI::iso(const QDateTime& instant)
{
    return IsoDate::format(instant);
}

GitHubAPI::ListedIssue GitHubAPI::issueFromReply(const JsonObject& node, const QString& nameWithOwner)
{
    Node decoded = issueNode(node, nameWithOwner);
    // The state is still whole after the move, which takes only the `issue` member. Any state
    // other than OPEN gives false.
    return {std::move(decoded.issue), decoded.state == u"OPEN"_s};
}

GitHubMilestone GitHubAPI::milestoneFromReply(const JsonObject& n, const QString& nameWithOwner)
{
    GitHubMilestone m;
    m.id = n.string("id"_L1);
    m.repo = nameWithOwner;
    m.title = n.string("title"_L1);
    m.dueOn = IsoDate::readOptional(n, "dueOn"_L1);
    m.url = n.string("url"_L1);
    // totalCount counts whatever the query selected. It is the number of open issues only because
    // milestonesOf asks for issues(states: OPEN); another query feeding this method needs the same
    // filter.
    m.openIssues = n.object("issues"_L1).integer("totalCount"_L1);
    m.number = n.integer("number"_L1);
    m.description = n.optString("description"_L1);
    m.updatedAt = IsoDate::readOptional(n, "updatedAt"_L1);
    return m;
}

// This and the public methods below are not coroutines themselves. Each passes a copy of *this to
// a static coroutine, whose frame then owns the API object and the arguments, so the task does not
// depend on the object it was called on. answer::naming() adds the origin for failures to read an
// answer.
QCoro::Task<QList<GitHubAPI::ListedIssue>> GitHubAPI::issues(QStringList repositories,
                                                             std::optional<QDateTime> since) const
{
    return answer::naming(origin(), issuesOf(*this, std::move(repositories), std::move(since)));
}

QCoro::Task<QList<GitHubMilestone>> GitHubAPI::milestones(QStringList repositories) const
{
    return answer::naming(origin(), milestonesOf(*this, std::move(repositories)));
}

QCoro::Task<QList<GitHubIssue>> GitHubAPI::milestoneIssues(QString id) const
{
    return answer::naming(origin(), milestoneIssuesOf(*this, std::move(id)));
}

QCoro::Task<IssueDetailData> GitHubAPI::issueDetail(QString id) const
{
    return answer::naming(origin(), issueDetailOf(*this, std::move(id)));
}

QCoro::Task<QString> GitHubAPI::issueBody(QString id) const
{
    return answer::naming(origin(), issueBodyOf(*this, std::move(id)));
}

QCoro::Task<QString> GitHubAPI::viewerLogin() const
{
    return answer::naming(origin(), viewerLoginOf(*this));
}

QCoro::Task<GitHubAPI::LatestComments> GitHubAPI::latestComments(QString issueID, QDateTime since) const
{
    return answer::naming(origin(), latestCommentsOf(*this, std::move(issueID), std::move(since)));
}

// Issues come back by batch, then by round, then by repository. Newest first holds within one
// repository only, and a repository passed twice is listed twice.
QCoro::Task<QList<GitHubAPI::ListedIssue>> GitHubAPI::issuesOf(GitHubAPI api, QStringList repositories,
                                                               std::optional<QDateTime> since)
{
    // Without `since` only open issues are asked for. With it closed ones come as well, so a
    // caller can see that an issue was closed after that instant.
    const QString states = since ? u"[OPEN, CLOSED]"_s : u"[OPEN]"_s;
    // Ends in a comma and a space because orderBy follows it directly in the argument list.
    const QString filter = since ? u"filterBy: {since: \""_s + iso(*since) + u"\"}, "_s : QString();
    QList<QList<ListedIssue>> pages;
    qsizetype received = 0;
    // The first page of each batch is not counted: the number of batches
    // follows from the repositories, which are bounded on their own.
    PageLimit limit(MaxIssuePages + 1, MaxIssues, origin());
    for (qsizetype start = 0; start < repositories.size(); start += issueBatch) {
        QList<Pending> pending;
        for (const QString& repository : repositories.mid(start, issueBatch))
            pending.append({repository, std::nullopt, {}});
        // Each round asks for one page of every repository that has more. If two of ten have over
        // 100 open issues, the second request holds just those two, as r0 and r1.
        while (!pending.isEmpty()) {
            QStringList declarations;
            QStringList lines;
            Variables variables;
            for (qsizetype i = 0; i < pending.size(); ++i) {
                const QString n = QString::number(i);
                const auto [owner, name] = split(pending[i].repository);
                variables.insert(u'o' + n, owner);
                variables.insert(u'n' + n, name);
                declarations.append(u"$o"_s + n + u": String!, $n"_s + n + u": String!"_s);
                QString after;
                // $c is declared only where an `after` uses it, because GraphQL refuses a document
                // that declares a variable it does not use.
                if (pending[i].cursor) {
                    variables.insert(u'c' + n, *pending[i].cursor);
                    declarations.append(u"$c"_s + n + u": String"_s);
                    after = u", after: $c"_s + n;
                }
                // The alias is required: without it several `repository` fields with different
                // arguments would conflict in one document. The index i is the sole link between
                // variables, alias and the entry in `pending` when the reply is read.
                lines.append(u'r' + n + u": repository(owner: $o"_s + n + u", name: $n"_s + n
                             + u") { nameWithOwner\n  issues(first: 100"_s + after + u", states: "_s + states + u", "_s
                             + filter + u"orderBy: {field: UPDATED_AT, direction: DESC}) {\n"
                                        "    pageInfo { hasNextPage endCursor }\n    "_s
                             + issueFields + u" } }"_s);
            }
            // For one repository on its first page: query($o0: String!, $n0: String!) { r0:
            // repository(owner: $o0, name: $n0) { … } }.
            const QString query = u"query("_s + declarations.join(u", "_s) + u") { "_s + lines.join(u'\n') + u" }"_s;
            const JsonObject data = co_await api.graphQL(query, variables);

            // A page of a batch holds up to a thousand issues: they are made
            // on a worker (on the window's thread they held a pass for some
            // 15 ms).
            auto read = [data, pending]() mutable {
                // Works on captured copies, so the coroutine's own `pending` is not changed from
                // the worker. `mutable` lets nextCursor add to the copy's `seen`, which goes on
                // through page.next.
                Page page;
                for (qsizetype i = 0; i < pending.size(); ++i) {
                    // Has to be a named variable: the QLatin1StringView made from it only points
                    // at its bytes.
                    const QByteArray alias = 'r' + QByteArray::number(i);
                    const auto repo = data.optObject(QLatin1StringView(alias));
                    // A repository skipped here does not enter page.next either, so it is not
                    // asked for again.
                    if (!repo)
                        continue; // GitHub did not resolve it; its error came with the data
                    const QString nameWithOwner = repo->string("nameWithOwner"_L1);
                    const JsonObject issues = repo->object("issues"_L1);
                    const JsonObject pageInfo = issues.object("pageInfo"_L1);
                    for (const JsonObject& n : issues.presentObjects("nodes"_L1)) {
                        Node node = issueNode(n, nameWithOwner);
                        page.issues.append({std::move(node.issue), node.state == u"OPEN"_s});
                    }
                    Pending& entry = pending[i];
                    if (const auto cursor = nextCursor(pageInfo, entry.seen))
                        page.next.append({entry.repository, cursor, entry.seen});
                }
                return page;
            };
            Page page = co_await offThread(std::move(read));
            // offThread() is given no cancel flag, so a cancellation during the decoding is
            // noticed here.
            api.m_options.cancel.check();
            // Read before the issues are moved out on the next line; afterwards the size would be
            // lost. The sum runs over all batches and later sizes the joined list.
            received += page.issues.size();
            pages.append(std::move(page.issues));
            limit.items(received);
            // A round counts once however many repositories it holds: a batch done in three rounds
            // adds two.
            if (!page.next.isEmpty())
                limit.nextPage();
            pending = std::move(page.next);
        }
    }
    // With no page or a single one there is nothing to join, and the trip to the worker is spared.
    if (pages.size() <= 1)
        co_return pages.isEmpty() ? QList<ListedIssue>() : std::move(pages.first());
    // Joined on a worker too: the list of thousands grown a page at a time
    // on the window's thread moved every issue again at each growth.
    auto join = [pages = std::move(pages), received]() mutable {
        QList<ListedIssue> all;
        all.reserve(received);
        for (QList<ListedIssue>& page : pages) {
            for (ListedIssue& issue : page)
                all.append(std::move(issue));
            // Frees each page's storage as soon as its issues have moved, rather than holding all
            // pages until the join ends.
            page = {};
        }
        return all;
    };
    QList<ListedIssue> result = co_await offThread(std::move(join));
    api.m_options.cancel.check();
    co_return result;
}

// Not paged: the query asks for no cursor, so a repository gives at most its first 50 open
// milestones. Batches go out one after another, and the result follows the order of
// `repositories`.
QCoro::Task<QList<GitHubMilestone>> GitHubAPI::milestonesOf(GitHubAPI api, QStringList repositories)
{
    QList<GitHubMilestone> result;
    for (qsizetype start = 0; start < repositories.size(); start += milestoneBatch) {
        const QStringList batch = repositories.mid(start, milestoneBatch);
        QStringList declarations;
        QStringList lines;
        Variables variables;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QString n = QString::number(i);
            const auto [owner, name] = split(batch[i]);
            variables.insert(u'o' + n, owner);
            variables.insert(u'n' + n, name);
            declarations.append(u"$o"_s + n + u": String!, $n"_s + n + u": String!"_s);
            lines.append(u'r' + n + u": repository(owner: $o"_s + n + u", name: $n"_s + n
                         + u") { nameWithOwner milestones(first: 50, states: OPEN) { nodes { id number title "
                           "description dueOn url updatedAt issues(states: OPEN) { totalCount } } } }"_s);
        }
        const QString query = u"query("_s + declarations.join(u", "_s) + u") { "_s + lines.join(u'\n') + u" }"_s;
        const JsonObject data = co_await api.graphQL(query, variables);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QByteArray alias = 'r' + QByteArray::number(i);
            const auto repo = data.optObject(QLatin1StringView(alias));
            // An unresolved repository adds nothing, and the others in the batch are still read.
            if (!repo)
                continue;
            const QString nameWithOwner = repo->string("nameWithOwner"_L1);
            for (const JsonObject& n : repo->object("milestones"_L1).presentObjects("nodes"_L1))
                result.append(milestoneFromReply(n, nameWithOwner));
        }
    }
    co_return result;
}

QCoro::Task<QList<GitHubIssue>> GitHubAPI::milestoneIssuesOf(GitHubAPI api, QString id)
{
    // No `states` argument, so open and closed issues both come. In ascending order of creation,
    // an issue added during paging lands at the end and does not shift the pages already read.
    const QString query = u"query($id: ID!, $cursor: String) { node(id: $id) { ... on Milestone { "
                          "repository { nameWithOwner }\n"
                          "  issues(first: 100, after: $cursor, orderBy: {field: CREATED_AT, direction: ASC}) {\n"
                          "    pageInfo { hasNextPage endCursor }\n    "_s
        + issueFields + u" } } } }"_s;
    QList<GitHubIssue> result;
    std::optional<QString> cursor;
    QSet<QString> seen;
    PageLimit limit(MaxMilestoneIssuePages, MaxMilestoneIssues, origin());
    for (;;) {
        Variables variables;
        variables.insert(u"id"_s, id);
        if (cursor)
            variables.insert(u"cursor"_s, *cursor);
        const JsonObject data = co_await api.graphQL(query, variables);
        const auto node = data.optObject("node"_L1);
        // Ends the listing with what earlier pages brought; on the first page that is an empty
        // list.
        if (!node)
            break;
        const QString nameWithOwner = node->object("repository"_L1).string("nameWithOwner"_L1);
        const JsonObject issues = node->object("issues"_L1);
        for (const JsonObject& n : issues.presentObjects("nodes"_L1)) {
            Node decoded = issueNode(n, nameWithOwner);
            decoded.issue.closed = decoded.state != u"OPEN"_s;
            result.append(std::move(decoded.issue));
        }
        // Checked after each page with the running total, while nextPage() is reached only if
        // another request follows.
        limit.items(result.size());
        cursor = nextCursor(issues.object("pageInfo"_L1), seen);
        if (!cursor)
            break;
        limit.nextPage();
    }
    co_return result;
}

QCoro::Task<IssueDetailData> GitHubAPI::issueDetailOf(GitHubAPI api, QString id)
{
    const QString query = u"query($id: ID!) { node(id: $id) { ... on Issue { body\n"
                          "  comments(first: 100) { totalCount nodes { id body createdAt url author { login } } } } } }"_s;
    // (Variables are built apart: GCC 12 fails on a braced list inside co_await.)
    const Variables variables{{u"id"_s, id}};
    const JsonObject data = co_await api.graphQL(query, variables);
    const JsonObject node = data.object("node"_L1);
    const JsonObject comments = node.object("comments"_L1);
    IssueDetailData detail;
    detail.body = node.string("body"_L1);
    for (const JsonObject& c : comments.presentObjects("nodes"_L1))
        detail.comments.append(IssueComment::fromReply(c));
    // GitHub's total, not the size of the list: for an issue with 130 comments, `comments` holds
    // the first 100 and this is 130.
    detail.commentCount = comments.integer("totalCount"_L1);
    co_return detail;
}

QCoro::Task<QString> GitHubAPI::issueBodyOf(GitHubAPI api, QString id)
{
    const Variables variables{{u"id"_s, id}};
    const JsonObject data =
        co_await api.graphQL(u"query($id: ID!) { node(id: $id) { ... on Issue { body } } }"_s, variables);
    co_return data.object("node"_L1).string("body"_L1);
}

// `viewer` is the account the request is authenticated as, so no variable is needed.
QCoro::Task<QString> GitHubAPI::viewerLoginOf(GitHubAPI api)
{
    const JsonObject data = co_await api.graphQL(u"query { viewer { login } }"_s);
    co_return data.object("viewer"_L1).string("login"_L1);
}

// Walks backwards from the newest comment, 100 at a time. The last page is kept whole, so the
// result can include comments older than `since`; a caller that wants only newer ones has to
// filter.
QCoro::Task<GitHubAPI::LatestComments> GitHubAPI::latestCommentsOf(GitHubAPI api, QString issueID, QDateTime since)
{
    const QString query = u"query($id: ID!, $before: String) { node(id: $id) { ... on Issue {\n"
                          "  comments(last: 100, before: $before) { pageInfo { hasPreviousPage startCursor }\n"
                          "    nodes { body createdAt viewerDidAuthor } }\n"
                          "  timelineItems(last: 1, itemTypes: [REOPENED_EVENT]) { nodes { ... on ReopenedEvent { createdAt } } }"
                          " } } }"_s;
    LatestComments result;
    std::optional<QString> before;
    QSet<QString> seen;
    // The 100 is the page size in the query and has to change with it. The cast makes the product
    // in qsizetype.
    PageLimit limit(MaxCommentPages, qsizetype(MaxCommentPages) * 100, origin());
    for (bool first = true;; first = false) {
        Variables variables;
        variables.insert(u"id"_s, issueID);
        if (before)
            variables.insert(u"before"_s, *before);
        const JsonObject data = co_await api.graphQL(query, variables);
        const JsonObject node = data.object("node"_L1);
        // The reopening is the same whichever comment page is asked for, so it is read once. With
        // no such event lastReopened is left untouched.
        if (first) {
            for (const JsonObject& event : node.object("timelineItems"_L1).presentObjects("nodes"_L1))
                result.lastReopened = IsoDate::readOptional(event, "createdAt"_L1);
        }
        const JsonObject comments = node.object("comments"_L1);
        QList<LatestComments::Comment> page;
        for (const JsonObject& c : comments.presentObjects("nodes"_L1))
            page.append({c.string("body"_L1), IsoDate::read(c, "createdAt"_L1), c.boolean("viewerDidAuthor"_L1)});
        // Each page is older than the ones before it and goes in front. 250 comments arrive as
        // 151–250, 51–150 and 1–50 and end up in order from 1 to 250.
        result.comments = page + result.comments;
        limit.items(result.comments.size());
        // Back far enough: the oldest comment of the page is older than
        // `since`, or there is none before it.
        const JsonObject pageInfo = comments.object("pageInfo"_L1);
        const std::optional<QString> cursor = pageInfo.optString("startCursor"_L1);
        // isEmpty() has to be tested first, as first() needs an element. The comparison is strict:
        // a comment made exactly at `since` does not stop the walk, since earlier ones may share
        // that instant.
        if (page.isEmpty() || page.first().createdAt < since || !pageInfo.boolean("hasPreviousPage"_L1) || !cursor
            || seen.contains(*cursor))
            break;
        seen.insert(*cursor);
        before = cursor;
        limit.nextPage();
    }
    co_return result;
}

} // namespace tessaly
