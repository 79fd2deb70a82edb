#pragma once

// The world of the shell's screenshots: a private home, Japanese fonts at
// 96 dpi, the light appearance, a fake Google with the demo week, and the
// application's window around a root view once consent is given.

#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "design/OrbanaAppearance.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "family/ConsentGate.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/ManualClock.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>

namespace tessaly::test {

struct ShellShot {
    // Wednesday of the demo week, early afternoon: the same pictures on any day.
    ManualClock clock{QDateTime(QDate(2026, 12, 9), QTime(13, 30))};
    FakeGoogle google;
    std::unique_ptr<CalendarModel> calendar;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<ConsentGate> gate;
    std::unique_ptr<QMainWindow> window;

    explicit ShellShot(bool signedIn, QSize size = QSize(TessalyApp::DefaultWidth, TessalyApp::DefaultHeight))
    {
        OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        google.listen();
        google.exportEnvironment();
        GoogleDemoData::seed(google, QDate(2026, 12, 7), QTimeZone::systemTimeZone());
        AppInfo::setForTesting({{QStringLiteral("TessalyGoogleClientID"), google.oauth().clientID()},
                                {QStringLiteral("TessalyGoogleClientSecret"), google.oauth().clientSecret()},
                                {QStringLiteral("TessalyGitHubClientID"), QStringLiteral("demo")}});
        if (signedIn)
            Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
        calendar = std::make_unique<CalendarModel>(clock);
        github = std::make_unique<GitHubModel>(clock);
        QProcessEnvironment environment;
        environment.insert(ConsentGate::skipVariable(), QString());
        gate = std::make_unique<ConsentGate>(UserDefaults::standard(), environment);
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("TESSALY"));
        TessalyApp::buildMenus(window->menuBar());
        window->setCentralWidget(new RootView(*calendar, *github, *gate));
        window->resize(size.expandedTo(window->minimumSizeHint()));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            std::fprintf(stderr, "the window did not show\n");
        if (signedIn)
            waitUntil([&] { return !calendar->weekEvents().isEmpty() && !calendar->loading(); });
        QTest::qWait(300);
    }

    ~ShellShot()
    {
        window.reset();
        calendar.reset();
        github.reset();
    }

    bool save(const QString& path)
    {
        const bool ok = window->grab().save(path);
        std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
        return ok;
    }

    // The window as the screen shows it, with whatever stands over it (a
    // dialog); needs a real display (Xvfb).
    bool saveScreen(const QString& path)
    {
        const QRect area = window->frameGeometry();
        const QPixmap shot =
            window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const bool ok = !shot.isNull() && shot.save(path);
        std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
        return ok;
    }
};

} // namespace tessaly::test
