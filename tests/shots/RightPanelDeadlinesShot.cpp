// Screenshot of the right panel's day overview with GitHub connected: the
// next event, the rest of today and the deadlines block with the fake
// GitHub's demo issues and milestones, on Wednesday 9 December 2026, 10:40.
// Writes docs/screenshots/right-panel-deadlines.png unless another path is
// given.

#include "ShotWorld.h"

#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"
#include "github_ui/DeadlinesSection.h"
#include "panels/RightPanel.h"
#include "support/Await.h"

#include <QHBoxLayout>

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QStringLiteral("docs/screenshots/right-panel-deadlines.png");
    const QDate wednesday = ShotWorld::monday.addDays(2);
    ShotWorld world(QDateTime(wednesday, QTime(10, 40)));
    FakeGitHub github;
    github.now = QDateTime(wednesday, QTime(1, 0), Qt::UTC);
    github.seedDemo(wednesday);
    if (!github.listen()) {
        std::fprintf(stderr, "RightPanelDeadlinesShot: the fake GitHub cannot listen\n");
        return 1;
    }
    github.useForApp();
    Keychain::write(GitHubAuth::tokenAccount, github.token);
    world.start();
    if (!waitUntil([&] { return !world.github->loading() && !world.github->dues().isEmpty(); })) {
        std::fprintf(stderr, "RightPanelDeadlinesShot: the demo issues did not load\n");
        return 1;
    }

    Backdrop window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new RightPanel(*world.model, *world.github);
    panel->setDeadlines(new DeadlinesSection(*world.github, std::nullopt, {}, world.clock));
    layout->addWidget(panel);
    window.resize(RightPanel::panelWidth, 900);
    return ShotWorld::save(window, out);
}
