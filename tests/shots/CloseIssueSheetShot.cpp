// Screenshot of the close-issue sheet on a demo issue with a memo typed.
// Writes docs/screenshots/close-issue-sheet.png unless another path is given.

#include "GitHubShotWorld.h"

#include "issues/views/CloseIssueSheet.h"

#include <QPlainTextEdit>

using namespace tessaly;
using namespace tessaly::test;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots/close-issue-sheet.png");
    GitHubShotWorld world;
    if (!world.start())
        return 1;
    const std::optional<GitHubIssue> issue = world.issue(false);
    if (!issue)
        return 1;
    CloseIssueSheet sheet(*world.github, *issue);
    sheet.memoEditor()->setPlainText(QStringLiteral("ログインの時刻がずれる件は、サーバと端末の時計の差を読み込み時に直して解決した。\n\n1.4.2 で出します。"));
    return ShotWorld::save(sheet, out);
}
