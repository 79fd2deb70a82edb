/*
 * Answers each question about a due item from whichever record it holds. issue() is tried first;
 * exactly one of the two pointers is non-null, so milestone() can then be dereferenced without a
 * test.
 */
#include "github/Deadline.h"

#include "github/DueMarker.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString Deadline::id() const
{
    return issue() ? issue()->id : milestone()->id;
}

std::optional<QString> Deadline::due() const
{
    if (const GitHubIssue* i = issue())
        return i->due;
    if (!milestone()->dueOn)
        return std::nullopt;
    return DueMarker::utcFormatter().format(*milestone()->dueOn);
}

QString Deadline::label() const
{
    if (const GitHubIssue* i = issue())
        return issueLabel(*i);
    return milestoneLabel(*milestone());
}

QString Deadline::issueLabel(const GitHubIssue& issue)
{
    return issue.repoName() + u'#' + QString::number(issue.number);
}

QString Deadline::milestoneLabel(const GitHubMilestone& milestone)
{
    return u"\u2691 "_s + milestone.repoName();
}

size_t qHash(const Deadline& deadline, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // The kind enters the seed as 0 or 1, so records of different kinds start from different
    // seeds, in line with operator==.
    if (const GitHubIssue* i = deadline.issue())
        return qHash(*i, combine(seed, 0));
    return qHash(*deadline.milestone(), combine(seed, 1));
}

} // namespace tessaly
