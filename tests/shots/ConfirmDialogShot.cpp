// The delete confirmation over the main window, for a demo event with
// guests: its message wraps, its times are 24-hour. Grabs the screen, so it
// needs a display (Xvfb).

#include "ShellShot.h"
#include "ShotApp.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("confirm-delete.png");
    tessaly::test::ShellShot shot(true);
    for (const tessaly::CalendarEvent& e : shot.calendar->weekEvents()) {
        if (e.title == QStringLiteral("設計レビュー")) {
            shot.calendar->setSelected(tessaly::Selected(e));
            shot.calendar->setConfirmDelete(e);
            break;
        }
    }
    QTest::qWait(800);
    return shot.saveScreen(path) ? 0 : 1;
}
