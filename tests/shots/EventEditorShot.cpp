// Screenshot of the right panel with the event editor open on an existing
// event that has guests ("設計レビュー" of the demo week).
// Writes docs/screenshots/event-editor.png unless another path is given.

#include "ShotWorld.h"

#include "fakes/TestMeetings.h"
#include "panels/RightPanel.h"

#include <QHBoxLayout>

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/event-editor.png");
    ShotWorld world(QDateTime(ShotWorld::monday, QTime(9, 0)));
    world.start();
    // A meetings service, so that the meeting row is offered.
    TestMeetings meetings;
    world.model->setZoom(&meetings);
    const std::optional<CalendarEvent> review = world.event(QStringLiteral("設計レビュー"));
    if (!review)
        return 1;
    world.model->setDraft(EventDraft(*review));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RightPanel(*world.model, *world.github));
    window.resize(RightPanel::panelWidth, 820);
    const int result = ShotWorld::save(window, out);
    world.model->setZoom(nullptr);
    return result;
}
