/*
 * Fills a repository summary from one reply object, taking both counts from nested totalCount
 * fields; an error thrown while reading passes to the caller, so no half-filled summary is
 * returned.
 */
#include "github/RepoSummary.h"

#include "core/IsoDate.h"

using namespace Qt::StringLiterals;

namespace tessaly {

RepoSummary RepoSummary::fromReply(const JsonObject& o)
{
    RepoSummary repo;
    repo.nameWithOwner = o.string("nameWithOwner"_L1);
    repo.url = o.string("url"_L1);
    repo.pushedAt = IsoDate::readOptional(o, "pushedAt"_L1);
    repo.issues.totalCount = o.object("issues"_L1).integer("totalCount"_L1);
    repo.milestones.totalCount = o.object("milestones"_L1).integer("totalCount"_L1);
    return repo;
}

} // namespace tessaly
