// The main window signed in to the fake Google's demo week, in the light
// appearance and (…-dark.png beside it) the dark one.

#include "ShellShot.h"
#include "ShotApp.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");
    tessaly::test::ShellShot shot(true);
    if (!shot.save(path))
        return 1;
    tessaly::OrbanaAppearance::instance()->setForced(tessaly::OrbanaAppearance::Mode::Dark);
    QTest::qWait(300);
    QString dark = path;
    dark.replace(QStringLiteral(".png"), QStringLiteral("-dark.png"));
    return shot.save(dark) ? 0 : 1;
}
