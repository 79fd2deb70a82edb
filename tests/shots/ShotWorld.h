#pragma once

// The world of the screenshot programs: a private home, the fake Google
// with the demo week (Monday 2026-12-07), a signed-in calendar model at a
// fixed moment of that week, a GitHub model that is not connected, and the
// light appearance. Header-only; included by the *Shot.cpp programs.

#include "ShotApp.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <optional>

namespace tessaly::test {

// A window painted with the window background, as the main window paints
// it behind its panels.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), OrbanaToolsDesign::background()); }
};

class ShotWorld {
public:
    static inline const QDate monday{2026, 12, 7};

    explicit ShotWorld(QDateTime now = QDateTime(QDate(2026, 12, 9), QTime(13, 30)))
        : clock(now)
    {
        OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
        Keychain::setStore(std::make_unique<MemorySecretStore>());
        google.oauth().setAcceptAnyClient(true);
        google.listen();
        google.exportEnvironment();
        GoogleDemoData::seed(google, monday, QTimeZone::systemTimeZone());
        AppInfo::setForTesting({{QStringLiteral("TessalyGoogleClientID"), google.oauth().clientID()},
                                {QStringLiteral("TessalyGoogleClientSecret"), google.oauth().clientSecret()},
                                {QStringLiteral("TessalyGitHubClientID"), QStringLiteral("demo")}});
        Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
    }

    // Makes the models and waits for the first week load.
    void start()
    {
        model = std::make_unique<CalendarModel>(clock);
        github = std::make_unique<GitHubModel>(clock);
        QSignalSpy loading(model.get(), &CalendarModel::loadingChanged);
        for (int i = 0; i < 200 && !(loading.count() >= 2 && !model->loading()); ++i)
            QTest::qWait(25);
        QTest::qWait(300);
    }

    // The demo event with this title (none when the week has no such event).
    std::optional<CalendarEvent> event(const QString& title) const
    {
        for (const CalendarEvent& e : model->weekEvents())
            if (e.title == title)
                return e;
        std::fprintf(stderr, "no event \"%s\" in the demo week\n", qPrintable(title));
        return std::nullopt;
    }

    // Shows the widget, lets pending work and painting settle, then saves it.
    static int save(QWidget& widget, const QString& path)
    {
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget))
            std::fprintf(stderr, "the window was not exposed\n");
        QTest::qWait(300);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!widget.grab().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
        return 0;
    }

    ManualClock clock;
    FakeGoogle google;
    std::unique_ptr<CalendarModel> model;
    std::unique_ptr<GitHubModel> github;
};

} // namespace tessaly::test
