// Screenshots of the GitHub tab of the main window with the fakes' demo data,
// in the light and the dark appearance: github-tab-light.png and
// github-tab-dark.png in the folder given as the first argument (default:
// docs/screenshots), both again at the window's smallest size
// (github-tab-minimum-light.png, github-tab-minimum-dark.png), and
// github-milestone-light.png with one milestone's scope. Run under Xvfb.
//
// The models run against a fake Google and a fake GitHub in this process, on
// a clock stopped at Wednesday 9 December 2026, 10:40 (Asia/Tokyo).
#include "ShotApp.h"
#include "ShotDemo.h"
#include "ShotPalette.h"

#include "app/MainView.h"
#include "app/RootView.h"
#include "design/OrbanaAppearance.h"
#include "github/GitHubModel.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/IssueListView.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

bool save(QWidget& widget, const QString& path)
{
    return saveShot(widget, path, "GitHubTabShot", 250);
}

} // namespace

int main(int argc, char** argv)
{
    TESSALY_FUSION_SHOT_APPLICATION(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);

    ShotDemo demo;
    if (!demo.start("GitHubTabShot"))
        return 1;
    UserDefaults::standard().setValue(u"mainTab"_s, u"github"_s);

    CalendarModel model(demo.clock);
    GitHubModel githubModel(demo.clock);
    if (!ShotDemo::loaded(model, githubModel, "GitHubTabShot"))
        return 1;
    QTest::qWait(200);

    bool ok = true;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(desktopPalette(dark));
        OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
        model.setSelected(std::nullopt);
        MainView view(model, githubModel);
        view.setWindowTitle(u"TESSALY"_s);
        view.resize(1180, 760);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return 1;
        auto* nav = view.findChild<GitHubNavigator*>();
        auto* list = view.findChild<IssueListView*>();
        if (!nav || !list) {
            std::fprintf(stderr, "GitHubTabShot: the GitHub tab is not shown\n");
            return 1;
        }
        // The list has the keyboard; one issue is selected.
        nav->setScope(GitHubScope::all());
        nav->handle(GitHubNavigator::Key::Right, githubModel, model);
        nav->handle(GitHubNavigator::Key::Down, githubModel, model);
        ok = save(view, folder + (dark ? u"/github-tab-dark.png"_s : u"/github-tab-light.png"_s)) && ok;
        // The same at the window's smallest size.
        view.resize(RootView::fullMinimum);
        ok = save(view, folder + (dark ? u"/github-tab-minimum-dark.png"_s : u"/github-tab-minimum-light.png"_s))
          && ok;
        view.resize(1180, 760);

        if (!dark) {
            model.setSelected(std::nullopt);
            for (const GitHubMilestone& m : githubModel.milestones()) {
                if (m.title == u"v1.2"_s)
                    nav->setScope(GitHubScope::milestone(m.id));
            }
            waitUntil([&] { return list->milestoneIssues().has_value(); });
            ok = save(view, folder + u"/github-milestone-light.png"_s) && ok;
        }
    }
    return ok ? 0 : 1;
}
