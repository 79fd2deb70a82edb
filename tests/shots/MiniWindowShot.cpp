// The mini window on Wednesday of the demo week, early afternoon:
// docs/screenshots/mini-window.png (pass another path to change).

#include "ShotWorld.h"

#include "app/MiniView.h"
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
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/mini-window.png"_s;

    ShotWorld world;
    world.start();
    MiniView view(*world.model, *world.github, nullptr, world.clock);
    view.resize(CalendarModel::MiniWidth, CalendarModel::MiniHeight);
    view.show();
    return ShotWorld::save(view, out);
}
