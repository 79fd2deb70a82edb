/*
 * Keeps the edits that land while a sync is running and replays them over the lists it fetched,
 * which may have been read before those edits. Each edit gets a rising number in note; a sync
 * takes a mark at its start and hands it to apply, which replays what came later. Edits are kept
 * only while a sync is counted, so each sync's beginning needs its matching syncEnded.
 */
#include "github/LandedEdits.h"

#include <algorithm>
#include <utility>

namespace tessaly {

// The edits serve all running syncs, so they go only when the count falls to 0; a call without a
// running sync changes nothing.
void LandedEdits::syncEnded()
{
    if (m_syncs > 0 && --m_syncs == 0)
        m_edits.clear();
}

void LandedEdits::note(Edit edit)
{
    // Counted even when the edit is not kept, so numbers keep rising from one sync to the next.
    edit.number = ++m_count;
    // No sync is on its way that could undo it.
    if (m_syncs > 0)
        m_edits.append(std::move(edit));
}

void LandedEdits::closed(const QString& issueID, std::optional<QDateTime> closedAt)
{
    note(Edit{Edit::Kind::Closed, 0, issueID, std::move(closedAt), {}, {}, {}, {}, {}});
}

// An empty outer due leaves the date alone on replay; a set one with nothing inside clears it.
void LandedEdits::issueWritten(const QString& issueID, std::optional<std::optional<QString>> due,
                               const QDateTime& updatedAt)
{
    note(Edit{Edit::Kind::IssueWritten, 0, issueID, updatedAt, std::move(due), {}, {}, {}, {}});
}

void LandedEdits::milestoneUpdated(const GitHubMilestone& before, std::optional<QString> title,
                                   std::optional<std::optional<QDateTime>> dueOn, std::optional<QDateTime> updatedAt)
{
    note(Edit{Edit::Kind::MilestoneUpdated, 0, before.id, std::move(updatedAt), {}, before.repo, before.title,
              std::move(title), std::move(dueOn)});
}

// Edits are appended in rising order, so everything from the first hit on is later: mark 4 with
// edits 4, 5 and 6 gives 5 and 6.
QList<LandedEdits::Edit>::const_iterator LandedEdits::after(quint64 mark) const
{
    return std::find_if(m_edits.cbegin(), m_edits.cend(), [mark](const Edit& edit) { return edit.number > mark; });
}

void LandedEdits::apply(quint64 mark, QList<GitHubIssue>& issues) const
{
    // Replayed in the order they landed: after renames from A to B and B to C, an issue fetched
    // with A passes through B and ends at C.
    for (auto edit = after(mark); edit != m_edits.cend(); ++edit) {
        switch (edit->kind) {
        case Edit::Kind::Closed:
            // A copy GitHub stamped later than the close was reopened since.
            issues.removeIf([&](const GitHubIssue& issue) {
                return issue.id == edit->id && !newer(issue.updatedAt, edit->updatedAt);
            });
            break;
        case Edit::Kind::IssueWritten:
            for (qsizetype i = 0; i < issues.size(); ++i) {
                // A copy GitHub stamped later than the write knows it, and
                // whatever came after it.
                const GitHubIssue& issue = std::as_const(issues)[i];
                if (issue.id != edit->id || newer(issue.updatedAt, edit->updatedAt))
                    continue;
                if (edit->due)
                    issues[i].due = *edit->due;
                if (edit->updatedAt)
                    issues[i].updatedAt = *edit->updatedAt;
            }
            break;
        case Edit::Kind::MilestoneUpdated:
            // Issues listed after someone renamed it since carry that title,
            // not the old one, and keep it.
            if (!edit->title)
                break;
            for (qsizetype i = 0; i < issues.size(); ++i) {
                const GitHubIssue& issue = std::as_const(issues)[i];
                // Matched by title, so the repository is compared too: another one may use the
                // same title.
                if (issue.repo == edit->repo && issue.milestone == edit->oldTitle)
                    issues[i].milestone = *edit->title;
            }
            break;
        }
    }
}

// Milestones are matched by id, so a rename needs no old title here; edits of issues are passed
// over.
void LandedEdits::apply(quint64 mark, QList<GitHubMilestone>& milestones) const
{
    for (auto edit = after(mark); edit != m_edits.cend(); ++edit) {
        if (edit->kind != Edit::Kind::MilestoneUpdated)
            continue;
        for (GitHubMilestone& milestone : milestones) {
            if (milestone.id != edit->id)
                continue;
            // Someone changed it since: the fetched copy stands.
            if (newer(milestone.updatedAt, edit->updatedAt))
                continue;
            if (edit->title)
                milestone.title = *edit->title;
            if (edit->dueOn)
                milestone.dueOn = *edit->dueOn;
            if (edit->updatedAt)
                milestone.updatedAt = edit->updatedAt;
        }
    }
}

} // namespace tessaly
