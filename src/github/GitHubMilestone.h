#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tessaly {

// One open GitHub milestone. Its identity is `id`; its due date is an
// instant, shown and compared as its UTC day.
struct GitHubMilestone {
    QString id;      // GitHub's global node id
    QString repo;    // "owner/name"
    QString title;
    std::optional<QDateTime> dueOn;
    QString url;     // the milestone's web page
    qint64 openIssues = 0;
    std::optional<qint64> number;       // needed to update it over REST
    std::optional<QString> description;
    // GitHub's update time of the milestone; none in a cache of an older
    // version.
    std::optional<QDateTime> updatedAt;

    QString repoName() const;

    // The stored form: one object whose keys are the field names.
    QJsonObject toJson() const;
    // Throws JsonError when a required field is missing, null or mistyped.
    static GitHubMilestone fromJson(const JsonObject& object);

    bool operator==(const GitHubMilestone&) const = default;
};

size_t qHash(const GitHubMilestone& milestone, size_t seed = 0);

} // namespace tessaly
