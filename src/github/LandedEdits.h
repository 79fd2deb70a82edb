#pragma once

#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The edits of the GitHub store that ended while a sync was on its way, in
// the order they ended. A sync's lists were read from GitHub before them
// (or may have been): before it publishes a list, the sync applies again
// the edits that ended since it began, so that what it brings does not
// undo them. Each stands over a fetched copy GitHub stamped no later than
// the edit (a later copy knows the edit and whatever came after it, a
// reopening, someone else's due day): a closed issue stays out; an issue's
// own write (a due day, a body) stands; a milestone keeps its new title and
// due date, and the issues of its repository the new title.
//
// Edits are kept only while a sync runs: the log is emptied when the last
// one ends.
class LandedEdits {
public:
    // A point of the log: the edits that end after it are those after it.
    quint64 mark() const { return m_count; }

    // A sync begins or ends (each begin is ended once).
    void syncBegan() { ++m_syncs; }
    void syncEnded();

    // What the edits did, noted as they end. Times are GitHub's stamps of
    // the edit; none when its answer did not tell (the edit then stands
    // over any copy).
    void closed(const QString& issueID, std::optional<QDateTime> closedAt);
    // The issue's body was written: GitHub stamped it `updatedAt`; `due` is
    // the day it now carries when the write set it, none when it kept it.
    void issueWritten(const QString& issueID, std::optional<std::optional<QString>> due, const QDateTime& updatedAt);
    // The milestone (as it was) took a new title and/or due date.
    void milestoneUpdated(const GitHubMilestone& before, std::optional<QString> title,
                          std::optional<std::optional<QDateTime>> dueOn, std::optional<QDateTime> updatedAt);

    // Whether GitHub's copy stamped `listed` is newer than an edit stamped
    // `edit`, so that the edit must not stand over it.
    static bool newer(const std::optional<QDateTime>& listed, const std::optional<QDateTime>& edit)
    {
        return listed && edit && *listed > *edit;
    }

    // The edits that ended after `mark`, applied to lists read from GitHub.
    void apply(quint64 mark, QList<GitHubIssue>& issues) const;
    void apply(quint64 mark, QList<GitHubMilestone>& milestones) const;

private:
    struct Edit {
        enum class Kind { Closed, IssueWritten, MilestoneUpdated };
        Kind kind = Kind::Closed;
        quint64 number = 0;
        QString id;
        // GitHub's stamp of the edit, when known.
        std::optional<QDateTime> updatedAt;
        // IssueWritten
        std::optional<std::optional<QString>> due;
        // MilestoneUpdated
        QString repo;
        QString oldTitle;
        std::optional<QString> title;
        std::optional<std::optional<QDateTime>> dueOn;
    };
    void note(Edit edit);
    // The edits after `mark`, oldest first.
    QList<Edit>::const_iterator after(quint64 mark) const;

    QList<Edit> m_edits;
    quint64 m_count = 0;
    int m_syncs = 0;
};

} // namespace tessaly
