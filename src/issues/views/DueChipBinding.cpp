/*
 * Turns a chip's menu choices into calls on one GitHubModel or on ScrivelLink, so the chip itself
 * needs no model.
 */
#include "issues/views/DueChipBinding.h"

#include "github/GitHubModel.h"
#include "github/ScrivelLink.h"

namespace tessaly {

DueChipActions DueChipBinding::actions(GitHubModel& github)
{
    DueChipActions actions;
    actions.editDue = [&github](const GitHubIssue& issue, std::optional<QDateTime> day) {
        DueEditing editing;
        editing.issue = issue;
        editing.day = std::move(day);
        github.setEditing(editing);
    };
    // No coroutine itself: it returns the model's task, so the task does not depend on this
    // lambda's captures.
    actions.setDue = [&github](GitHubIssue issue, std::optional<QDateTime> day) {
        return github.setDue(std::move(issue), std::move(day));
    };
    actions.openInScrivel = [](const GitHubIssue& issue) { ScrivelLink::open(issue); };
    return actions;
}

} // namespace tessaly
