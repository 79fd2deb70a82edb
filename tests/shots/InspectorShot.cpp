// Screenshot of the inspector's day overview (the next event, the rest of
// today, the due items hint) on the Monday morning of the demo week.
// Writes docs/screenshots/inspector.png unless another path is given.

#include "DemoWeekShot.h"
#include "panels/Inspector.h"

#include <QHBoxLayout>

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/inspector.png");
    DemoWeekShot shot("InspectorShot", QDateTime(DemoWeekShot::monday(), QTime(9, 10)));
    if (!shot.ok())
        return 1;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Inspector(*shot.model, *shot.github, shot.clock));
    window.resize(Inspector::panelWidth, 820);
    return shot.save(window, out);
}
