#pragma once

// What the panel screenshots share: Japanese fonts at 96 dpi (xcb under
// Xvfb), a private home, the fake Google with the demo week from Monday
// 7 December 2026 signed in, a manual clock at a chosen moment of that week,
// the calendar and GitHub models loaded, and saving a widget as a PNG.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" .build/bin/<Name>Shot [out.png]

#include "app/OrbanaAppearance.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "github/GitHubModel.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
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
#include <memory>
#include <optional>

namespace tessaly::test {

class DemoWeekShot {
public:
    static constexpr int mondayYear = 2026, mondayMonth = 12, mondayDay = 7;
    static QDate monday() { return QDate(mondayYear, mondayMonth, mondayDay); }

    // `name` prefixes messages; `at` is the moment the clock shows.
    DemoWeekShot(const char* name, const QDateTime& at, OrbanaAppearance::Mode mode = OrbanaAppearance::Mode::Light)
        : m_name(name)
        , clock(at)
    {
        OrbanaAppearance::instance()->setForced(mode);
        google.oauth().setAcceptAnyClient(true);
        GoogleDemoData::seed(google, monday(), QTimeZone::systemTimeZone());
        if (!google.listen()) {
            fail("the fake Google does not listen");
            return;
        }
        google.exportEnvironment();
        AppInfo::setForTesting({{QStringLiteral("TessalyGoogleClientID"), QStringLiteral("shot-client")},
                                {QStringLiteral("TessalyGoogleClientSecret"), QStringLiteral("shot-secret")}});
        Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());
        model = std::make_unique<CalendarModel>(clock);
        github = std::make_unique<GitHubModel>(clock);
        if (!waitFor([&] { return !model->loading() && !model->weekEvents().isEmpty(); }))
            fail("the demo week did not load");
    }

    ~DemoWeekShot()
    {
        model.reset();
        github.reset();
    }

    bool ok() const { return m_ok; }

    // The demo event with this title.
    std::optional<CalendarEvent> event(const QString& title)
    {
        for (const CalendarEvent& e : model->weekEvents())
            if (e.title == title)
                return e;
        fail(qPrintable(QStringLiteral("no event \"%1\" in the demo week").arg(title)));
        return std::nullopt;
    }

    // Shows `widget`, lets it settle and saves it to `out`; the exit code.
    int save(QWidget& widget, const QString& out)
    {
        if (!m_ok)
            return 1;
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget))
            std::fprintf(stderr, "%s: the window was not exposed\n", m_name);
        QTest::qWait(300);
        QDir().mkpath(QFileInfo(out).absolutePath());
        if (!widget.grab().save(out)) {
            std::fprintf(stderr, "%s: cannot write %s\n", m_name, qPrintable(out));
            return 1;
        }
        std::printf("%s\n", qPrintable(out));
        return 0;
    }

    static bool waitFor(const std::function<bool()>& done)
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

private:
    void fail(const char* why)
    {
        std::fprintf(stderr, "%s: %s\n", m_name, why);
        m_ok = false;
    }

    const char* m_name;
    bool m_ok = true;

public:
    FakeGoogle google;
    ManualClock clock;
    std::unique_ptr<CalendarModel> model;
    std::unique_ptr<GitHubModel> github;
};

// Every shot program starts so: a private home, then the application
// object, xcb under Xvfb and 96 dpi for the same pixels on every machine.
#define TESSALY_SHOT_APPLICATION(argc, argv)                 \
    tessaly::test::TestHome home;                          \
    if (qEnvironmentVariableIsSet("DISPLAY"))              \
        qputenv("QT_QPA_PLATFORM", "xcb");                 \
    QApplication app(argc, argv);                          \
    app.setAttribute(Qt::AA_Use96Dpi, true)

} // namespace tessaly::test
