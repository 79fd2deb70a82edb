// Start-up of the whole application against the fake Google, signed in and
// past the onboarding, with a week of 308 events (22 shown calendars, two
// events a day each):
//   - the QApplication's own construction;
//   - from building the main window to its first painted main view;
//   - from there to the first paint with the whole week loaded;
//   - the process's peak memory.
// Settings and tokens live in a temporary home. Run under Xvfb or the
// offscreen platform.
#include "app/MainView.h"
#include "app/RootView.h"
#include "app/TessalyApp.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleBenchData.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/Await.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTextStream>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <optional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int Calendars = 22;

using Steady = std::chrono::steady_clock;

double msBetween(Steady::time_point a, Steady::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Notes the moment of every paint of the main view.
class PaintWatch : public QObject {
public:
    std::optional<Steady::time_point> first;
    Steady::time_point last;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<MainView*>(watched)) {
            last = Steady::now();
            if (!first)
                first = last;
            ++paints;
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    qputenv("TESSALY_SKIP_ONBOARDING", "");
    const auto beforeApp = Steady::now();
    QApplication qapp(argc, argv);
    const auto afterApp = Steady::now();
    TessalyApp::configure(qapp);

    FakeGoogle google;
    if (!google.listen()) {
        std::fprintf(stderr, "StartupBench: the fake Google does not listen\n");
        return 1;
    }
    google.exportEnvironment();
    const QDate today = QDate::currentDate();
    GoogleBenchData::seed(google, today.addDays(1 - today.dayOfWeek()), QTimeZone::systemTimeZone(), Calendars);
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, google.oauth().clientID()},
                            {u"TessalyGoogleClientSecret"_s, google.oauth().clientSecret()}});
    Keychain::setStore(std::make_unique<MemorySecretStore>());
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());

    PaintWatch watch;
    qapp.installEventFilter(&watch);

    const auto start = Steady::now();
    TessalyApp app;
    app.start();
    if (!waitUntil([&] { return watch.first.has_value(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "StartupBench: the main view was never painted\n");
        return 1;
    }
    CalendarModel& model = *app.calendar();
    if (!waitUntil([&] { return model.weekEvents().size() >= 300 && !model.loading(); }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "StartupBench: the week did not load (%lld events)\n",
                     static_cast<long long>(model.weekEvents().size()));
        return 1;
    }
    // The paint that shows the loaded week.
    const int paintsBefore = watch.paints;
    app.root()->content()->update();
    waitUntil([&] { return watch.paints > paintsBefore; }, std::chrono::seconds(5));
    const auto weekShown = watch.last;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    QTextStream out(stdout);
    out << "QApplication construction:              " << QString::number(msBetween(beforeApp, afterApp), 'f', 1)
        << " ms\n";
    out << "start-up to first painted main window:  " << QString::number(msBetween(start, *watch.first), 'f', 1)
        << " ms (target < 400)\n";
    out << "start-up to the painted week of " << model.weekEvents().size()
        << " events: " << QString::number(msBetween(start, weekShown), 'f', 1) << " ms\n";
    out << "peak memory:                            " << QString::number(usage.ru_maxrss / 1024.0, 'f', 1)
        << " MB (target < 120)\n";
    return 0;
}
