// Shows the calendar sidebar with the demo calendars of the fake Google and
// saves it as a PNG (default docs/screenshots/sidebar.png). Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1000x24" .build/bin/SidebarShot [out.png] [--dark]

#include "ShotWorld.h"

#include "design/OrbanaToolsDesign.h"
#include "panels/Sidebar.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString out = u"docs/screenshots/sidebar.png"_s;
    for (const QString& arg : args) {
        if (!arg.startsWith(u"--"_s))
            out = arg;
    }

    // The demo week, seen on its Wednesday morning.
    ShotWorld world(QDateTime(ShotWorld::monday.addDays(2), QTime(10, 0)));
    if (args.contains(u"--dark"_s))
        OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Dark);
    world.start();

    Backdrop window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Sidebar(*world.model, &window));
    window.resize(Sidebar::Width, 470);
    return ShotWorld::save(window, out);
}
