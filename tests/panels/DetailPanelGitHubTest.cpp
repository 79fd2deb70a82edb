// The detail panel on GitHub items against the fake GitHub: an issue or a
// milestone selected, an issue opened from the milestone and the way back
// (button, Ctrl+[, the issue's end after a close), another selection, and
// milestone loads that end after the panel moved on.

#include "github/GitHubModelHarness.h"
#include "model/ModelTestBed.h"

#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "issues/views/CloseIssueSheet.h"
#include "panels/DetailPanel.h"
#include "panels/IssueDetail.h"
#include "panels/MilestoneDetail.h"
#include "panels/MilestoneIssueRow.h"
#include "support/TestHome.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString repo = u"acme/widgets"_s;

} // namespace

// Each test gets a new fake GitHub, synced model and panel from init(). A selection goes through
// the calendar model, as the panel follows what is selected there, while an issue opened from a
// milestone is kept by the panel itself and leaves the selection alone.
class DetailPanelGitHubTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void issueSelected();
    void openFromTheMilestoneAndBack();
    void closingAnOpenedIssueGoesBackAndASelectedOneCloses();
    void anotherMilestoneForgetsTheOpenedIssue();
    void lateLoadOfAnEarlierMilestonePublishesNothing();

private:
    GitHubMilestone milestone(const QString& title) const;
    GitHubIssue issue(int number) const;
    void select(const Deadline& deadline) { m_bed->model->setSelected(Selected(deadline)); }
    // Looks the milestone view up again on each try, since it is null while an issue is shown and
    // its rows come in later. Wait for this before openRow, which indexes the rows without a
    // check.
    bool rowsShown() const
    {
        return waitUntil([&] { return m_panel->milestoneDetail() && !m_panel->milestoneDetail()->rows().isEmpty(); });
    }
    void openRow(int index)
    {
        QTest::mouseClick(m_panel->milestoneDetail()->rows().at(index), Qt::LeftButton);
    }
    // Needs an issue on show. It returns true as soon as that issue's view is gone, whether the
    // panel went back to a milestone or closed, so the caller checks which of the two happened.
    bool closeWithMemo()
    {
        IssueDetail* detail = m_panel->issueDetail();
        detail->openCloseSheet();
        CloseIssueSheet* sheet = detail->closeSheet();
        sheet->memoEditor()->setPlainText(u"直した"_s);
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        return waitUntil([&] { return !m_panel->issueDetail(); });
    }

    // The panel is built on references to both models, so cleanup() takes these apart from the
    // last to the first.
    std::unique_ptr<ModelTestBed> m_bed;
    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_github;
    std::unique_ptr<DetailPanel> m_panel;
};

void DetailPanelGitHubTest::init()
{
    // A variable left in the environment would open an issue by itself in tests that do not expect
    // it.
    qunsetenv("TESSALY_OPEN_ISSUE");
    // The state of this hook is static and outlives a panel, so it is set back before a new one is
    // made.
    MilestoneDetail::rearmForTesting();
    m_bed = std::make_unique<ModelTestBed>(ModelTestBed::Start::NotConfigured);
    m_bed->makeModel();
    QVERIFY(h.start());
    h.fake->addRepo(repo);
    h.fake->addMilestone(repo, u"v1.0"_s);
    h.fake->addMilestone(repo, u"v2.0"_s);
    // Issues 1 to 3 go to milestone 1 (v1.0) and 4 to 6 to milestone 2 (v2.0). Only #1 has the
    // due-day mark in its body, which is what gives it the deadline heading when it is selected.
    for (int n = 1; n <= 6; ++n) {
        FakeGitHub::Issue& i = h.fake->addIssue(repo, u"issue "_s + QString::number(n),
                                                n == 1 ? u"x\n\n<!-- tessaly-due: 2026-12-10 -->"_s : u"x"_s);
        i.milestone = n <= 3 ? 1 : 2;
    }
    m_github = h.syncedModel();
    QCOMPARE(m_github->milestones().size(), 2);
    m_panel = std::make_unique<DetailPanel>(*m_bed->model, *m_github);
    m_panel->resize(320, 900);
    m_panel->show();
    m_panel->activateWindow();
    // The Ctrl+[ tests send keys to the panel, so its window has to be active first.
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
}

// Runs after a failed test too, where a QVERIFY has left the test early. The panel goes before the
// models it refers to, and the GitHub model before the fake server stops.
void DetailPanelGitHubTest::cleanup()
{
    qunsetenv("TESSALY_OPEN_ISSUE");
    m_panel.reset();
    m_github.reset();
    h.stop();
    m_bed.reset();
}

// An unknown title gives an empty milestone rather than a failure, so a misspelt one shows up only
// in the checks that follow.
GitHubMilestone DetailPanelGitHubTest::milestone(const QString& title) const
{
    for (const GitHubMilestone& m : m_github->milestones())
        if (m.title == title)
            return m;
    return {};
}

GitHubIssue DetailPanelGitHubTest::issue(int number) const
{
    for (const GitHubIssue& i : m_github->issues())
        if (i.number == number)
            return i;
    return {};
}

// The heading depends on the due day: #1 has one and #2 has none. Neither was opened from a
// milestone, so there is no way back to offer.
void DetailPanelGitHubTest::issueSelected()
{
    select(Deadline(issue(1)));
    QCOMPARE(m_panel->heading(), u"締め切り"_s);
    QVERIFY(m_panel->issueDetail());
    QCOMPARE(m_panel->issueDetail()->issue().number, 1);
    QVERIFY(m_panel->backButton()->isHidden());
    select(Deadline(issue(2)));
    QCOMPARE(m_panel->heading(), u"イシュー"_s);
    QCOMPARE(m_panel->issueDetail()->issue().number, 2);
    // Ctrl+[ has nothing to go back to.
    QTest::keyClick(m_panel.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    QCOMPARE(m_panel->issueDetail()->issue().number, 2);
    QVERIFY(m_bed->model->selected());
}

void DetailPanelGitHubTest::openFromTheMilestoneAndBack()
{
    select(Deadline(milestone(u"v1.0"_s)));
    QCOMPARE(m_panel->heading(), u"マイルストーン"_s);
    QVERIFY(m_panel->backButton()->isHidden());
    QVERIFY(rowsShown());

    // #1 has a due day; the heading says "イシュー" all the same.
    openRow(0);
    QVERIFY(waitUntil([&] { return m_panel->issueDetail() != nullptr; }));
    QCOMPARE(m_panel->issueDetail()->issue().number, 1);
    QCOMPARE(m_panel->openedIssue()->number, 1);
    QCOMPARE(m_panel->heading(), u"イシュー"_s);
    QVERIFY(m_panel->backButton()->isVisible());
    QCOMPARE(m_panel->backButton()->help(), u"マイルストーンに戻る（Ctrl+[）"_s);

    QTest::mouseClick(m_panel->backButton(), Qt::LeftButton);
    QVERIFY(m_panel->milestoneDetail());
    QVERIFY(!m_panel->openedIssue());
    QCOMPARE(m_panel->heading(), u"マイルストーン"_s);
    QVERIFY(m_panel->backButton()->isHidden());

    // Going back shows the milestone view again, and its rows have to be there before the next one
    // can be clicked.
    QVERIFY(rowsShown());
    openRow(1);
    QVERIFY(waitUntil([&] { return m_panel->issueDetail() != nullptr; }));
    QTest::keyClick(m_panel.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    QVERIFY(m_panel->milestoneDetail());
    QCOMPARE(m_panel->heading(), u"マイルストーン"_s);
    // The milestone stayed selected throughout; going back only drops the opened issue.
    QVERIFY(m_bed->model->selected());
}

void DetailPanelGitHubTest::closingAnOpenedIssueGoesBackAndASelectedOneCloses()
{
    select(Deadline(milestone(u"v1.0"_s)));
    QVERIFY(rowsShown());
    openRow(1);
    QVERIFY(waitUntil([&] { return m_panel->issueDetail() != nullptr; }));
    QVERIFY(closeWithMemo());
    QVERIFY(m_panel->milestoneDetail());
    // The issue was only opened from the milestone, so closing it must not clear the selection.
    QVERIFY(m_bed->model->selected());
    QCOMPARE(m_panel->heading(), u"マイルストーン"_s);

    // Here the issue is the selection itself. Once it is closed there is nothing to go back to, so
    // the selection is cleared and the panel empties.
    select(Deadline(issue(3)));
    QVERIFY(closeWithMemo());
    QVERIFY(!m_bed->model->selected());
    QVERIFY(!m_panel->content());
}

void DetailPanelGitHubTest::anotherMilestoneForgetsTheOpenedIssue()
{
    select(Deadline(milestone(u"v1.0"_s)));
    QVERIFY(rowsShown());
    openRow(0);
    QVERIFY(waitUntil([&] { return m_panel->issueDetail() != nullptr; }));

    // The same milestone again (a newer copy): the issue stays open.
    GitHubMilestone newer = milestone(u"v1.0"_s);
    // The changed count makes the copy differ in value. The panel must still take it for the same
    // milestone, or each sync would throw the reader out of the open issue.
    newer.openIssues += 1;
    select(Deadline(newer));
    QVERIFY(m_panel->issueDetail());
    QCOMPARE(m_panel->heading(), u"イシュー"_s);

    // Another one: its own milestone view.
    select(Deadline(milestone(u"v2.0"_s)));
    QVERIFY(m_panel->milestoneDetail());
    QCOMPARE(m_panel->milestoneDetail()->milestone().title, u"v2.0"_s);
    QVERIFY(!m_panel->openedIssue());
    QVERIFY(m_panel->backButton()->isHidden());
    QCOMPARE(m_panel->heading(), u"マイルストーン"_s);
}

void DetailPanelGitHubTest::lateLoadOfAnEarlierMilestonePublishesNothing()
{
    // #2 is only in v1.0, whose load ends after the panel moved to v2.0.
    qputenv("TESSALY_OPEN_ISSUE", "2");
    // Keeps the v1.0 reply on its way while the selection changes 50 ms later.
    h.fake->delayMs = 300;
    select(Deadline(milestone(u"v1.0"_s)));
    QTest::qWait(50);
    select(Deadline(milestone(u"v2.0"_s)));
    QVERIFY(waitUntil([&] { return h.fake->requestCount(u"/graphql"_s) >= 2; }));
    QVERIFY(rowsShown());
    // Longer than the 300 ms delay, so the v1.0 reply has had time to arrive before the checks
    // that it changed nothing.
    QTest::qWait(400);
    QVERIFY(m_panel->milestoneDetail());
    QCOMPARE(m_panel->milestoneDetail()->milestone().title, u"v2.0"_s);
    // The three rows are #4 to #6. #2 among them or opened would mean the late v1.0 load had
    // reached the panel.
    QCOMPARE(m_panel->milestoneDetail()->rows().size(), 3);
    QVERIFY(!m_panel->openedIssue());
    // The late load must not use up the hook either, or the last step of this test would open
    // nothing.
    QVERIFY(!MilestoneDetail::openedForCheck());

    // The hook stays armed for a later view that has the issue.
    select(Deadline(milestone(u"v1.0"_s)));
    QVERIFY(waitUntil([&] { return m_panel->issueDetail() != nullptr; }));
    QCOMPARE(m_panel->openedIssue()->number, 2);
}

TESSALY_TEST_MAIN(DetailPanelGitHubTest)
#include "DetailPanelGitHubTest.moc"
