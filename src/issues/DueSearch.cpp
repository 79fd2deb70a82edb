/*
 * Finds issues by typed text; the constructor sorts and lower-cases up front, so candidates() only
 * walks m_order and tests substrings. m_order holds positions that index both m_issues and
 * m_texts, so the three belong to one list and must be rebuilt together.
 */
#include "issues/DueSearch.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

DueSearch::DueSearch(QList<GitHubIssue> issues)
    : m_issues(std::move(issues))
{
    m_order.reserve(m_issues.size());
    for (qsizetype i = 0; i < m_issues.size(); ++i)
        m_order.append(i);
    // Sorting indices instead of issues leaves m_issues as given, which issues() hands out.
    std::stable_sort(m_order.begin(), m_order.end(), [this](qsizetype a, qsizetype b) {
        return m_issues.at(a).updatedAt > m_issues.at(b).updatedAt;
    });
    m_texts.reserve(m_issues.size());
    for (const GitHubIssue& issue : std::as_const(m_issues))
        m_texts.append(haystack(issue).toLower());
}

QStringList DueSearch::pieces(const QString& query)
{
    return query.toLower().split(u' ', Qt::SkipEmptyParts);
}

QString DueSearch::haystack(const GitHubIssue& issue)
{
    return issue.repo + u'#' + QString::number(issue.number) + u' ' + issue.title;
}

QList<GitHubIssue> DueSearch::candidates(const QString& query, qsizetype limit) const
{
    const QStringList wanted = pieces(query);
    QList<GitHubIssue> out;
    for (const qsizetype i : m_order) {
        // Tested before matching, so a limit of 0 gives an empty result.
        if (limit >= 0 && out.size() >= limit)
            break;
        const QString& text = m_texts.at(i);
        // all_of is true for an empty list, which is how a blank query matches everything.
        const bool all = std::all_of(wanted.cbegin(), wanted.cend(),
                                     [&text](const QString& piece) { return text.contains(piece); });
        if (all)
            out.append(m_issues.at(i));
    }
    return out;
}

} // namespace tessaly
