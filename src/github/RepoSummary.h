#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessaly {

// One repository of the signed-in user, as the repositories query returns
// it. Read from replies only, never stored; its identity is `nameWithOwner`.
struct RepoSummary {
    struct Count {
        qint64 totalCount = 0;
        bool operator==(const Count&) const = default;
    };

    QString nameWithOwner; // "owner/name"
    QString url;
    std::optional<QDateTime> pushedAt; // none for a repository never pushed to
    Count issues;     // open issues
    Count milestones; // open milestones

    // From a GraphQL reply (date-times as ISO 8601 text); throws JsonError.
    static RepoSummary fromReply(const JsonObject& object);

    bool operator==(const RepoSummary&) const = default;
};

} // namespace tessaly
