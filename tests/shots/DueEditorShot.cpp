// Screenshots of the due-date editor on the demo issues: the search pane
// (docs/screenshots/due-editor-search.png) and the date pane of an issue
// with a due day (docs/screenshots/due-editor-date.png). A first argument
// names the folder to write into instead.

#include "GitHubShotWorld.h"

#include "issues/views/DueEditor.h"

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    GitHubShotWorld world;
    if (!world.start())
        return 1;

    DueEditor search(*world.github, DueEditing{});
    if (ShotWorld::save(search, folder + QStringLiteral("/due-editor-search.png")) != 0)
        return 1;
    search.close();

    const std::optional<GitHubIssue> issue = world.issue(true);
    if (!issue)
        return 1;
    DueEditing editing;
    editing.issue = *issue;
    DueEditor date(*world.github, editing);
    date.choose(*issue);
    return ShotWorld::save(date, folder + QStringLiteral("/due-editor-date.png"));
}
