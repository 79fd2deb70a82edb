// The main window signed in to the fake Google's demo week, kept open for
// a screen reader's view of it: scripts/check-accessibility runs it on Xvfb
// with an AT-SPI bus and reads its tree with pyatspi. It prints "ready" once
// the week is shown and stays open for the seconds given (60 by default),
// or saves a picture first when a path is given after them.

#include "ShellShot.h"
#include "ShotApp.h"

#include <cstdio>

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    tessaly::test::ShellShot shot(true);
    if (argc > 2 && !shot.save(QString::fromLocal8Bit(argv[2])))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(std::max(seconds, 1) * 1000, &app, &QApplication::quit);
    return app.exec();
}
