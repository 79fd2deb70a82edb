// A window for a screen reader and the keyboard alone, kept open:
// scripts/check-accessibility runs it on Xvfb with an AT-SPI bus, presses
// keys on it and reads its tree with pyatspi. "week" (and "chips", whose
// walk opens the event editor there) is the main window signed in to the
// fake Google's demo week; "due-editor" the due editor on
// the fake GitHub's demo issues, opened from nothing (its search pane). The
// window is the active one, so keys pressed on the display reach it. It
// prints "ready" once shown and stays open for the seconds given.

#include "GitHubShotWorld.h"
#include "ShellShot.h"
#include "ShotApp.h"

#include "issues/views/DueEditor.h"
#include "week/DueDayPicker.h"

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;

namespace {

bool activateShown(QWidget* window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        std::fprintf(stderr, "the window did not become active\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    TessalyApp::configure(app);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("week");

    std::unique_ptr<ShellShot> shell;
    std::unique_ptr<GitHubShotWorld> world;
    std::unique_ptr<DueEditor> editor;
    if (mode == QStringLiteral("due-editor")) {
        world = std::make_unique<GitHubShotWorld>();
        if (!world->start())
            return 1;
        editor = std::make_unique<DueEditor>(*world->github, DueEditing{}, &dueDayPicker);
        editor->show();
        if (!QTest::qWaitForWindowExposed(editor.get()) || !activateShown(editor.get()))
            return 1;
    } else {
        shell = std::make_unique<ShellShot>(true);
        if (!activateShown(shell->window.get()))
            return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(std::max(seconds, 1) * 1000, &app, &QApplication::quit);
    return app.exec();
}
