#pragma once

#include "core/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessaly {

// One comment of an issue, as the issue detail query returns it. Read from
// replies only, never stored; its identity is `id`.
struct IssueComment {
    struct Author {
        QString login;
        bool operator==(const Author&) const = default;
    };

    QString id;
    QString body; // Markdown
    QDateTime createdAt;
    QString url;
    std::optional<Author> author; // none when GitHub no longer has the account

    // From a GraphQL reply (date-times as ISO 8601 text); throws JsonError.
    static IssueComment fromReply(const JsonObject& object);

    bool operator==(const IssueComment&) const = default;
};

size_t qHash(const IssueComment& comment, size_t seed = 0);

} // namespace tessaly
