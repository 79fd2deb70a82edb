#pragma once

#include "github/IssueComment.h"

#include <QList>
#include <QString>

namespace tessaly {

// An issue's body as GitHub holds it (due marker included), its first
// comments, and how many comments it has in all (which may be more).
struct IssueDetailData {
    QString body;
    QList<IssueComment> comments;
    qint64 commentCount = 0;

    bool operator==(const IssueDetailData&) const = default;
};

} // namespace tessaly
