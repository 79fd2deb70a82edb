// GitHubModel: the due items and the sidebar's lists.
#include "github/GitHubModel.h"

#include "core/OffThread.h"
#include "core/ScalarOrder.h"
#include "github/DueMarker.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaly {

namespace {

// The order of the memo's days.
bool scalarsBefore(const QString& a, const QString& b)
{
    // Must order days exactly as the sort in computeDues() does: the binary searches in dues(on)
    // and overdue() use it on the list that sort made.
    return compareScalars(a, b) < 0;
}

} // namespace

// Built on first use and kept in m_duesCache, which publishCache() can also fill with a memo made
// on the worker thread. The reference points into that cache, so it must not be held across a
// change of it.
const GitHubModel::DueMemo& GitHubModel::dueMemo() const
{
    if (!m_duesCache)
        m_duesCache = computeDues(m_issues, m_milestones);
    return *m_duesCache;
}

// Both lists are taken by value and moved into the job, which captures no model: the lists of the
// model may change while the worker runs. The result is only returned, not stored in the cache.
QCoro::Task<GitHubModel::DueMemo> GitHubModel::computeDuesAside(QList<GitHubIssue> issues,
                                                                 QList<GitHubMilestone> milestones)
{
    return offThread([issues = std::move(issues), milestones = std::move(milestones)] {
        return computeDues(issues, milestones);
    });
}

GitHubModel::IssueMemos GitHubModel::computeIssueMemos(const QList<GitHubIssue>& issues,
                                                     const QList<GitHubMilestone>& milestones)
{
    return {computeDues(issues, milestones), IssueSearchTexts(issues)};
}

QCoro::Task<GitHubModel::IssueMemos> GitHubModel::computeIssueMemosAside(QList<GitHubIssue> issues,
                                                                         QList<GitHubMilestone> milestones)
{
    return offThread([issues = std::move(issues), milestones = std::move(milestones)] {
        return computeIssueMemos(issues, milestones);
    });
}

const IssueSearchTexts& GitHubModel::searchTexts() const
{
    // The memo is stamped with the m_listChanges it was made at; publishCache() raises that
    // counter before stamping its own.
    if (!searchTextsCurrent())
        m_searchCache = SearchMemo{IssueSearchTexts(m_issues), m_listChanges};
    return m_searchCache->texts;
}

GitHubModel::DueMemo GitHubModel::computeDues(const QList<GitHubIssue>& issues,
                                              const QList<GitHubMilestone>& milestones)
{
    // Sorted by their keys first, the records copied once into the memo
    // in that order: ten thousand records held twice would double the
    // memo's size while it is made.
    struct Item {
        QString day;
        QString key; // label directly followed by title
        // With 3 issues, issue 2 has index 2 and milestone 1 has index 3 + 1 = 4.
        qsizetype index; // in issues, or after them in milestones
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(issues.size() + milestones.size()));
    for (qsizetype i = 0; i < issues.size(); ++i) {
        const GitHubIssue& issue = issues[i];
        if (!issue.due)
            continue;
        items.push_back({nfc(*issue.due), nfc(Deadline::issueLabel(issue) + issue.title), i});
    }
    for (qsizetype i = 0; i < milestones.size(); ++i) {
        const GitHubMilestone& milestone = milestones[i];
        if (!milestone.dueOn)
            continue;
        // An issue's due is already a day's text, while a milestone's is an instant that becomes
        // its UTC day here.
        items.push_back({DueMarker::utcFormatter().format(*milestone.dueOn),
                         nfc(Deadline::milestoneLabel(milestone) + milestone.title), issues.size() + i});
    }
    // By day, then by key. Being stable, the sort leaves full ties in the order they were added:
    // issues before milestones, each in list order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int byDay = compareScalars(a.day, b.day);
        return byDay != 0 ? byDay < 0 : compareScalars(a.key, b.key) < 0;
    });
    DueMemo memo;
    memo.items.reserve(static_cast<qsizetype>(items.size()));
    memo.days.reserve(static_cast<qsizetype>(items.size()));
    for (Item& item : items) {
        // The key has done its work in the sort; dropping it now frees its text while the records
        // are being copied.
        item.key = QString();
        if (item.index < issues.size())
            memo.items.append(Deadline(issues[item.index]));
        else
            memo.items.append(Deadline(milestones[item.index - issues.size()]));
        // Appended in step with the item, so that days[i] is the day of items[i]; the lookups by
        // day turn a position in one into a position in the other.
        memo.days.append(std::move(item.day));
    }
    return memo;
}

QList<Deadline> GitHubModel::dues() const
{
    return dueMemo().items;
}

QList<Deadline> GitHubModel::dues(const QDateTime& on) const
{
    const QString day = DueMarker::formatter().format(on);
    const DueMemo& memo = dueMemo();
    // The memo runs by day: a day's items lie together (the week grid
    // asks for seven days on every step).
    const auto [from, to] = std::equal_range(memo.days.cbegin(), memo.days.cend(), day, scalarsBefore);
    // For the days 3, 5, 5, 8 and a search for 5, from is at 1 and to at 3, giving mid(1, 2). A
    // day without items gives from equal to to, and so an empty list.
    return memo.items.mid(from - memo.days.cbegin(), to - from);
}

QList<Deadline> GitHubModel::overdue() const
{
    const QString today = DueMarker::formatter().format(m_clock.now());
    const DueMemo& memo = dueMemo();
    // The days before today come first.
    const auto end = std::lower_bound(memo.days.cbegin(), memo.days.cend(), today, scalarsBefore);
    // The bound is the first day not before today, so items due today are left out. When nothing
    // is earlier, this is first(0), an empty list.
    return memo.items.first(end - memo.days.cbegin());
}

QList<RepoSummary> GitHubModel::activeRepos() const
{
    QList<RepoSummary> out;
    for (const RepoSummary& repo : m_repos) {
        if (repo.issues.totalCount > 0 || repo.milestones.totalCount >= 1)
            out.append(repo);
    }
    return out;
}

QList<GitHubModel::Project> GitHubModel::projects() const
{
    // Keyed by the title in NFC, so canonically equivalent titles count as
    // one project (shown as first met).
    std::vector<std::pair<QString, Project>> counted;
    // From key to position in counted; a position stays valid when the vector grows, where a
    // pointer would not.
    QHash<QString, size_t> index;
    for (const GitHubIssue& issue : m_issues) {
        if (!issue.projects)
            continue;
        for (const QString& title : *issue.projects) {
            QString key = nfc(title);
            const auto it = index.constFind(key);
            if (it != index.constEnd()) {
                ++counted[*it].second.count;
                continue;
            }
            // Before the push, the size is the position the new entry will get, and the key must
            // be copied here before the next line moves it away.
            index.insert(key, counted.size());
            counted.push_back({std::move(key), Project{title, 1}});
        }
    }
    // The sort moves the entries, so the positions in index no longer hold after it.
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto& a, const auto& b) { return compareScalars(a.first, b.first) < 0; });
    QList<Project> out;
    out.reserve(static_cast<qsizetype>(counted.size()));
    for (auto& [key, project] : counted)
        out.append(std::move(project));
    return out;
}

} // namespace tessaly
