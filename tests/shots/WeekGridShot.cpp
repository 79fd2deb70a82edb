// Screenshots of the week table with the fakes' demo week, in the light and
// the dark appearance: week-light.png and week-dark.png in the folder given
// as the first argument (default: docs/screenshots). Run under Xvfb.
//
// The models run against a fake Google and a fake GitHub in this process,
// on a clock stopped at Wednesday 9 December 2026, 10:40 (Asia/Tokyo), in the
// application's own week (Sunday to Saturday), which the demo fills.
#include "ShotPalette.h"

#include "app/design/OrbanaAppearance.h"
#include "app/design/OrbanaToolsDesign.h"
#include "fakes/FakeGitHub.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QTest>
#include <QTimeZone>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

bool save(QWidget& widget, const QString& path)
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
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);

    const QDate wednesday(2026, 12, 9);
    const QDate monday = GoogleDemoData::mondayOfShownWeek(wednesday);
    ManualClock clock(QDateTime(wednesday, QTime(10, 40)));

    Keychain::setStore(std::make_unique<MemorySecretStore>());
    FakeGoogle google;
    google.oauth().setAcceptAnyClient(true);
    GoogleDemoData::seed(google, monday, QTimeZone::systemTimeZone());
    FakeGitHub github;
    github.now = QDateTime(wednesday, QTime(1, 0), Qt::UTC);
    github.seedDemo(wednesday);
    if (!google.listen() || !github.listen()) {
        std::fprintf(stderr, "WeekGridShot: the fakes cannot listen\n");
        return 1;
    }
    google.exportEnvironment();
    github.useForApp();
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, u"shot.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"shot-secret"_s},
                            {u"TessalyGitHubClientID"_s, u"demo"_s}});
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
    Keychain::write(GitHubAuth::tokenAccount, github.token);

    CalendarModel model(clock);
    GitHubModel githubModel(clock);
    if (!waitUntil([&] { return !model.weekEvents().isEmpty() && !model.loading() && !githubModel.loading(); })) {
        std::fprintf(stderr, "WeekGridShot: the demo week did not load\n");
        return 1;
    }
    QTest::qWait(200);

    // An event selected, so the ring shows.
    for (const CalendarEvent& e : model.weekEvents()) {
        if (!e.isAllDay && e.start.toLocalTime().date() == wednesday.addDays(1)) {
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
        ok = save(grid, folder + (dark ? u"/week-dark.png"_s : u"/week-light.png"_s)) && ok;
    }
    return ok ? 0 : 1;
}
