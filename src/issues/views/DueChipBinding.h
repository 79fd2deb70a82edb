#pragma once

#include "issues/views/DueChipActions.h"

namespace tessaly {

class GitHubModel;

// The due chip's menu bound to the GitHub store: changing a due day opens
// the editor sheet (GitHubModel::setEditing), removing it writes through
// GitHubModel::setDue, and "SCRIVEL で開く" hands the issue to ScrivelLink.
class DueChipBinding {
public:
    DueChipBinding() = delete;

    // `github` must outlive the chips that carry the actions.
    static DueChipActions actions(GitHubModel& github);
};

} // namespace tessaly
