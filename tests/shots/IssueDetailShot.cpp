// The detail panel on GitHub items with the demo data: an issue with a rich
// body, labels, a milestone, a due day and comments, and the milestone
// "v1.2" with its description and issues, each in the light and the dark
// appearance: issue-detail-light.png, issue-detail-dark.png,
// milestone-detail-light.png and milestone-detail-dark.png in the folder
// given as the first argument (default: docs/screenshots). Run under Xvfb.

#include "GitHubShotWorld.h"

#include "model/CalendarModel.h"
#include "panels/DetailPanel.h"
#include "panels/IssueDetail.h"
#include "panels/MilestoneDetail.h"

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString body = uR"(## 症状
終日の予定が **3 つ以上** ある日は、帯の高さが足りずに下の予定が隠れます（#4 と関係あり）。

### 再現手順
1. 同じ日に終日の予定を 4 つ作る
2. 週表示を開く
3. 帯の下端を見る

> 帯が伸びず、4 つ目が時刻の欄に重なって見えます。

- [x] 原因を調べる
- [ ] 帯の高さを予定の数に合わせる

詳しくは [設計メモ](https://example.com/notes/week-band) を参照。

<!-- tessaly-due: 2026-12-11 -->)"_s;

int shoot(GitHubShotWorld& world, const Deadline& item, bool dark, const QString& path, int height)
{
    OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
    CalendarModel calendar(world.clock);
    Backdrop window;
    auto* panel = new DetailPanel(calendar, *world.github, &window);
    calendar.setSelected(Selected(item));
    window.resize(320, height);
    panel->resize(320, height);
    for (int i = 0; i < 200; ++i) {
        const bool loaded = panel->issueDetail() ? panel->issueDetail()->detail().has_value()
                                                 : panel->milestoneDetail() && !panel->milestoneDetail()->rows().isEmpty();
        if (loaded)
            break;
        QTest::qWait(25);
    }
    return ShotWorld::save(window, path);
}

} // namespace

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    GitHubShotWorld world;
    FakeGitHub::Issue& rich = world.fake.addIssue(u"morvik/tessaly"_s, u"週表示の終日帯で予定が隠れる"_s, body);
    rich.labels = {u"bug"_s, u"week"_s};
    rich.milestone = 1;
    world.fake.addComment(rich.id, u"手元でも再現しました。`weekBand.height` が固定のままです。"_s, u"mika"_s);
    world.fake.addComment(rich.id, u"直したら #4 も一緒に閉じられそうです。"_s, u"demo"_s);
    if (!world.start())
        return 1;

    std::optional<GitHubIssue> issue;
    for (const GitHubIssue& i : world.github->issues())
        if (i.id == rich.id)
            issue = i;
    std::optional<GitHubMilestone> milestone;
    for (const GitHubMilestone& m : world.github->milestones())
        if (m.title == u"v1.2"_s)
            milestone = m;
    if (!issue || !milestone) {
        std::fprintf(stderr, "the demo issue or milestone is missing\n");
        return 1;
    }
    int failed = 0;
    for (const bool dark : {false, true}) {
        const QString look = dark ? u"dark"_s : u"light"_s;
        failed |= shoot(world, Deadline(*issue), dark, folder + u"/issue-detail-"_s + look + u".png"_s, 880);
        failed |= shoot(world, Deadline(*milestone), dark, folder + u"/milestone-detail-"_s + look + u".png"_s, 640);
    }
    return failed;
}
