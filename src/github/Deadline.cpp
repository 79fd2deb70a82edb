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
        return i->repoName() + u'#' + QString::number(i->number);
    return u"\u2691 "_s + milestone()->repoName();
}

size_t qHash(const Deadline& deadline, size_t seed)
{
    QtPrivate::QHashCombine combine;
    if (const GitHubIssue* i = deadline.issue())
        return qHash(*i, combine(seed, 0));
    return qHash(*deadline.milestone(), combine(seed, 1));
}

} // namespace tessaly
