// Screenshot of the detail panel on an event with a Zoom meeting and guests
// ("顧客打ち合わせ" of the demo week), scrolled to its meeting block with the
// invitation for the guests.
// Writes docs/screenshots/meeting-detail.png unless another path is given.

#include "ShotWorld.h"

#include "design/OrbanaToolsDesign.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/MeetingSection.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/meeting-detail.png");
    ShotWorld world(QDateTime(ShotWorld::monday.addDays(1), QTime(9, 0)));
    world.start();
    const std::optional<CalendarEvent> meeting = world.event(QStringLiteral("顧客打ち合わせ"));
    if (!meeting)
        return 1;
    DetailPanel panel(*world.model, *world.github);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, OrbanaToolsDesign::background());
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    world.model->setSelected(Selected(*meeting));
    panel.resize(320, 760);
    panel.show();
    QTest::qWait(200);
    // The meeting block at the top of the view.
    if (EventDetail* detail = panel.eventDetail()) {
        const int y = detail->meetingSection()->mapTo(detail, QPoint(0, 0)).y();
        panel.scrollArea()->verticalScrollBar()->setValue(y - 40);
    }
    return ShotWorld::save(panel, out);
}
