// The main window signed in to the fake Google's demo week, in the light
// appearance and (…-dark.png beside it) the dark one; on a display (Xvfb)
// also the dark window with its first menu open (…-menu-dark.png).

#include "ShellShot.h"
#include "ShotApp.h"

#include <QMenu>
#include <QMenuBar>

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
    if (!shot.save(dark))
        return 1;
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        return 0;
    QMenuBar* bar = shot.window->menuBar();
    if (QAction* first = bar->actions().value(0))
        bar->setActiveAction(first);
    QTest::qWait(400);
    QString menu = path;
    menu.replace(QStringLiteral(".png"), QStringLiteral("-menu-dark.png"));
    return shot.saveScreen(menu) ? 0 : 1;
}
