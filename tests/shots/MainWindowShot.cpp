// The main window signed in to the fake Google's demo week.

#include "ShellShot.h"
#include "ShotApp.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");
    tessaly::test::ShellShot shot(true);
    return shot.save(path) ? 0 : 1;
}
