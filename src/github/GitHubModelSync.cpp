// GitHubModel: the sync with GitHub.
#include "github/GitHubModel.h"

#include "github/GitHubError.h"
#include "core/OffThread.h"
#include "core/Perf.h"
#include "platform/Keychain.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QHash>

#include <chrono>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
// Older syncs are not continued incrementally.
constexpr qint64 longestIncrementalAgeSeconds = 86400;
// An incremental fetch reaches back this far before the last sync, for
// changes GitHub stamped just before it.
constexpr qint64 overlapSeconds = 60;

// The current issues with the fetched changes applied: open ones replace
// the entry with their id or are added at the end, closed ones are removed.
// Untouched issues keep their places. Nothing (no copy of the list at all)
// when the changes leave it as it is, as an incremental sync mostly does.
std::optional<QList<GitHubIssue>> merged(const QList<GitHubIssue>& current,
                                         const QList<GitHubAPI::ListedIssue>& changes)
{
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(current.size() + changes.size());
    bool changed = false;
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (slotOf.contains(current[i].id))
            changed = true; // a second entry of an id goes
        else
            slotOf.insert(current[i].id, i);
    }
    // Each change on its own: an open one equal to its entry and a closed
    // one of an id not listed leave the list alone, and so do all of them.
    for (qsizetype c = 0; c < changes.size() && !changed; ++c) {
        const auto it = slotOf.constFind(changes[c].issue.id);
        if (changes[c].open)
            changed = it == slotOf.cend() || current[*it] != changes[c].issue;
        else
            changed = it != slotOf.cend();
    }
    if (!changed)
        return std::nullopt;

    QList<GitHubIssue> out = current;
    QList<bool> gone(out.size(), false);
    for (qsizetype i = 0; i < out.size(); ++i)
        gone[i] = slotOf.value(out[i].id) != i;
    for (const GitHubAPI::ListedIssue& change : changes) {
        const auto it = slotOf.find(change.issue.id);
        if (change.open) {
            if (it != slotOf.end()) {
                out[*it] = change.issue;
            } else {
                slotOf.insert(change.issue.id, out.size());
                out.append(change.issue);
                gone.append(false);
            }
        } else if (it != slotOf.end()) {
            gone[*it] = true;
            slotOf.erase(it);
        }
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (gone[i])
            continue;
        if (kept != i)
            out[kept] = std::move(out[i]);
        ++kept;
    }
    out.resize(kept);
    return out;
}
} // namespace

std::optional<QString> GitHubModel::syncToken() const
{
    if (!m_auth || m_needsReconnect)
        return std::nullopt;
    return Keychain::read(GitHubAuth::tokenAccount);
}

QCoro::Task<> GitHubModel::reload()
{
    const std::optional<QString> token = syncToken();
    if (!token)
        co_return;

    QPointer<GitHubModel> self(this);
    const CancelFlag session = m_session;
    const GitHubAPI api(*token, GitHubAPI::Options{&m_clock, session});
    // The edits that end from here on may be missing from what GitHub
    // answers: they are applied again to the fetched lists.
    struct Run {
        QPointer<GitHubModel> self;
        ~Run()
        {
            if (self)
                self->m_landed.syncEnded();
        }
    };
    m_landed.syncBegan();
    const Run run{self};
    const quint64 mark = m_landed.mark();
    setLoading(true);
    const double start = Perf::now();
    try {
        const GitHubAPI::Viewer viewer = co_await api.viewer();
        stillCurrent(self, session);
        setLogin(viewer.login);
        setRepos(viewer.repos);

        QStringList names;
        for (const RepoSummary& repo : activeRepos())
            names.append(repo.nameWithOwner);
        names.sort();
        const QDateTime now = m_clock.now();
        // A base in the future (the clock was set back) is no base: changes
        // made since the real last sync would never be asked for.
        const qint64 age = m_syncedAt ? m_syncedAt->secsTo(now) : -1;
        const bool incremental = m_syncedAt && names == m_syncedRepos && age >= 0
            && age < longestIncrementalAgeSeconds;
        const std::optional<QDateTime> since
            = incremental ? std::optional(m_syncedAt->addSecs(-overlapSeconds)) : std::nullopt;

        std::optional<QList<GitHubIssue>> issues;
        // An incremental fetch's changes, to merge again should the list
        // change while the due items of the merged one are made.
        QList<GitHubAPI::ListedIssue> changes;
        {
            QList<GitHubAPI::ListedIssue> listed = co_await api.issues(names, since);
            stillCurrent(self, session);
            // The lists are made and published in passes of their own (every
            // view makes its rows afresh): the pass that read the last page
            // is long enough. A whole list is made on a worker (thousands of
            // issues moved into fresh memory held a pass for 15 ms).
            if (!incremental) {
                auto make = [listed = std::move(listed)]() mutable {
                    QList<GitHubIssue> all;
                    all.reserve(listed.size());
                    for (GitHubAPI::ListedIssue& item : listed)
                        all.append(std::move(item.issue));
                    listed = {};
                    return firstOfEach(std::move(all));
                };
                issues = co_await offThread(std::move(make));
            } else {
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            }
            stillCurrent(self, session);
            // Merged into the list as it stands now, with the edits made
            // during the fetch.
            if (incremental) {
                issues = merged(m_issues, listed);
                changes = std::move(listed);
            }
            // Edits that ended while the list was on its way: it was read
            // before them, and would undo them.
            if (issues)
                m_landed.apply(mark, *issues);
        }
        // An unchanged list is left alone, and with it the due list.
        if (issues && *issues != m_issues) {
            // Its due items and search texts are made on a worker thread first.
            const quint64 before = m_listChanges;
            std::optional<IssueMemos> memos;
            try {
                memos = co_await computeIssueMemosAside(*issues, m_milestones);
            } catch (...) {
                // Made when asked.
            }
            stillCurrent(self, session);
            // Compared again only when an edit ended meanwhile: the lists
            // change nowhere else.
            const bool editedMeanwhile = m_listChanges != before;
            if (editedMeanwhile) {
                // Merged again into the list as it stands now, its due items
                // and search texts made when asked.
                memos.reset();
                if (incremental)
                    issues = merged(m_issues, changes);
                if (issues)
                    m_landed.apply(mark, *issues);
            }
            if (issues && (!editedMeanwhile || *issues != m_issues))
                setIssues(std::move(*issues), std::move(memos));
        }
        changes = {};

        QList<GitHubMilestone> milestones = firstOfEach(co_await api.milestones(names));
        stillCurrent(self, session);
        m_landed.apply(mark, milestones);
        if (milestones != m_milestones) {
            const quint64 before = m_listChanges;
            std::optional<DueMemo> dues;
            try {
                dues = co_await computeDuesAside(m_issues, milestones);
            } catch (...) {
                // Made when asked.
            }
            stillCurrent(self, session);
            const bool editedMeanwhile = m_listChanges != before;
            if (editedMeanwhile) {
                dues.reset();
                m_landed.apply(mark, milestones);
            }
            if (!editedMeanwhile || milestones != m_milestones)
                setMilestones(std::move(milestones), std::move(dues));
        }

        if (Perf::enabled()) {
            const double computing = Perf::now();
            const qsizetype count = dues().size();
            Perf::log(u"github.dues compute("_s + QString::number(count) + u')', computing);
        }
        m_syncedAt = now;
        m_syncedRepos = names;
        saveCache();
        setProblem(std::nullopt);
        Perf::log(u"github.reload"_s, start);
        setLoading(false);
    } catch (const Cancelled&) {
        // Ended by disconnect(), connect() or the model's end: nothing of it
        // is published.
        co_return;
    } catch (...) {
        if (!self || session.isCancelled())
            co_return;
        const std::exception_ptr error = std::current_exception();
        try {
            std::rethrow_exception(error);
        } catch (const GitHubError& e) {
            if (e.kind() == GitHubError::Kind::Unauthorized) {
                setNeedsReconnect(true);
                setProblem(problemFrom(std::make_exception_ptr(GitHubError::unauthorized(e.text()))));
            } else {
                setProblem(problemFrom(error));
            }
        } catch (...) {
            setProblem(problemFrom(error));
        }
        Perf::log(u"github.reload"_s, start);
        setLoading(false);
    }
}

} // namespace tessaly
