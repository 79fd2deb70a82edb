// The settings page: docs/screenshots/settings.png (pass another path to
// change).

#include "ShotWorld.h"

#include "app/SettingsView.h"
#include "support/TestHome.h"

#include <QApplication>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TestHome home;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/settings.png"_s;

    ShotWorld world;
    world.start();
    SettingsView view(*world.model);
    view.show();
    return ShotWorld::save(view, out);
}
