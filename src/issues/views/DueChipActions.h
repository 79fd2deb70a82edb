#pragma once

#include "github/GitHubIssue.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

namespace tessaly {

// What a due chip's menu does to the GitHub store, bound by the chip's
// owner (the chip holds no model). An item whose operation is left empty
// is shown disabled.
struct DueChipActions {
    // Opens the due-date editor for `issue` with `day` preselected: sets
    // GitHubModel::editing to a fresh DueEditing{issue, day}.
    std::function<void(const GitHubIssue& issue, std::optional<QDateTime> day)> editDue;
    // Writes the due day of `issue`, or removes it when `day` is none:
    // GitHubModel::setDue. The chip starts the task and does not wait for it.
    std::function<QCoro::Task<>(GitHubIssue issue, std::optional<QDateTime> day)> setDue;
    // Hands the issue to the sibling editor: ScrivelLink::open.
    std::function<void(const GitHubIssue& issue)> openInScrivel;
};

} // namespace tessaly
