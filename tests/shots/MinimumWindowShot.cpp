// The main window at its smallest size, signed in to the fake Google's demo
// week: the week's whole title in the toolbar, every day column wide enough
// to read its blocks beside the sidebar and the right panel, nothing over
// anything else. Writes minimum-window.png (the day's overview on the
// right), minimum-window-detail.png (an event's detail there) and the same
// two in the dark appearance (…-dark.png); a first argument names the light
// overview's file, the others go beside it.

#include "ShellShot.h"
#include "ShotApp.h"

#include "app/RootView.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("minimum-window.png");
    if (path.endsWith(QStringLiteral(".png")))
        path.chop(4);
    // The smallest the window lets itself be made.
    tessaly::test::ShellShot shot(true, QSize(1, 1));
    if (shot.window->centralWidget()->size() != tessaly::RootView::fullMinimum)
        std::fprintf(stderr, "the window's content is %dx%d, not its minimum\n",
                     shot.window->centralWidget()->width(), shot.window->centralWidget()->height());
    bool ok = true;
    for (const bool dark : {false, true}) {
        tessaly::OrbanaAppearance::instance()->setForced(dark ? tessaly::OrbanaAppearance::Mode::Dark
                                                              : tessaly::OrbanaAppearance::Mode::Light);
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral(".png");
        shot.calendar->setSelected(std::nullopt);
        QTest::qWait(300);
        ok = shot.save(path + suffix) && ok;
        for (const tessaly::CalendarEvent& event : shot.calendar->weekEvents()) {
            if (event.title == QStringLiteral("スプリント計画"))
                shot.calendar->setSelected(tessaly::Selected(event));
        }
        QTest::qWait(400);
        ok = shot.save(path + QStringLiteral("-detail") + suffix) && ok;
    }
    return ok ? 0 : 1;
}
