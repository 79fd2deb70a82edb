// The main window at its smallest size, 900 × 520, signed in to the fake
// Google's demo week: the toolbar's title cut, the search field narrower,
// nothing over anything else.

#include "ShellShot.h"
#include "ShotApp.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("minimum-window.png");
    tessaly::test::ShellShot shot(true, QSize(900, 520));
    return shot.save(path) ? 0 : 1;
}
