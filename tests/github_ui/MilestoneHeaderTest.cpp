/*
 * Runs a MilestoneHeader against the harness's fake GitHub. Before each test the harness is
 * started, seeded and synced into a model; a test then takes a milestone from that model by title
 * and builds a header on it. The display tests compare what the header shows, while the saving
 * tests call pick() and compare the header with what the fake received. A change ends
 * asynchronously, so those tests wait on saving() or inFlight() before they judge the outcome.
 */
#include "github/GitHubModelHarness.h"

#include "design/OrbanaAppearance.h"
#include "design/WrapLabel.h"
#include "github_ui/MilestoneHeader.h"
#include "issues/views/MarkdownView.h"
#include "panels/DueLine.h"
#include "panels/GitHubLinkButton.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Ids run from I0 in the order closed, open, unknown. The unknown ones leave `closed` as a new
// GitHubIssue has it: issues(1, 1, 2) gives I0 closed, I1 open, and I2 and I3 unset.
QList<GitHubIssue> issues(int closed, int open, int unknown = 0)
{
    QList<GitHubIssue> out;
    for (int i = 0; i < closed + open + unknown; ++i) {
        GitHubIssue issue;
        issue.id = u"I"_s + QString::number(i);
        if (i < closed)
            issue.closed = true;
        else if (i < closed + open)
            issue.closed = false;
        out.append(issue);
    }
    return out;
}

} // namespace

class MilestoneHeaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void percent_data();
    void percent();
    void progress_data();
    void progress();
    void description_data();
    void description();
    void dueChangeReachesGitHub();
    void savingLastsUntilTheLastChangeEnds();
    void failureShowsInRed();

private:
    // Searches the model's list as it is at the time of the call, so calling it again after a save
    // fetches the updated copy. A title that is not there gives a default milestone, not a failed
    // test.
    GitHubMilestone milestone(const QString& title) const
    {
        for (const GitHubMilestone& m : m_github->milestones()) {
            if (m.title == title)
                return m;
        }
        return {};
    }

    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_github;
};

void MilestoneHeaderTest::init()
{
    QVERIFY(h.start());
    // The seed gets a fixed day instead of today's date, as the tests below pick and compare fixed
    // dates.
    h.fake->seedDemo(QDate(2026, 12, 9));
    m_github = h.syncedModel();
    QVERIFY(!m_github->milestones().isEmpty());
}

void MilestoneHeaderTest::cleanup()
{
    // The model goes first, while the fake it was synced from is still running.
    m_github.reset();
    h.stop();
}

void MilestoneHeaderTest::percent_data()
{
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("expected");
    // 1 / 8 is 12.5 %, which must become 13 and not be cut to 12.
    QTest::newRow("1 of 8 rounds the half up") << 1 << 8 << 13;
    QTest::newRow("1 of 3") << 1 << 3 << 33;
    QTest::newRow("2 of 3") << 2 << 3 << 67;
    QTest::newRow("3 of 8") << 3 << 8 << 38;
    // The two rows around half a percent: 1 / 200 is exactly 0.5 and gives 1, 1 / 201 is just
    // below it and gives 0.
    QTest::newRow("1 of 200") << 1 << 200 << 1;
    QTest::newRow("1 of 201") << 1 << 201 << 0;
    QTest::newRow("none") << 0 << 5 << 0;
    QTest::newRow("all") << 7 << 7 << 100;
}

void MilestoneHeaderTest::percent()
{
    QFETCH(int, closed);
    QFETCH(int, total);
    QFETCH(int, expected);
    QCOMPARE(MilestoneHeader::percent(closed, total), expected);
}

void MilestoneHeaderTest::progress_data()
{
    QTest::addColumn<std::optional<QList<GitHubIssue>>>("list");
    QTest::addColumn<QString>("text");
    // No list and an empty list both expect no text, so a total of zero never reaches the screen
    // as a percentage.
    QTest::newRow("not fetched") << std::optional<QList<GitHubIssue>>() << QString();
    QTest::newRow("empty") << std::optional(QList<GitHubIssue>()) << QString();
    QTest::newRow("1 of 8") << std::optional(issues(1, 7)) << u"1 / 8 件を閉じた（13%）"_s;
    // One closed, one open and two unknown issues: the unknown ones count in the total only, hence
    // 1 of 4.
    QTest::newRow("unknown counts as open") << std::optional(issues(1, 1, 2)) << u"1 / 4 件を閉じた（25%）"_s;
    QTest::newRow("all closed") << std::optional(issues(3, 0)) << u"3 / 3 件を閉じた（100%）"_s;
}

void MilestoneHeaderTest::progress()
{
    QFETCH(std::optional<QList<GitHubIssue>>, list);
    QFETCH(QString, text);
    MilestoneHeader header(*m_github, milestone(u"v1.2"_s), list);
    // isVisible() is true only when the parents are shown too, so the row can't be checked before
    // this.
    header.show();
    QCOMPARE(header.progressText(), text);
    QCOMPARE(header.progressRow()->isVisible(), !text.isEmpty());
}

void MilestoneHeaderTest::description_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
    // Only a missing or an empty text hides the description; blanks are not trimmed away first.
    QTest::newRow("whitespace only") << std::optional(u"  \n"_s) << true;
    QTest::newRow("text") << std::optional(u"週表示の**仕上げ**"_s) << true;
}

void MilestoneHeaderTest::description()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, shown);
    GitHubMilestone m = milestone(u"v1.2"_s);
    // Changes the test's own copy; the milestone in the model keeps its description.
    m.description = text;
    MilestoneHeader header(*m_github, m, std::nullopt);
    QCOMPARE(header.description() != nullptr, shown);
    // The description can be selected and copied.
    if (header.description())
        QVERIFY(header.description()->isTextSelectable());
    QCOMPARE(header.repoLabel()->text(), u"morvik/tessaly のマイルストーン"_s);
    QCOMPARE(header.linkButton()->url(), std::optional(QUrl(m.url)));
}

void MilestoneHeaderTest::dueChangeReachesGitHub()
{
    const GitHubMilestone v20 = milestone(u"v2.0"_s);
    MilestoneHeader header(*m_github, v20, std::nullopt);
    QVERIFY(!header.dueLine()->due()); // offers to set one
    header.pick(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    // Checked with no event loop in between, so pick() itself has to raise the saving state.
    QVERIFY(header.saving());
    QVERIFY(header.dueLine()->saving());
    QVERIFY(waitUntil([&] { return !header.saving(); }));
    QVERIFY(!header.failure());
    // The picked day is kept but its time is not: 10:00 on the 24th is stored as 12:00 UTC on the
    // 24th.
    QCOMPARE(h.fake->milestone(v20.id)->dueOn, std::optional(QDateTime(QDate(2026, 12, 24), QTime(12, 0), Qt::UTC)));
    // The list passes the updated milestone in.
    header.setMilestone(milestone(u"v2.0"_s));
    QCOMPARE(header.dueLine()->due(), std::optional(u"2026-12-24"_s));

    header.pick(std::nullopt);
    QVERIFY(waitUntil([&] { return !header.saving(); }));
    QVERIFY(!h.fake->milestone(v20.id)->dueOn);
}

void MilestoneHeaderTest::savingLastsUntilTheLastChangeEnds()
{
    h.fake->delayMs = 150;
    MilestoneHeader header(*m_github, milestone(u"v1.2"_s), std::nullopt);
    header.pick(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    // Staggers the two changes. With each reply held back 150 ms, the first ends about 60 ms
    // before the second, which gives waitUntil time to see the count at 1.
    QTest::qWait(60);
    header.pick(QDateTime(QDate(2026, 12, 25), QTime(10, 0)));
    QCOMPARE(header.inFlight(), 2);
    // The first one ends: the second is still on its way.
    QVERIFY(waitUntil([&] { return header.inFlight() == 1; }));
    QVERIFY(header.saving());
    QVERIFY(header.dueLine()->saving());
    QVERIFY(waitUntil([&] { return header.inFlight() == 0; }));
    QVERIFY(!header.dueLine()->saving());
}

void MilestoneHeaderTest::failureShowsInRed()
{
    // Must be set before the pick. It answers one request only, so the second pick further down
    // succeeds.
    h.fake->scriptNext(u"/repos/morvik/tessaly/milestones/1"_s, RawReply::json(422, R"({"message":"Validation Failed"})"));
    MilestoneHeader header(*m_github, milestone(u"v1.2"_s), std::nullopt);
    header.show();
    const std::optional<QString> before = header.dueLine()->due();
    header.pick(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    QVERIFY(waitUntil([&] { return !header.saving(); }));
    QVERIFY(header.failure());
    QVERIFY(header.failureLabel()->isVisible());
    QCOMPARE(header.failureLabel()->text(), *header.failure());
    // A refused date must not stay on screen: the line still shows the due date from before the
    // pick.
    QCOMPARE(header.dueLine()->due(), before);

    // The next pick clears it.
    header.pick(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    // The old failure goes as soon as a new change starts, before its reply is in.
    QVERIFY(!header.failure());
    QVERIFY(waitUntil([&] { return !header.saving(); }));
    QVERIFY(!header.failure());
}

TESSALY_TEST_MAIN(MilestoneHeaderTest)
#include "MilestoneHeaderTest.moc"
