// The connect screen of a configured application without a Google sign-in.

#include "ShellShot.h"
#include "ShotApp.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("connect.png");
    tessaly::test::ShellShot shot(false);
    return shot.save(path) ? 0 : 1;
}
