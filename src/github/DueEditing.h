#pragma once

#include "github/GitHubIssue.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace tessaly {

// One opening of the due-date editor sheet: the issue whose due day is
// edited (none lets the user pick one in the sheet) and the day to preset.
// A view sets GitHubModel::editing to open the sheet, with a fresh id each
// time, and sets it back to none to close it.
struct DueEditing {
    QUuid id = QUuid::createUuid();
    std::optional<GitHubIssue> issue;
    std::optional<QDateTime> day;

    bool operator==(const DueEditing&) const = default;
};

} // namespace tessaly
