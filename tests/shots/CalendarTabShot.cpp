// The calendar tab with a demo event selected: the sidebar, the week and the
// right panel showing the selected event's detail panel.

#include "ShellShot.h"
#include "ShotApp.h"

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    tessaly::TessalyApp::configure(app);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("calendar-tab.png");
    tessaly::test::ShellShot shot(true);
    // An event with guests, so the detail shows them.
    for (const tessaly::CalendarEvent& e : shot.calendar->weekEvents()) {
        if (!e.isAllDay && tessaly::CalendarModel::hasGuests(e)) {
            shot.calendar->setSelected(tessaly::Selected(e));
            break;
        }
    }
    QTest::qWait(500);
    return shot.save(path) ? 0 : 1;
}
