// Shows the calendar sidebar with the demo calendars of the fake Google and
// saves it as a PNG (default docs/screenshots/sidebar.png). Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1000x24" .build/bin/SidebarShot [out.png] [--dark]

#include "app/OrbanaAppearance.h"
#include "app/OrbanaToolsDesign.h"
#include "fakes/FakeGoogle.h"
#include "fakes/GoogleDemoData.h"
#include "google/GoogleAuth.h"
#include "model/CalendarModel.h"
#include "panels/Sidebar.h"
#include "platform/AppInfo.h"
#include "platform/Keychain.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The window's background behind the sidebar, as the main window paints it.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), OrbanaToolsDesign::background());
    }
};

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool dark = args.contains(u"--dark"_s);
    QString out = u"docs/screenshots/sidebar.png"_s;
    for (const QString& arg : args) {
        if (!arg.startsWith(u"--"_s))
            out = arg;
    }
    OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);

    // The demo week from Monday 7 December 2026, seen on its Wednesday.
    const QDate monday(2026, 12, 7);
    FakeGoogle google;
    if (!google.listen()) {
        std::fprintf(stderr, "SidebarShot: the fake Google did not start\n");
        return 1;
    }
    google.exportEnvironment();
    GoogleDemoData::seed(google, monday, QTimeZone::systemTimeZone());
    AppInfo::setForTesting({{u"TessalyGoogleClientID"_s, google.oauth().clientID()},
                            {u"TessalyGoogleClientSecret"_s, google.oauth().clientSecret()}});
    Keychain::write(QString::fromLatin1(GoogleAuth::RefreshTokenKey), google.oauth().issueRefreshToken());

    ManualClock clock(QDateTime(monday.addDays(2), QTime(10, 0)));
    CalendarModel model(clock);
    QSignalSpy loading(&model, &CalendarModel::loadingChanged);
    if (!QTest::qWaitFor([&] { return loading.count() >= 2 && !model.loading(); }, 10000)
        || model.calendars().isEmpty()) {
        std::fprintf(stderr, "SidebarShot: the demo calendars did not load\n");
        return 1;
    }
    QTest::qWait(300);

    Backdrop window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new Sidebar(model, &window);
    layout->addWidget(sidebar);
    window.resize(Sidebar::Width, 470);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(200);

    if (!window.grab().save(out)) {
        std::fprintf(stderr, "SidebarShot: could not write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    AppInfo::setForTesting({});
    return 0;
}
