// The main window as a 1024 × 600 screen leaves it (1024 × 560 under a
// title bar), with the fakes' demo data, in the light appearance, in the
// folder given as the first argument (default: docs/screenshots):
// narrow-notice.png, the week with a change notice over its top;
// narrow-issue.png, the GitHub tab with an issue selected;
// narrow-editor.png, the week with a new event's editor. Run under Xvfb.

#include "ShotApp.h"
#include "ShotDemo.h"
#include "ShotPalette.h"

#include "app/MainView.h"
#include "design/OrbanaAppearance.h"
#include "github/GitHubModel.h"
#include "github_ui/GitHubNavigator.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_FUSION_SHOT_APPLICATION(argc, argv);
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);

    ShotDemo demo;
    if (!demo.start("NarrowScreenShot"))
        return 1;
    UserDefaults::standard().setValue(u"mainTab"_s, u"calendar"_s);
    CalendarModel model(demo.clock);
    GitHubModel github(demo.clock);
    if (!ShotDemo::loaded(model, github, "NarrowScreenShot"))
        return 1;

    MainView view(model, github);
    view.setWindowTitle(u"TESSALY"_s);
    view.resize(1024, 560);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    bool ok = true;
    const auto save = [&](const QString& name) { ok = saveShot(view, folder + u'/' + name, "NarrowScreenShot", 300) && ok; };

    model.announce(u"「デザインレビュー」を動かしました"_s);
    save(u"narrow-notice.png"_s);
    model.setChangeNotice(std::nullopt);

    model.newEvent(QDateTime(demo.wednesday, QTime(15, 0)), QDateTime(demo.wednesday, QTime(16, 0)));
    save(u"narrow-editor.png"_s);
    model.setDraft(std::nullopt);

    UserDefaults::standard().setValue(u"mainTab"_s, u"github"_s);
    QTest::qWait(300);
    if (auto* nav = view.findChild<GitHubNavigator*>()) {
        nav->setScope(GitHubScope::all());
        nav->handle(GitHubNavigator::Key::Right, github, model);
        nav->handle(GitHubNavigator::Key::Down, github, model);
    }
    save(u"narrow-issue.png"_s);
    return ok ? 0 : 1;
}
