// The whole application as a user starts it (its main window, menus and
// settings window), signed in to a fake Google and a fake GitHub seeded
// around today, with its updater and feedback client on their fakes, kept
// open for a screen reader and a keyboard: scripts/check-accessibility runs
// it on Xvfb with an AT-SPI bus, presses keys through the X server and reads
// the tree (the search results, the settings window opened again). It
// prints "ready" once the week is shown and stays open for the seconds given
// (60 by default).

#include "ShotApp.h"

#include "app/TessalyApp.h"
#include "fakes/FakeGitHub.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "github/GitHubAuth.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "update/UpdateWorld.h"

#include <QMainWindow>
#include <QProcessEnvironment>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    TessalyApp::configure(app);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;

    // The demo's week and issues around today, on fakes in this process.
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    const QDate today = QDate::currentDate();
    FakeGoogle google;
    FakeGitHub github;
    google.oauth().setAcceptAnyClient(true);
    GoogleDemoData::seed(google, GoogleDemoData::mondayOfShownWeek(today), QTimeZone::systemTimeZone());
    github.seedDemo(today);
    if (!google.listen() || !github.listen()) {
        std::fprintf(stderr, "FocusPathsShot: the fakes cannot listen\n");
        return 1;
    }
    google.exportEnvironment();
    github.useForApp();
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
    Keychain::write(GitHubAuth::tokenAccount, github.token);
    FeedbackWorld feedback;
    UpdateWorld updates;
    // After the worlds, which set their own.
    AppInfo::setForTesting({{u"CFBundleIdentifier"_s, UpdateWorld::identifier},
                            {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"1.0.0"_s},
                            {u"CFBundleVersion"_s, 10},
                            {u"TessalyGoogleClientID"_s, u"shot.apps.googleusercontent.com"_s},
                            {u"TessalyGoogleClientSecret"_s, u"shot-secret"_s},
                            {u"TessalyGitHubClientID"_s, u"demo"_s}});

    if (qEnvironmentVariableIsSet("I48_PUBLISH"))
        updates.publish(updates.sign(updates.release(11, UpdateWorld::archive(11).bytes())));
    QProcessEnvironment environment;
    environment.insert(ConsentGate::skipVariable(), QString());
    ConsentGate gate(UserDefaults::standard(), environment);
    auto tessaly = std::make_unique<TessalyApp>();
    tessaly->start(&gate, &feedback.client(), &updates.updater());
    if (!waitUntil([&] { return !tessaly->calendar()->weekEvents().isEmpty() && !tessaly->calendar()->loading(); },
                   std::chrono::seconds(20))) {
        std::fprintf(stderr, "FocusPathsShot: the week did not load (%d events, loading %d, phase %d)\n",
                     int(tessaly->calendar()->weekEvents().size()), int(tessaly->calendar()->loading()),
                     int(tessaly->calendar()->phase()));
        return 1;
    }
    tessaly->mainWindow()->activateWindow();
    QTest::qWait(300);
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(std::max(seconds, 1) * 1000, &app, &QApplication::quit);
    const int status = app.exec();
    tessaly.reset();
    return status;
}
