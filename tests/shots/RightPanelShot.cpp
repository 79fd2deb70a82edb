// Screenshot of the right panel's day overview (the next event, the rest of
// today, the due items hint) on the Monday morning of the demo week.
// Writes docs/screenshots/right-panel.png unless another path is given.

#include "ShotWorld.h"

#include "panels/RightPanel.h"

#include <QHBoxLayout>

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/right-panel.png");
    ShotWorld world(QDateTime(ShotWorld::monday, QTime(9, 10)));
    world.start();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RightPanel(*world.model, *world.github));
    window.resize(RightPanel::panelWidth, 820);
    return ShotWorld::save(window, out);
}
