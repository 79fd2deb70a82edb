// Screenshot of the detail panel on a selected event with guests and a
// Zoom link, against the fake Google's demo week.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" .build/bin/DetailPanelShot [out.png [dark]]
//
// Writes docs/screenshots/detail-panel.png (relative to the working folder)
// unless another path is given; "dark" draws the dark appearance.

#include "app/OrbanaAppearance.h"
#include "app/OrbanaToolsDesign.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "panels/DetailPanel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimeZone>

#include <cstdio>
#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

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
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/detail-panel.png"_s;
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);

    // The demo week from Monday 7 December 2026, seen on the Tuesday morning.
    const QDate monday(2026, 12, 7);
    FakeGoogle google;
    google.oauth().setAcceptAnyClient(true);
    GoogleDemoData::seed(google, monday, QTimeZone::systemTimeZone());
    if (!google.listen()) {
        std::fprintf(stderr, "DetailPanelShot: the fake Google does not listen\n");
        return 1;
    }
    google.exportEnvironment();
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"shot-client"_s},
                            {u"TessalyGoogleClientSecret"_s, u"shot-secret"_s}});
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());

    ManualClock clock(QDateTime(monday.addDays(1), QTime(9, 0)));
    CalendarModel model(clock);
    GitHubModel github(clock);
    if (!waitFor([&] { return !model.loading() && !model.weekEvents().isEmpty(); })) {
        std::fprintf(stderr, "DetailPanelShot: the demo week did not load\n");
        return 1;
    }
    std::optional<CalendarEvent> meeting;
    for (const CalendarEvent& e : model.weekEvents()) {
        if (e.title == u"顧客打ち合わせ"_s)
            meeting = e;
    }
    if (!meeting) {
        std::fprintf(stderr, "DetailPanelShot: no meeting with guests in the demo week\n");
        return 1;
    }

    DetailPanel panel(model, github);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, OrbanaToolsDesign::background());
    panel.setPalette(palette);
    panel.setAutoFillBackground(true);
    model.setSelected(Selected(*meeting));
    panel.resize(320, 900);
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        std::fprintf(stderr, "DetailPanelShot: the window was not exposed\n");
    QTest::qWait(300);

    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!panel.grab().save(out)) {
        std::fprintf(stderr, "DetailPanelShot: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
