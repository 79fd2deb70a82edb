// The settings page: docs/screenshots/settings.png (pass another path to
// change), and beside it the same in the dark appearance (settings-dark.png).

#include "ShotWorld.h"

#include "app/SettingsView.h"
#include "family/MorvikFeedback.h"
#include "platform/AppInfo.h"
#include "update/MorvikUpdater.h"

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/settings.png"_s;

    ShotWorld world;
    world.start();
    // The running version the update section shows.
    QJsonObject info = AppInfo::all();
    info.insert(u"CFBundleShortVersionString"_s, u"0.1.0"_s);
    info.insert(u"CFBundleVersion"_s, 1);
    AppInfo::setForTesting(info);
    SettingsView view(*world.model, &MorvikFeedback::shared(), &MorvikUpdater::shared());
    if (ShotWorld::save(view, out) != 0)
        return 1;
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Dark);
    QString dark = out;
    dark.replace(u".png"_s, u"-dark.png"_s);
    return ShotWorld::save(view, dark);
}
