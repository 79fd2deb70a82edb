#pragma once

#include "github/GitHubIssue.h"

#include <QList>
#include <QString>

namespace tessaly {

// The search of the due-date editor over the open issues.
//
// An issue matches a query when its text "owner/name#12 title", lower-cased,
// contains every piece of the lower-cased query as a plain substring, in any
// order; the query is split at the ASCII blank only (a tab or an ideographic
// space stays inside its piece), and a query without pieces matches every
// issue. Matches come newest `updatedAt` first; issues updated at the same
// moment keep the order of the list given.
//
// The lower-cased texts and the order are prepared once per list, so that a
// keystroke costs one substring pass over the issues.
class DueSearch {
public:
    DueSearch() = default;
    explicit DueSearch(QList<GitHubIssue> issues);

    const QList<GitHubIssue>& issues() const { return m_issues; }
    bool isEmpty() const { return m_issues.isEmpty(); }

    // The matches of `query`, in display order; at most `limit` of them
    // when a limit is given.
    QList<GitHubIssue> candidates(const QString& query, qsizetype limit = -1) const;

    // The pieces of a query: lower-cased, split at U+0020, empty ones dropped.
    static QStringList pieces(const QString& query);
    // The text a query is matched against, before lower-casing.
    static QString haystack(const GitHubIssue& issue);

private:
    QList<GitHubIssue> m_issues;
    // Indices into m_issues, newest first (stable), with their texts.
    QList<qsizetype> m_order;
    QStringList m_texts;
};

} // namespace tessaly
