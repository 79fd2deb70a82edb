/*
 * Turns a snapshot of the GitHub store into the sidebar's scopes and the list's rows, and moves
 * scope, column and selection by key. A Source is filtered by scope and query in issueRefs(), put
 * in due order through sortedIssues() and scopeGroupRefs(), or groupRefs() for a project's loose
 * issues, and laid out as rows by makeRows(), from which both items() and handle() read. The const
 * rules share mutable caches that hold the issue list they were made from, so comparing data
 * pointer and size tells whether they still fit. Pointers and indices handed between the steps
 * refer to that list's storage, which must stay unchanged while they are used.
 */
#include "github_ui/GitHubNavigator.h"

#include "core/DayFormatter.h"
#include "core/ScalarOrder.h"
#include "github/Deadline.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tessaly {

// Hashes the same two parts that operator== compares, so equal scopes hash equally, while a
// project and a repository with the same text still differ by kind.
size_t qHash(const GitHubScope& scope, size_t seed)
{
    return qHashMulti(seed, int(scope.kind()), scope.payload());
}

namespace {

// The owner of "owner/name": its first non-empty piece, or "".
QString ownerOf(const QString& nameWithOwner)
{
    // "octo/app" gives "octo"; a text of slashes alone has no piece and falls through to the empty
    // result.
    for (const QStringView piece : QStringView(nameWithOwner).tokenize(u'/', Qt::SkipEmptyParts))
        return piece.toString();
    return {};
}

// An issue whose closed state is absent counts as open.
bool isClosed(const GitHubIssue& issue)
{
    return issue.closed.value_or(false);
}

// repo + "\n" + milestone title: how a milestone is known within its repository.
QString milestoneKey(const QString& repo, const QString& title)
{
    // The line break keeps the two parts apart: without it, repo "o/a" with title "bc" and repo
    // "o/ab" with title "c" would give the same key.
    return repo + u'\n' + title;
}

} // namespace

// Copies the lists (cheaply, as they are implicitly shared) but also keeps a pointer to the store,
// which repos(), projectList() and milestoneIssues ask later. A Source made here must therefore
// not outlive the store.
GitHubNavigator::Source GitHubNavigator::Source::of(const GitHubModel& github)
{
    Source source;
    source.ready = github.phase() == GitHubModel::Phase::Ready;
    source.login = github.login();
    source.issues = github.issues();
    source.milestones = github.milestones();
    source.searchTexts = github.searchTexts();
    source.store = &github;
    source.now = github.clock().now();
    const GitHubModel* store = &github;
    // Looks the milestone up by id at the time of the call, since the store's cache is asked with
    // the milestone itself. An id the store does not list gives no value, not an empty list.
    source.milestoneIssues = [store](const QString& id) -> std::optional<QList<GitHubIssue>> {
        for (const GitHubMilestone& m : store->milestones()) {
            if (m.id == id)
                return store->cachedIssues(m);
        }
        return std::nullopt;
    };
    return source;
}

QString GitHubNavigator::projectsKey() { return u"projects"_s; }
QString GitHubNavigator::milestonesKey() { return u"milestones"_s; }
QString GitHubNavigator::reposKey() { return u"repos"_s; }
// The prefix keeps an owner called "repos" or "projects" from sharing a key with the section of
// that name.
QString GitHubNavigator::ownerKey(const QString& owner) { return u"owner:"_s + owner; }
QString GitHubNavigator::collapsedKey() { return u"githubCollapsed"_s; }

QString GitHubNavigator::overdueGroup() { return u"期日を過ぎた"_s; }
QString GitHubNavigator::todayGroup() { return u"今日"_s; }
QString GitHubNavigator::weekGroup() { return u"この先7日"_s; }
QString GitHubNavigator::laterGroup() { return u"その先"_s; }
QString GitHubNavigator::undatedGroup() { return u"期日なし"_s; }

GitHubNavigator::GitHubNavigator(QObject* parent)
    : QObject(parent)
{
    // With nothing stored the set is empty, so every section starts expanded.
    const QStringList stored = UserDefaults::standard().stringList(collapsedKey()).value_or(QStringList());
    m_collapsed = QSet<QString>(stored.begin(), stored.end());
}

// State ------------------------------------------------------------------------

void GitHubNavigator::setScope(GitHubScope scope)
{
    if (scope == m_scope)
        return;
    m_scope = std::move(scope);
    Q_EMIT scopeChanged();
    // Runs after scopeChanged, so a directly connected slot of that signal still sees the old
    // query; queryChanged follows if there was one to empty.
    setQuery(QString());
}

void GitHubNavigator::setColumn(Column column)
{
    if (column == m_column)
        return;
    m_column = column;
    Q_EMIT columnChanged();
}

void GitHubNavigator::setQuery(QString query)
{
    if (query == m_query)
        return;
    m_query = std::move(query);
    // Texts made here are kept while a search goes on.
    if (m_query.isEmpty())
        m_searchTexts.reset();
    Q_EMIT queryChanged();
}

void GitHubNavigator::toggle(const QString& key)
{
    // remove() reports whether the key was there, so one call both expands a collapsed section and
    // tells when to collapse it instead.
    if (!m_collapsed.remove(key))
        m_collapsed.insert(key);
    QStringList list(m_collapsed.begin(), m_collapsed.end());
    // A QSet has no fixed order; sorting makes the same set store the same list each time.
    list.sort();
    UserDefaults::standard().setValue(collapsedKey(), QJsonArray::fromStringList(list));
    Q_EMIT collapsedChanged();
}

// Rules ------------------------------------------------------------------------

QList<GitHubNavigator::RepoGroup> GitHubNavigator::repoGroups(const Source& source)
{
    // `index` maps an owner to its position in `groups`. Positions stay right while the list
    // grows, where pointers to its elements could dangle.
    QList<RepoGroup> groups;
    QHash<QString, qsizetype> index;
    for (const RepoSummary& repo : source.repos()) {
        const QString owner = ownerOf(repo.nameWithOwner);
        auto it = index.constFind(owner);
        if (it == index.constEnd()) {
            // The position is taken before the append, so it is the index that the new group is
            // about to get.
            it = index.insert(owner, groups.size());
            groups.append(RepoGroup{owner, source.login && *source.login == owner, {}});
        }
        groups[*it].repos.append(repo);
    }
    // Stable, so owners that differ only in case, and so compare equal here, stay in the order in
    // which their first repositories came.
    std::stable_sort(groups.begin(), groups.end(), [](const RepoGroup& a, const RepoGroup& b) {
        if (a.isMine != b.isMine)
            return a.isMine;
        return compareScalars(a.owner.toLower(), b.owner.toLower()) < 0;
    });
    return groups;
}

// Formats each due day once, before sorting, rather than in each comparison. The sort moves small
// records that point into `source.milestones`, and the milestones are copied out only at the end.
QList<GitHubMilestone> GitHubNavigator::sortedMilestones(const Source& source)
{
    struct Keyed {
        QString day;
        const GitHubMilestone* milestone;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(source.milestones.size()));
    // "9999" stands in for a missing day: it compares after a day text that begins with a smaller
    // year, which puts undated milestones last.
    for (const GitHubMilestone& m : source.milestones)
        keyed.push_back({m.dueOn ? DayFormatter::utc().format(*m.dueOn) : u"9999"_s, &m});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = compareScalars(a.day, b.day))
            return c < 0;
        return compareScalars(a.milestone->title, b.milestone->title) < 0;
    });
    QList<GitHubMilestone> out;
    out.reserve(qsizetype(keyed.size()));
    for (const Keyed& k : keyed)
        out.append(*k.milestone);
    return out;
}

QList<GitHubScope> GitHubNavigator::sidebarScopes(const Source& source) const
{
    QList<GitHubScope> scopes{GitHubScope::due(), GitHubScope::all()};
    // A collapsed section is skipped before its contents are asked for, so the store need not
    // gather projects that nobody sees.
    if (!isCollapsed(projectsKey())) {
        for (const GitHubModel::Project& project : source.projectList())
            scopes.append(GitHubScope::project(project.title));
    }
    if (!isCollapsed(milestonesKey())) {
        for (const GitHubMilestone& m : sortedMilestones(source))
            scopes.append(GitHubScope::milestone(m.id));
    }
    // Collapsing the repositories as a whole hides the owner groups whatever their own state,
    // which stays in the set for when the section is expanded again.
    if (isCollapsed(reposKey()))
        return scopes;
    for (const RepoGroup& group : repoGroups(source)) {
        if (isCollapsed(ownerKey(group.owner)))
            continue;
        for (const RepoSummary& repo : group.repos)
            scopes.append(GitHubScope::repo(repo.nameWithOwner));
    }
    return scopes;
}

QList<GitHubIssue> GitHubNavigator::issues(const Source& source) const
{
    const QString& payload = m_scope.payload();
    if (m_scope.kind() == GitHubScope::Kind::Milestone) {
        QList<GitHubIssue> out;
        // A milestone's issues come from its own fetched list, not from `source.issues`. If the
        // milestone is gone from the source, or nothing has been fetched for it, the result is
        // empty.
        if (milestone(payload, source) && source.milestoneIssues) {
            if (std::optional<QList<GitHubIssue>> stored = source.milestoneIssues(payload))
                out = std::move(*stored);
        }
        return matching(out);
    }
    // Nothing to filter: the source's own list is returned, sharing its items instead of copying
    // them one by one.
    if (m_scope.kind() == GitHubScope::Kind::All && IssueSearch(m_query).isEmpty())
        return source.issues;
    QList<GitHubIssue> out;
    for (const GitHubIssue* issue : issueRefs(source))
        out.append(*issue);
    return out;
}

std::vector<const GitHubIssue*> GitHubNavigator::issueRefs(const Source& source) const
{
    // A milestone's issues may not be in `source.issues` at all, so pointers into that list cannot
    // stand for them.
    Q_ASSERT(m_scope.kind() != GitHubScope::Kind::Milestone);
    const QString& payload = m_scope.payload();
    const IssueSearch search(m_query);
    // The scope and the query in one pass over the store's issues, in the
    // texts made for them.
    std::vector<const GitHubIssue*> out;
    const QList<GitHubIssue>& all = source.issues;
    // Asked for only when there is a search, so that no texts are made for an empty query. Null
    // then means that the scope alone decides.
    const IssueSearchTexts* texts = search.isEmpty() ? nullptr : &searchTexts(source);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const GitHubIssue& issue = all.at(i);
        bool inScope = true;
        switch (m_scope.kind()) {
        case GitHubScope::Kind::Due:
            inScope = issue.due.has_value();
            break;
        case GitHubScope::Kind::Project:
            inScope = issue.projects && issue.projects->contains(payload);
            break;
        case GitHubScope::Kind::Repo:
            inScope = issue.repo == payload;
            break;
        case GitHubScope::Kind::All:
        // A milestone is excluded by the assertion above; in a build without assertions it would
        // pass every issue, as the scope of all does.
        case GitHubScope::Kind::Milestone:
            break;
        }
        // The texts are matched by position, so `i` must be the issue's index in the full list,
        // not among those that passed.
        if (inScope && (!texts || search.matches(issue, *texts, i)))
            out.push_back(&issue);
    }
    return out;
}

const IssueSearchTexts& GitHubNavigator::searchTexts(const Source& source) const
{
    // Only the lengths are compared: a Source filled by hand must give texts in the order of its
    // issues, or leave them out.
    if (source.searchTexts.size() == source.issues.size())
        return source.searchTexts;
    // A source made without the store's (tests, benchmarks): made here once
    // for its list.
    if (!m_searchTexts || m_searchTexts->issues.constData() != source.issues.constData()
        || m_searchTexts->issues.size() != source.issues.size())
        m_searchTexts = SearchTexts{source.issues, IssueSearchTexts(source.issues)};
    // The reference lasts until the kept texts are remade, or dropped by an emptied query or
    // letGoOfLists(), so it is not to be stored.
    return m_searchTexts->texts;
}

std::optional<GitHubMilestone> GitHubNavigator::milestone(const QString& id, const Source& source)
{
    for (const GitHubMilestone& m : source.milestones) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

QList<GitHubIssue> GitHubNavigator::matching(const QList<GitHubIssue>& issues) const
{
    // Takes lists other than the source's, for which no prepared texts exist, so each issue is
    // matched without them.
    const IssueSearch search(m_query);
    if (search.isEmpty())
        return issues;
    QList<GitHubIssue> out;
    for (const GitHubIssue& issue : issues) {
        if (search.matches(issue))
            out.append(issue);
    }
    return out;
}

QList<GitHubMilestone> GitHubNavigator::projectMilestones(const QString& title, const Source& source)
{
    // An issue names its milestone by title, not by id, and two repositories may use the same
    // title; hence the joined key.
    QSet<QString> keys;
    for (const GitHubIssue& issue : source.issues) {
        if (issue.projects && issue.projects->contains(title) && issue.milestone)
            keys.insert(milestoneKey(issue.repo, *issue.milestone));
    }
    QList<GitHubMilestone> out;
    if (keys.isEmpty())
        return out;
    for (const GitHubMilestone& m : sortedMilestones(source)) {
        if (keys.contains(milestoneKey(m.repo, m.title)))
            out.append(m);
    }
    return out;
}

QList<GitHubIssue> GitHubNavigator::projectLooseIssues(const QString& title, const Source& source) const
{
    // Built from the milestones actually found, not from the titles the issues carry. An issue
    // whose milestone is missing from the source thus stays loose and keeps a row, instead of
    // vanishing from the project.
    QSet<QString> keys;
    for (const GitHubMilestone& m : projectMilestones(title, source))
        keys.insert(milestoneKey(m.repo, m.title));
    QList<GitHubIssue> out;
    for (const GitHubIssue& issue : issues(source)) {
        if (!issue.milestone || !keys.contains(milestoneKey(issue.repo, *issue.milestone)))
            out.append(issue);
    }
    return out;
}

const QStringList& GitHubNavigator::groupNames()
{
    // The order must match the numbers dueGroup() returns (0 to 3) and the undated group at 4,
    // because groups() picks names by index.
    static const QStringList names{overdueGroup(), todayGroup(), weekGroup(), laterGroup(), undatedGroup()};
    return names;
}

std::vector<std::vector<const GitHubIssue*>> GitHubNavigator::groupRefs(const QList<GitHubIssue>& issues,
                                                                        const QDateTime& now)
{
    // The result points into the list passed in, so the caller must keep that list alive and
    // unchanged.
    std::vector<const GitHubIssue*> refs;
    refs.reserve(size_t(issues.size()));
    for (const GitHubIssue& issue : issues)
        refs.push_back(&issue);
    return groupRefs(refs, now);
}

namespace {

// Both issues must have a due day, as it is dereferenced unchecked. Repository and number settle
// issues due on the same day, so their order does not hang on how the store lists them.
bool dueOrder(const GitHubIssue& a, const GitHubIssue& b)
{
    if (const int c = compareScalars(*a.due, *b.due))
        return c < 0;
    if (const int c = compareScalars(a.repo, b.repo))
        return c < 0;
    return a.number < b.number;
}

// Which group of groupRefs() a dated issue falls in.
size_t dueGroup(const GitHubIssue& issue, const QString& today, const QString& week)
{
    const int toToday = compareScalars(*issue.due, today);
    if (toToday < 0)
        return 0;
    if (toToday == 0)
        return 1;
    // The last day is included: if today is the 10th, `week` is the 17th, so an issue due on the
    // 17th falls in group 2 and one due on the 18th in group 3.
    return compareScalars(*issue.due, week) <= 0 ? 2 : 3;
}

} // namespace

std::vector<std::vector<const GitHubIssue*>> GitHubNavigator::groupRefs(const std::vector<const GitHubIssue*>& issues,
                                                                        const QDateTime& now)
{
    const QString today = DayFormatter::local().format(now);
    // The days are added in local time, so a change to or from summer time within the week still
    // lands on the seventh calendar day.
    const QString week = DayFormatter::local().format(now.toLocalTime().addDays(7));

    std::vector<const GitHubIssue*> dated;
    std::vector<const GitHubIssue*> undated;
    dated.reserve(issues.size());
    for (const GitHubIssue* issue : issues)
        (issue->due ? dated : undated).push_back(issue);
    // Sorting before the split leaves each group already in order, as issues are then appended one
    // after another.
    std::stable_sort(dated.begin(), dated.end(), [](const GitHubIssue* a, const GitHubIssue* b) { return dueOrder(*a, *b); });
    // Most recently updated first; equal times keep the input order.
    std::stable_sort(undated.begin(), undated.end(),
                     [](const GitHubIssue* a, const GitHubIssue* b) { return a->updatedAt > b->updatedAt; });

    std::vector<std::vector<const GitHubIssue*>> out(5);
    for (const GitHubIssue* issue : dated)
        out[dueGroup(*issue, today, week)].push_back(issue);
    out[4] = std::move(undated);
    return out;
}

// Sorts the whole list, whatever the scope or query, so that both can change without sorting
// again. The result is not const because scopeGroupRefs() stores the day and the group starts in
// it.
GitHubNavigator::SortedIssues& GitHubNavigator::sortedIssues(const QList<GitHubIssue>& issues) const
{
    // The kept copy holds on to the list's storage, so its address cannot be reused by another
    // list, and a change by another holder moves that one to new storage. Same address and size
    // therefore mean the same issues.
    if (m_sorted && m_sorted->issues.constData() == issues.constData() && m_sorted->issues.size() == issues.size())
        return *m_sorted;
    // As groupRefs() sorts, stably: a part of the list keeps this order.
    SortedIssues sorted{issues, {}, {}, {}, {}};
    std::vector<qint64> updated;
    for (qsizetype i = 0; i < issues.size(); ++i)
        (issues[i].due ? sorted.dated : sorted.undated).push_back(i);
    std::stable_sort(sorted.dated.begin(), sorted.dated.end(),
                     [&issues](qsizetype a, qsizetype b) { return dueOrder(issues[a], issues[b]); });
    // Each instant once, not once a comparison.
    updated.resize(size_t(issues.size()));
    // `updated` is indexed by position in the full list, as the sorted indices are; the places of
    // dated issues go unused. An issue without a valid time gets the smallest number and so sorts
    // last.
    for (qsizetype i : sorted.undated)
        updated[size_t(i)] = issues[i].updatedAt.isValid() ? issues[i].updatedAt.toMSecsSinceEpoch()
                                                            : std::numeric_limits<qint64>::min();
    std::stable_sort(sorted.undated.begin(), sorted.undated.end(),
                     [&updated](qsizetype a, qsizetype b) { return updated[size_t(a)] > updated[size_t(b)]; });
    m_sorted = std::move(sorted);
    return *m_sorted;
}

// Gives what groupRefs() would for the filtered issues, but by walking the already sorted full
// list and picking out the marked ones, so the cost of a keystroke is a pass and not a sort.
std::vector<std::vector<const GitHubIssue*>> GitHubNavigator::scopeGroupRefs(const Source& source) const
{
    const std::vector<const GitHubIssue*> scoped = issueRefs(source);
    const QList<GitHubIssue>& all = source.issues;
    SortedIssues& sorted = sortedIssues(all);
    std::vector<char> in(size_t(all.size()), 0);
    // issueRefs() points into this same list, so subtracting its start gives the issue's index.
    for (const GitHubIssue* issue : scoped)
        in[size_t(issue - all.constData())] = 1;
    // The dated issues run by day: each group is a stretch of them, found
    // once a day.
    const QString today = DayFormatter::local().format(source.now);
    if (sorted.today != today) {
        const QString week = DayFormatter::local().format(source.now.toLocalTime().addDays(7));
        sorted.today = today;
        size_t at = 0;
        // Entry `group - 1` receives the first position whose group is `group` or later. For dated
        // issues in groups 0, 0, 1, 3 the starts become 2, 3, 3: the equal entries mark group 2 as
        // empty.
        for (size_t group = 1; group < 4; ++group) {
            while (at < sorted.dated.size() && dueGroup(all[sorted.dated[at]], today, week) < group)
                ++at;
            sorted.groupStarts[group - 1] = at;
        }
    }
    std::vector<std::vector<const GitHubIssue*>> out(5);
    for (size_t at = 0, group = 0; at < sorted.dated.size(); ++at) {
        // A loop, not a single step, because empty groups share a start. With starts 2, 3, 3,
        // position 2 moves on to group 1 and position 3 passes over group 2 straight to group 3.
        while (group < 3 && at >= sorted.groupStarts[group])
            ++group;
        const qsizetype i = sorted.dated[at];
        if (in[size_t(i)])
            out[group].push_back(&all[i]);
    }
    for (qsizetype i : sorted.undated)
        if (in[size_t(i)])
            out[4].push_back(&all[i]);
    return out;
}

QList<GitHubNavigator::DueGroup> GitHubNavigator::groups(const QList<GitHubIssue>& issues, const QDateTime& now)
{
    const std::vector<std::vector<const GitHubIssue*>> refs = groupRefs(issues, now);
    QList<DueGroup> out;
    for (size_t g = 0; g < refs.size(); ++g) {
        if (refs[g].empty())
            continue;
        // `g` still counts the empty groups skipped above, so the name stays right for those that
        // remain.
        DueGroup group{groupNames()[qsizetype(g)], {}};
        group.issues.reserve(qsizetype(refs[g].size()));
        for (const GitHubIssue* issue : refs[g])
            group.issues.append(*issue);
        out.append(std::move(group));
    }
    return out;
}

QList<GitHubIssue> GitHubNavigator::milestoneOrder(const QList<GitHubIssue>& issues)
{
    QList<GitHubIssue> out;
    out.reserve(issues.size());
    // Closed 1, open 2, closed 3, open 4 come out as 2, 4, 1, 3.
    for (const GitHubIssue& issue : issues) {
        if (!isClosed(issue))
            out.append(issue);
    }
    for (const GitHubIssue& issue : issues) {
        if (isClosed(issue))
            out.append(issue);
    }
    return out;
}

qsizetype GitHubNavigator::Rows::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        if (this->id(i) == id)
            return i;
    }
    return -1;
}

GitHubNavigator::Rows GitHubNavigator::rows(const Source& source) const
{
    // Rows of a project or a milestone also depend on the store's milestones or fetched issues,
    // which the comparison below does not cover, so they are made anew each time.
    const GitHubScope::Kind kind = m_scope.kind();
    if (kind != GitHubScope::Kind::Due && kind != GitHubScope::Kind::All && kind != GitHubScope::Kind::Repo)
        return makeRows(source);
    // These rows come from the issues, the scope, the query and the day
    // alone. A list held here shares its items with the store's until the
    // store changes its own, which then becomes another list.
    const QString today = DayFormatter::local().format(source.now);
    if (m_kept && m_kept->issues.constData() == source.issues.constData()
        && m_kept->issues.size() == source.issues.size() && m_kept->scope == m_scope && m_kept->query == m_query
        && m_kept->today == today)
        return m_kept->rows;
    m_kept = KeptRows{source.issues, m_scope, m_query, today, makeRows(source)};
    // The copy shares its issue list's storage with the kept rows, so the pointers in `issueRows`
    // hold for the caller even after the kept rows are replaced.
    return m_kept->rows;
}

GitHubNavigator::Rows GitHubNavigator::makeRows(const Source& source) const
{
    Rows rows;
    // `rows.issues` must be filled before this runs and left alone afterwards, since the rows
    // point into it.
    const auto addGroups = [&rows](const QDateTime& now) {
        for (const std::vector<const GitHubIssue*>& group : groupRefs(rows.issues, now))
            rows.issueRows.insert(rows.issueRows.end(), group.begin(), group.end());
    };
    switch (m_scope.kind()) {
    case GitHubScope::Kind::Milestone:
        rows.issues = milestoneOrder(issues(source));
        // as_const keeps the loop from the non-const begin(), which may detach the list and move
        // the items being pointed to.
        for (const GitHubIssue& issue : std::as_const(rows.issues))
            rows.issueRows.push_back(&issue);
        break;
    case GitHubScope::Kind::Project:
        rows.milestones = projectMilestones(m_scope.payload(), source);
        // The query narrows these issues but not the milestone rows above them.
        rows.issues = projectLooseIssues(m_scope.payload(), source);
        addGroups(source.now);
        break;
    case GitHubScope::Kind::Due:
    case GitHubScope::Kind::All:
    case GitHubScope::Kind::Repo:
        // The store's list itself (shared, not copied) holds what the rows
        // point to.
        rows.issues = source.issues;
        for (const std::vector<const GitHubIssue*>& group : scopeGroupRefs(source))
            rows.issueRows.insert(rows.issueRows.end(), group.begin(), group.end());
        break;
    }
    return rows;
}

QList<GitHubNavigator::Item> GitHubNavigator::items(const Source& source) const
{
    const Rows all = rows(source);
    QList<Item> out;
    // Copies each milestone or issue into its Item, so the result does not depend on the lists
    // behind the rows.
    out.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        out.append(all.item(i));
    return out;
}

void GitHubNavigator::letGoOfLists()
{
    // While these copies share the store's list, a change made to it in place has to copy it
    // first; dropping them also frees lists the store no longer uses.
    m_sorted.reset();
    m_kept.reset();
    m_searchTexts.reset();
}

// Selection and keys -------------------------------------------------------------

std::optional<QString> GitHubNavigator::selectionID(const CalendarModel& model)
{
    const std::optional<Selected>& selected = model.selected();
    if (!selected)
        return std::nullopt;
    if (const CalendarEvent* event = selected->event())
        return event->id;
    // A selection that is not an event is taken to hold a due item.
    return selected->deadline()->id();
}

void GitHubNavigator::select(const Item& item, CalendarModel& model)
{
    setColumn(Column::List);
    if (const GitHubMilestone* m = item.milestone())
        model.setSelected(Selected(Deadline(*m)));
    else
        model.setSelected(Selected(Deadline(*item.issue())));
}

// Returns false for a key it has no use for, such as Left in the sidebar or an arrow in an empty
// list, so the caller can treat it as unhandled.
bool GitHubNavigator::handle(Key key, const Source& source, CalendarModel& model)
{
    if (!source.ready)
        return false;
    const std::optional<QString> selected = selectionID(model);

    if (m_column == Column::List) {
        switch (key) {
        case Key::Up:
        case Key::Down: {
            const Rows all = rows(source);
            if (all.size() == 0)
                return false;
            qsizetype at = selected ? all.indexOf(*selected) : -1;
            // With no selection, or one outside these rows (a calendar event, say), either key
            // goes to the first row. Otherwise the move stops at the ends: with three rows, Down
            // on index 2 stays at 2 and still counts as used.
            if (at < 0)
                at = 0;
            else if (key == Key::Up)
                at = std::max<qsizetype>(at - 1, 0);
            else
                at = std::min<qsizetype>(at + 1, all.size() - 1);
            select(all.item(at), model);
            return true;
        }
        case Key::Left:
            setColumn(Column::Sidebar);
            return true;
        case Key::Right:
        case Key::Enter: {
            // Only a selected milestone can be opened; on an issue or an event the key is left
            // unused.
            const Deadline* due = model.selected() ? model.selected()->deadline() : nullptr;
            const GitHubMilestone* m = due ? due->milestone() : nullptr;
            if (!m)
                return false;
            // The selection may come from elsewhere in the calendar, so the milestone must be a
            // row shown here. Only a project's scope has milestone rows.
            if (rows(source).indexOf(m->id) < 0)
                return false;
            // The id is copied into the scope before any signal goes out, and `m` is not read
            // afterwards, so a slot may change the selection.
            setScope(GitHubScope::milestone(m->id));
            setColumn(Column::List);
            return true;
        }
        }
        return false;
    }

    switch (key) {
    case Key::Up:
    case Key::Down: {
        const QList<GitHubScope> scopes = sidebarScopes(source);
        if (scopes.isEmpty())
            return false;
        // The current scope can be missing when its section is collapsed or it has left the store;
        // either key then starts again from the first entry, the due scope.
        qsizetype at = scopes.indexOf(m_scope);
        if (at < 0)
            at = 0;
        else if (key == Key::Up)
            at = std::max<qsizetype>(at - 1, 0);
        else
            at = std::min<qsizetype>(at + 1, scopes.size() - 1);
        setScope(scopes[at]);
        return true;
    }
    case Key::Right:
    case Key::Enter: {
        setColumn(Column::List);
        const Rows all = rows(source);
        // Focus has already moved to the list, so the key counts as used even when there is no row
        // to select.
        if (all.size() == 0)
            return true;
        // A selection already among the rows is kept, so going to the sidebar and back does not
        // lose the place.
        if (!selected || all.indexOf(*selected) < 0)
            select(all.item(0), model);
        return true;
    }
    case Key::Left:
        return false;
    }
    return false;
}

} // namespace tessaly
