// Screenshots of the week table with the fakes' demo week, in the light and
// the dark appearance: week-light.png and week-dark.png in the folder given
// as the first argument (default: docs/screenshots). Run under Xvfb.
//
// The models run against a fake Google and a fake GitHub in this process,
// on a clock stopped at Wednesday 9 December 2026, 10:40 (Asia/Tokyo), in the
// application's own week (Sunday to Saturday), which the demo fills.
#include "ShotDemo.h"
#include "ShotPalette.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "support/TestHome.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

bool saveWeekShot(QWidget& widget, const QString& path)
{
    return saveShot(widget, path, "WeekGridShot", 100);
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    QApplication::setStyle(u"Fusion"_s);
    OrbanaToolsDesign::useInterfaceFont();
    OrbanaToolsDesign::useInterfacePalette();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);

    ShotDemo demo;
    if (!demo.start("WeekGridShot"))
        return 1;

    CalendarModel model(demo.clock);
    GitHubModel githubModel(demo.clock);
    if (!ShotDemo::loaded(model, githubModel, "WeekGridShot"))
        return 1;
    QTest::qWait(200);

    // An event selected, so the ring shows.
    for (const CalendarEvent& e : model.weekEvents()) {
        if (!e.isAllDay && e.start.toLocalTime().date() == demo.wednesday.addDays(1)) {
            model.setSelected(Selected(e));
            break;
        }
    }

    bool ok = true;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(desktopPalette(dark));
        OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
        WeekGrid grid(model, githubModel);
        grid.setWindowTitle(u"TESSALY"_s);
        grid.setReduceMotion(true);
        grid.resize(1180, 760);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid))
            return 1;
        ok = saveWeekShot(grid, folder + (dark ? u"/week-dark.png"_s : u"/week-light.png"_s)) && ok;
    }
    return ok ? 0 : 1;
}
