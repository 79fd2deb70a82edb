// Screenshot of the right panel with the event editor open on an existing
// event that has guests ("設計レビュー" of the demo week).
// Writes docs/screenshots/event-editor.png unless another path is given.

#include "DemoWeekShot.h"
#include "meetings/MeetingService.h"
#include "panels/RightPanel.h"

#include <QHBoxLayout>

using namespace tessaly;
using namespace tessaly::test;

namespace {
// Stands in for the meetings model, so that the meeting row is offered.
class ShotMeetings : public MeetingService {
public:
    QCoro::Task<ZoomMeeting> createMeeting(QString, QDateTime, QDateTime) override { co_return ZoomMeeting{}; }
};
} // namespace

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/event-editor.png");
    DemoWeekShot shot("EventEditorShot", QDateTime(DemoWeekShot::monday(), QTime(9, 0)));
    ShotMeetings meetings;
    shot.model->setZoom(&meetings);
    const std::optional<CalendarEvent> review = shot.event(QStringLiteral("設計レビュー"));
    if (!shot.ok() || !review)
        return 1;
    shot.model->setDraft(EventDraft(*review));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RightPanel(*shot.model, *shot.github, shot.clock));
    window.resize(RightPanel::panelWidth, 820);
    const int result = shot.save(window, out);
    shot.model->setZoom(nullptr);
    return result;
}
