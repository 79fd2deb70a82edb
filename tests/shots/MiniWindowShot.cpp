// The mini window on Wednesday of the demo week, early afternoon:
// docs/screenshots/mini-window.png (pass another path to change).

#include "ShotWorld.h"

#include "app/MiniView.h"

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/mini-window.png"_s;

    ShotWorld world;
    world.start();
    MiniView view(*world.model, *world.github, nullptr);
    view.resize(CalendarModel::MiniWidth, CalendarModel::MiniHeight);
    return ShotWorld::save(view, out);
}
