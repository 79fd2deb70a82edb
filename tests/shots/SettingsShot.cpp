// The settings page: docs/screenshots/settings.png (pass another path to
// change).

#include "ShotWorld.h"

#include "app/SettingsView.h"
#include "family/MorvikFeedback.h"

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/settings.png"_s;

    ShotWorld world;
    world.start();
    SettingsView view(*world.model, &MorvikFeedback::shared());
    return ShotWorld::save(view, out);
}
