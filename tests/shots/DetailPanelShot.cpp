// Screenshot of the detail panel on a selected event with guests and a
// Zoom link ("顧客打ち合わせ" of the demo week).
// Writes docs/screenshots/detail-panel.png unless another path is given;
// a second argument "dark" draws the dark appearance.

#include "ShotWorld.h"

#include "design/OrbanaToolsDesign.h"
#include "panels/DetailPanel.h"

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/detail-panel.png");
    ShotWorld world(QDateTime(ShotWorld::monday.addDays(1), QTime(9, 0)));
    if (argc > 2 && QByteArray(argv[2]) == "dark")
        OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Dark);
    world.start();
    const std::optional<CalendarEvent> meeting = world.event(QStringLiteral("顧客打ち合わせ"));
    if (!meeting)
        return 1;
    DetailPanel panel(*world.model, *world.github);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, OrbanaToolsDesign::background());
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    world.model->setSelected(Selected(*meeting));
    panel.resize(320, 900);
    return ShotWorld::save(panel, out);
}
