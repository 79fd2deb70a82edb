#pragma once

#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"
#include "github/GitHubModel.h"
#include "github/IssueSearch.h"
#include "github/RepoSummary.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tessaly {

class CalendarModel;

// What the GitHub tab lists: one project's issues (by title), one
// milestone's (by id), one repository's (owner/name), every issue with a
// due day, or every open issue. Equal when of the same kind with the same
// payload, compared as exact strings.
class GitHubScope {
public:
    enum class Kind { Project, Milestone, Repo, Due, All };

    static GitHubScope project(QString title) { return {Kind::Project, std::move(title)}; }
    static GitHubScope milestone(QString id) { return {Kind::Milestone, std::move(id)}; }
    static GitHubScope repo(QString nameWithOwner) { return {Kind::Repo, std::move(nameWithOwner)}; }
    static GitHubScope due() { return {Kind::Due, {}}; }
    static GitHubScope all() { return {Kind::All, {}}; }
    // The starting scope: every issue with a due day.
    GitHubScope() : GitHubScope(Kind::Due, {}) {}

    Kind kind() const { return m_kind; }
    // The title, milestone id or owner/name; empty for due and all.
    const QString& payload() const { return m_payload; }

    bool operator==(const GitHubScope&) const = default;

private:
    GitHubScope(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind;
    QString m_payload;
};

size_t qHash(const GitHubScope& scope, size_t seed = 0);

// The navigation state of the GitHub tab (the chosen scope, the column that
// has the keyboard, the search text and the collapsed sections of the
// sidebar) and the list rules behind both of its columns: which scopes the
// sidebar lists and in what order, which issues a scope holds, the search,
// the grouping by due day and the rows the arrow keys walk. The sidebar, the
// list and the key monitor all go through these rules, so what is shown and
// what the keyboard walks are the same. Every rule reads the store as it is
// at the call; only the rows that the arrow keys walk in the due, all and
// repository scopes are kept from one key to the next while the store's
// issue list, the scope, the query and the local day stay the same.
//
// The collapsed sections live in the settings under "githubCollapsed";
// scope, column and query start afresh with every run.
//
// Main thread only.
class GitHubNavigator : public QObject {
    Q_OBJECT
public:
    enum class Column { Sidebar, List };
    enum class Key { Up, Down, Left, Right, Enter };

    // One row of the list that the keyboard walks: a milestone or an issue.
    class Item {
    public:
        Item(GitHubMilestone milestone) : m_item(std::move(milestone)) {}
        Item(GitHubIssue issue) : m_item(std::move(issue)) {}
        const GitHubMilestone* milestone() const { return std::get_if<GitHubMilestone>(&m_item); }
        const GitHubIssue* issue() const { return std::get_if<GitHubIssue>(&m_item); }
        // The node id of the milestone or issue.
        QString id() const { return milestone() ? milestone()->id : issue()->id; }
        bool operator==(const Item&) const = default;

    private:
        std::variant<GitHubMilestone, GitHubIssue> m_item;
    };

    struct RepoGroup {
        QString owner;
        bool isMine = false;
        QList<RepoSummary> repos;
        bool operator==(const RepoGroup&) const = default;
    };
    struct DueGroup {
        QString name;
        QList<GitHubIssue> issues;
        bool operator==(const DueGroup&) const = default;
    };

    // What the rules read of the store, gathered at the moment of a call
    // (the repositories and projects are asked of the store only when a
    // rule needs them). Tests and benchmarks fill one directly.
    struct Source {
        bool ready = true;
        std::optional<QString> login;
        QList<GitHubIssue> issues;
        QList<GitHubMilestone> milestones;
        QList<RepoSummary> activeRepos;
        QList<GitHubModel::Project> projects;
        // The search's texts of `issues`, index for index (the store's);
        // made when needed when they are not for `issues`.
        IssueSearchTexts searchTexts;
        // The issues of a milestone as last fetched, by milestone id.
        std::function<std::optional<QList<GitHubIssue>>(const QString&)> milestoneIssues;
        QDateTime now;
        // When set, the repositories and projects come from this store.
        const GitHubModel* store = nullptr;

        QList<RepoSummary> repos() const { return store ? store->activeRepos() : activeRepos; }
        QList<GitHubModel::Project> projectList() const { return store ? store->projects() : projects; }

        static Source of(const GitHubModel& github);
    };

    // Section keys of the sidebar.
    static QString projectsKey();   // "projects"
    static QString milestonesKey(); // "milestones"
    static QString reposKey();      // "repos"
    static QString ownerKey(const QString& owner); // "owner:" + owner
    // The settings key of the collapsed sections.
    static QString collapsedKey();  // "githubCollapsed"

    // The due group names, in their order.
    static QString overdueGroup();  // "期日を過ぎた"
    static QString todayGroup();    // "今日"
    static QString weekGroup();     // "この先7日"
    static QString laterGroup();    // "その先"
    static QString undatedGroup();  // "期日なし"

    explicit GitHubNavigator(QObject* parent = nullptr);

    // State ---------------------------------------------------------------
    const GitHubScope& scope() const { return m_scope; }
    // A different scope also empties the query; the same one leaves it.
    void setScope(GitHubScope scope);
    Column column() const { return m_column; }
    void setColumn(Column column);
    const QString& query() const { return m_query; }
    void setQuery(QString query);
    const QSet<QString>& collapsed() const { return m_collapsed; }
    bool isCollapsed(const QString& key) const { return m_collapsed.contains(key); }
    // Collapses an expanded section or expands a collapsed one, and stores
    // the whole set.
    void toggle(const QString& key);

    // Rules ---------------------------------------------------------------
    // The active repositories by owner: the login's own group first, then
    // by owner lower-cased; repositories in the store's order.
    static QList<RepoGroup> repoGroups(const Source& source);
    // By UTC due day (undated last), then title.
    static QList<GitHubMilestone> sortedMilestones(const Source& source);
    // The scopes of the sidebar in its order, collapsed sections left out.
    QList<GitHubScope> sidebarScopes(const Source& source) const;
    // The issues of the current scope that the query matches.
    QList<GitHubIssue> issues(const Source& source) const;
    // The same, in a scope other than a milestone's, as pointers into
    // `source.issues` (valid while that list lives unchanged).
    std::vector<const GitHubIssue*> issueRefs(const Source& source) const;
    static std::optional<GitHubMilestone> milestone(const QString& id, const Source& source);
    // The issues whose "repo#number title" holds every word of the query.
    QList<GitHubIssue> matching(const QList<GitHubIssue>& issues) const;
    // The milestones that the project's issues belong to (matched by title
    // within the repository), in sortedMilestones() order.
    static QList<GitHubMilestone> projectMilestones(const QString& title, const Source& source);
    // The current scope's issues outside the project's milestones.
    QList<GitHubIssue> projectLooseIssues(const QString& title, const Source& source) const;
    // The issues grouped by due day relative to the local day of `now`:
    // overdue, today, the next seven days, later, undated; empty groups
    // are left out.
    static QList<DueGroup> groups(const QList<GitHubIssue>& issues, const QDateTime& now);
    // The same groups as pointers into `issues`, all five of them (empty
    // ones too), named by groupNames() in their order.
    static std::vector<std::vector<const GitHubIssue*>> groupRefs(const QList<GitHubIssue>& issues,
                                                                  const QDateTime& now);
    static std::vector<std::vector<const GitHubIssue*>> groupRefs(const std::vector<const GitHubIssue*>& issues,
                                                                  const QDateTime& now);
    // groupRefs() of the current scope's issues that the query matches
    // (not in a milestone's scope): the issues in the order of the store's
    // list sorted once, so that a keystroke sorts nothing.
    std::vector<std::vector<const GitHubIssue*>> scopeGroupRefs(const Source& source) const;
    static const QStringList& groupNames();
    // Open issues first, each part in input order.
    static QList<GitHubIssue> milestoneOrder(const QList<GitHubIssue>& issues);
    // The rows of the current scope in display order.
    QList<Item> items(const Source& source) const;

    // The same rules on the store as it is now.
    QList<RepoGroup> repoGroups(const GitHubModel& github) const { return repoGroups(Source::of(github)); }
    QList<GitHubMilestone> sortedMilestones(const GitHubModel& github) const
    {
        return sortedMilestones(Source::of(github));
    }
    QList<GitHubScope> sidebarScopes(const GitHubModel& github) const { return sidebarScopes(Source::of(github)); }
    QList<GitHubIssue> issues(const GitHubModel& github) const { return issues(Source::of(github)); }
    QList<Item> items(const GitHubModel& github) const { return items(Source::of(github)); }

    // Focuses the list and selects the item's due item in the calendar model.
    void select(const Item& item, CalendarModel& model);
    // A key from the key monitor; true when it was used.
    bool handle(Key key, const Source& source, CalendarModel& model);
    bool handle(Key key, const GitHubModel& github, CalendarModel& model)
    {
        return handle(key, Source::of(github), model);
    }

    // The id of whatever the calendar model has selected (event, issue or
    // milestone), or none.
    static std::optional<QString> selectionID(const CalendarModel& model);

    // Lets go of the store's lists that the rules keep between calls (the
    // sorted issues, the kept rows, search texts made here); the next call
    // makes them again.
    void letGoOfLists();

Q_SIGNALS:
    void scopeChanged();
    void columnChanged();
    void queryChanged();
    void collapsedChanged();

private:
    // The rows of the current scope as pointers into lists held here:
    // the milestone rows, then the issue rows.
    struct Rows {
        QList<GitHubMilestone> milestones;
        QList<GitHubIssue> issues;
        std::vector<const GitHubIssue*> issueRows;
        qsizetype size() const { return milestones.size() + qsizetype(issueRows.size()); }
        QString id(qsizetype i) const
        {
            return i < milestones.size() ? milestones[i].id : issueRows[size_t(i - milestones.size())]->id;
        }
        Item item(qsizetype i) const
        {
            return i < milestones.size() ? Item(milestones[i]) : Item(*issueRows[size_t(i - milestones.size())]);
        }
        qsizetype indexOf(const QString& id) const;
    };
    Rows rows(const Source& source) const;
    Rows makeRows(const Source& source) const;

    // The search's texts of the source's issues: its own, or made here for
    // its list and kept (with the list) while a search goes on.
    const IssueSearchTexts& searchTexts(const Source& source) const;
    struct SearchTexts {
        QList<GitHubIssue> issues;
        IssueSearchTexts texts;
    };
    mutable std::optional<SearchTexts> m_searchTexts;

    // The store's issues in the order of groupRefs() (dated ones by day,
    // then the undated ones), as indices into the list; kept while the
    // store's list stays the same.
    struct SortedIssues {
        QList<GitHubIssue> issues;
        std::vector<qsizetype> dated;
        std::vector<qsizetype> undated;
        // Where in `dated` each due group after the first starts, for the
        // local day `today`.
        QString today;
        std::array<size_t, 3> groupStarts{};
    };
    SortedIssues& sortedIssues(const QList<GitHubIssue>& issues) const;
    mutable std::optional<SortedIssues> m_sorted;

    // The last rows made in a scope that keeps them, and what they were
    // made from: the store's issue list itself (held, so that it cannot
    // change in place while it is compared), the scope, the query and the
    // local day.
    struct KeptRows {
        QList<GitHubIssue> issues;
        GitHubScope scope;
        QString query;
        QString today;
        Rows rows;
    };
    mutable std::optional<KeptRows> m_kept;

    GitHubScope m_scope = GitHubScope::due();
    Column m_column = Column::Sidebar;
    QString m_query;
    QSet<QString> m_collapsed;
};

} // namespace tessaly
