// Screenshots of the due-date editor on the demo issues: the search pane
// (docs/screenshots/due-editor-search.png) and the date pane of an issue
// with a due day (docs/screenshots/due-editor-date.png), and both again in
// the dark appearance (due-editor-search-dark.png, due-editor-date-dark.png).
// A first argument names the folder to write into instead.

#include "GitHubShotWorld.h"

#include "design/OrbanaAppearance.h"
#include "issues/views/DueEditor.h"
#include "week/DueDayPicker.h"

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    GitHubShotWorld world;
    if (!world.start())
        return 1;
    const std::optional<GitHubIssue> issue = world.issue(true);
    if (!issue)
        return 1;

    for (const bool dark : {false, true}) {
        OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral(".png");

        DueEditor search(*world.github, DueEditing{}, &dueDayPicker);
        if (ShotWorld::save(search, folder + QStringLiteral("/due-editor-search") + suffix) != 0)
            return 1;
        search.close();

        DueEditing editing;
        editing.issue = *issue;
        DueEditor date(*world.github, editing, &dueDayPicker);
        date.choose(*issue);
        if (ShotWorld::save(date, folder + QStringLiteral("/due-editor-date") + suffix) != 0)
            return 1;
        date.close();
    }
    return 0;
}
