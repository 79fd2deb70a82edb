// Screenshot of the inspector with the event editor open on an existing
// event that has guests, against the fake Google's demo week.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" .build/bin/EventEditorShot [out.png]
//
// Writes docs/screenshots/event-editor.png (relative to the working folder)
// unless another path is given.

#include "app/OrbanaAppearance.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "meetings/MeetingService.h"
#include "model/CalendarModel.h"
#include "panels/Inspector.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTest>
#include <QTimeZone>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the meetings model, so that the meeting row is offered.
class ShotMeetings : public MeetingService {
public:
    QCoro::Task<ZoomMeeting> createMeeting(QString, QDateTime, QDateTime) override { co_return ZoomMeeting{}; }
};

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/event-editor.png"_s;
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);

    // The demo week from Monday 7 December 2026, seen on that Monday morning.
    const QDate monday(2026, 12, 7);
    FakeGoogle google;
    google.oauth().setAcceptAnyClient(true);
    GoogleDemoData::seed(google, monday, QTimeZone::systemTimeZone());
    if (!google.listen()) {
        std::fprintf(stderr, "EventEditorShot: the fake Google does not listen\n");
        return 1;
    }
    google.exportEnvironment();
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"shot-client"_s},
                            {u"TessalyGoogleClientSecret"_s, u"shot-secret"_s}});
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());

    ManualClock clock(QDateTime(monday, QTime(9, 0)));
    CalendarModel model(clock);
    ShotMeetings meetings;
    model.setZoom(&meetings);
    GitHubModel github(clock);
    if (!waitFor([&] { return !model.loading() && !model.weekEvents().isEmpty(); })) {
        std::fprintf(stderr, "EventEditorShot: the demo week did not load\n");
        return 1;
    }

    std::optional<CalendarEvent> review;
    for (const CalendarEvent& e : model.weekEvents()) {
        if (e.title == u"設計レビュー"_s)
            review = e;
    }
    if (!review) {
        std::fprintf(stderr, "EventEditorShot: no event with guests in the demo week\n");
        return 1;
    }
    model.setDraft(EventDraft(*review));

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Inspector(model, github, clock));
    window.resize(Inspector::panelWidth, 820);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "EventEditorShot: the window was not exposed\n");
    QTest::qWait(300);

    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!window.grab().save(out)) {
        std::fprintf(stderr, "EventEditorShot: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    model.setZoom(nullptr);
    return 0;
}
