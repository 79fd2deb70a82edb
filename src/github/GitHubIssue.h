#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// One GitHub issue as the application keeps it, in lists, views and the
// cache file. Its identity in lists is `id`.
struct GitHubIssue {
    QString id;        // GitHub's global node id
    QString repo;      // "owner/name"
    qint64 number = 0; // within the repository
    QString title;
    QString url;       // the issue's web page, as GitHub gives it
    QDateTime updatedAt;
    std::optional<QString> due;            // "yyyy-MM-dd" from the body's due marker
    std::optional<QStringList> labels;     // the first label names, in GitHub's order
    std::optional<QString> milestone;      // the milestone's title
    std::optional<QStringList> projects;   // titles of the projects the issue is in
    std::optional<bool> closed;            // set only when listing a milestone's issues

    QString repoName() const;

    // The stored form: one object whose keys are the field names.
    QJsonObject toJson() const;
    // Throws JsonError when a required field is missing, null or mistyped.
    static GitHubIssue fromJson(const JsonObject& object);

    bool operator==(const GitHubIssue&) const = default;
};

size_t qHash(const GitHubIssue& issue, size_t seed = 0);

} // namespace tessaly
