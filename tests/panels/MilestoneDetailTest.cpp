// The milestone detail against the fake GitHub: counts and the issue list,
// the rename and the due day with their failures and overlaps, and the
// TESSALY_OPEN_ISSUE hook.

#include "github/GitHubModelHarness.h"

#include "design/BusyIndicator.h"
#include "design/OrbanaAppearance.h"
#include "design/WrapLabel.h"
#include "panels/DetailLine.h"
#include "panels/DueLine.h"
#include "panels/MilestoneDetail.h"
#include "panels/MilestoneIssueRow.h"
#include "panels/TitleField.h"
#include "support/TestHome.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The repository and the REST path of its one milestone. The path ends in 1 because init() adds a
// single milestone, and the issues that belong to it carry the same number. Tests use the path
// both to script a reply and to count the requests sent there.
const QString milestoneRepo = u"acme/widgets"_s;
const QString restPath = u"/repos/acme/widgets/milestones/1"_s;

// The milestone detail in a window, beside a field the focus can move to;
// the issues it asked to open.
struct MilestoneHost {
    QWidget window;
    // The window owns the view through its layout, so the host does not delete it. QPointer turns
    // null once the view is gone.
    QPointer<MilestoneDetail> view;
    QLineEdit* elsewhere = new QLineEdit;
    QList<qint64> opened;

    MilestoneHost(GitHubModel& github, const GitHubMilestone& milestone)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The callback writes to this host's own list through `this`, so a host has to stay where
        // it was built; the tests hold it as a local or behind a unique_ptr.
        view = new MilestoneDetail(github, milestone, [this](const GitHubIssue& issue) { opened << issue.number; });
        column->addWidget(view);
        column->addWidget(elsewhere);
        window.resize(320, 900);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, and the rename tests depend on focus moving. A
        // platform that doesn't activate the window gives just a warning, so tests that don't need
        // focus can still run.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }

    // Waits for both signs. A list the model remembers sets issues() at once, so that alone would
    // not show that the view's load has ended; the hidden indicator does.
    bool loaded() const
    {
        return waitUntil([&] { return view->issues().has_value() && view->loadingIndicator()->isHidden(); });
    }
};

} // namespace

// Drives a real MilestoneDetail and GitHubModel against a fake server. Qt Test runs init() and
// cleanup() around each test function and each data row, so every case starts from a freshly
// filled fake and a newly synced model. A test usually scripts a reply, builds a MilestoneHost,
// edits through the view, then compares three places: the view, the model's store and the fake.
class MilestoneDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void countsAndIssuesOpenFirst();
    void rowsOfClosedAndOverdueIssues();
    void rememberedListShowsAtOnceAndFailedLoadHidesBehindIt();
    void clickOnARowOpensTheIssue();
    void openIssueNumber_data();
    void openIssueNumber();
    void environmentOpensAnIssueOncePerRun_data();
    void environmentOpensAnIssueOncePerRun();
    void renameSendsTheTrimmedTitleOnly_data();
    void renameSendsTheTrimmedTitleOnly();
    void emptyTitleRestoresWithoutARequest();
    void refusedRenameShowsTheOldTitle();
    void failedDueChangeKeepsTheTitleBeingTyped();
    void renameStillTypedWhenTheViewGoesIsSent();
    void savingHoldsUntilTheLastEditEnds();
    void dueDayOfTheStore();
    void issueClosedElsewhereShowsClosed();

private:
    // Reads the store afresh on each call, so after an edit it gives the current milestone. With
    // an empty list it would be a default-constructed one, which is why init() checks that there
    // is exactly one.
    GitHubMilestone storeMilestone() const { return m_model->milestones().value(0); }

    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_model;
};

void MilestoneDetailTest::init()
{
    qunsetenv("TESSALY_OPEN_ISSUE");
    // The record that an issue was already opened outlives a view, so without this reset the
    // result would depend on which tests ran before.
    MilestoneDetail::rearmForTesting();
    QVERIFY(h.start());
    h.fake->addRepo(milestoneRepo);
    FakeGitHub::Milestone& m = h.fake->addMilestone(milestoneRepo, u"v1.0"_s, QDateTime(QDate(2026, 12, 20), QTime(7, 0), Qt::UTC));
    m.description = u"リリースの**仕上げ**"_s;
    // Twelve issues, five of them in the milestone: #1, #2 and #12 open, #3 and #5 closed. That
    // gives the "3 open, 2 closed, 5 in total" the tests expect. #7 exists but stays outside the
    // milestone, which the environment test uses.
    for (int n = 1; n <= 12; ++n) {
        FakeGitHub::Issue& issue = h.fake->addIssue(milestoneRepo, u"issue "_s + QString::number(n));
        if (n == 1 || n == 2 || n == 3 || n == 5 || n == 12)
            issue.milestone = 1;
        issue.closed = n == 3 || n == 5;
    }
    // #2 was due yesterday, #5 (closed) too.
    h.fake->issue(milestoneRepo, 2)->body = u"x\n\n<!-- tessaly-due: 2026-12-08 -->"_s;
    // The same day as on #2, so that in the row test the closed state alone explains why one is
    // overdue and the other is not.
    h.fake->issue(milestoneRepo, 5)->body = u"x\n\n<!-- tessaly-due: 2026-12-08 -->"_s;
    // Syncs after the fake is filled, so the model starts out with this data.
    m_model = h.syncedModel();
    QCOMPARE(m_model->milestones().size(), 1);
    // Drops what the sync logged, so request counts in the tests start at zero.
    h.fake->clearLog();
}

void MilestoneDetailTest::cleanup()
{
    qunsetenv("TESSALY_OPEN_ISSUE");
    // The model goes before the server it talks to is stopped.
    m_model.reset();
    h.stop();
}

void MilestoneDetailTest::countsAndIssuesOpenFirst()
{
    // Holds back the replies long enough to check the view before its issues arrive.
    h.fake->delayMs = 200;
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    // Before the load: the milestone's own count and a progress indicator.
    QCOMPARE(v->countsText(), u"開いているイシュー 3件"_s);
    QCOMPARE(v->countsLine()->value(), u"開いているイシュー 3件"_s);
    QCOMPARE(v->issuesHeadingLabel()->text(), u"イシュー"_s);
    QVERIFY(v->loadingIndicator()->isVisible());
    QVERIFY(host.loaded());
    QCOMPARE(v->countsLine()->value(), u"開いている 3件・閉じた 2件"_s);
    QCOMPARE(v->issuesHeadingLabel()->text(), u"イシュー（5）"_s);
    QList<qint64> order;
    for (MilestoneIssueRow* row : v->rows())
        order << row->issue().number;
    // Open issues first, then closed, each group by number. #12 ahead of #3 shows that the state
    // outranks the number, and #12 after #2 that numbers are not compared as text.
    QCOMPARE(order, (QList<qint64>{1, 2, 12, 3, 5}));
    QVERIFY(v->emptyLabel()->isHidden());
    QCOMPARE(v->title(), u"v1.0"_s);
    QCOMPARE(v->repoLine()->value(), u"マイルストーン・acme/widgets"_s);
    QVERIFY(v->descriptionView());
}

void MilestoneDetailTest::rowsOfClosedAndOverdueIssues()
{
    MilestoneHost host(*m_model, storeMilestone());
    QVERIFY(host.loaded());
    // Indexes follow the order 1, 2, 12, 3, 5, so rows[1] is #2 and rows[4] is #5.
    const QList<MilestoneIssueRow*> rows = host.view->rows();
    MilestoneIssueRow* open = rows[1];  // #2, due yesterday
    MilestoneIssueRow* closed = rows[4]; // #5, closed, due yesterday
    QCOMPARE(open->numberText(), u"#2"_s);
    QCOMPARE(open->symbol(), u"circle"_s);
    QCOMPARE(open->dueText(), u"12/8"_s);
    QVERIFY(open->dueOverdue());
    QCOMPARE(closed->symbol(), u"checkmark.circle.fill"_s);
    QCOMPARE(closed->dueText(), u"12/8"_s);
    QVERIFY(!closed->dueOverdue());
    QCOMPARE(rows[0]->dueText(), QString());
}

void MilestoneDetailTest::rememberedListShowsAtOnceAndFailedLoadHidesBehindIt()
{
    // Loads the list once so the model remembers it. The 502 is scripted afterwards, so it meets
    // the view's own load and not this one.
    await(m_model->issues(storeMilestone()));
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    QVERIFY(v->issues());
    QCOMPARE(v->rows().size(), 5);
    QVERIFY(waitUntil([&] { return v->loadFailure().has_value(); }));
    // The failure is recorded but stays out of sight, because the remembered rows are still there
    // to show.
    QVERIFY(v->loadFailureLabel()->isHidden());
    QCOMPARE(v->rows().size(), 5);

    // With nothing remembered, the failure shows where the list would be.
    MilestoneDetail::rearmForTesting();
    // A new model has no remembered issues. The failure is scripted after its sync, so the sync
    // cannot use it up.
    auto fresh = h.syncedModel();
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    MilestoneHost other(*fresh, fresh->milestones().value(0));
    QVERIFY(waitUntil([&] { return other.view->loadFailure().has_value(); }));
    QVERIFY(other.view->loadFailureLabel()->isVisible());
    QVERIFY(other.view->loadingIndicator()->isHidden());
}

void MilestoneDetailTest::clickOnARowOpensTheIssue()
{
    MilestoneHost host(*m_model, storeMilestone());
    QVERIFY(host.loaded());
    QTest::mouseClick(host.view->rows()[2], Qt::LeftButton);
    QCOMPARE(host.opened, QList<qint64>{12});
}

void MilestoneDetailTest::openIssueNumber_data()
{
    QTest::addColumn<QString>("value");
    // -1 stands for "no number", as the test reads value_or(-1). No row uses the text "-1", which
    // would look the same.
    QTest::addColumn<qint64>("number"); // -1: none
    QTest::newRow("12") << u"12"_s << qint64(12);
    QTest::newRow("leading zeros") << u"0012"_s << qint64(12);
    QTest::newRow("plus sign") << u"+12"_s << qint64(12);
    // A negative number is still read as a number; it opens nothing simply because no issue has
    // it, as the environment test shows.
    QTest::newRow("minus sign") << u"-12"_s << qint64(-12);
    QTest::newRow("sign alone") << u"+"_s << qint64(-1);
    QTest::newRow("two signs") << u"+-12"_s << qint64(-1);
    QTest::newRow("space after the sign") << u"+ 12"_s << qint64(-1);
    QTest::newRow("leading space") << u" 12"_s << qint64(-1);
    QTest::newRow("trailing space") << u"12 "_s << qint64(-1);
    QTest::newRow("letters after") << u"12a"_s << qint64(-1);
    QTest::newRow("letters") << u"abc"_s << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("full-width digits") << u"１２"_s << qint64(-1);
    QTest::newRow("beyond 64 bits") << u"9223372036854775808"_s << qint64(-1);
    QTest::newRow("largest") << u"9223372036854775807"_s << qint64(9223372036854775807);
    // Written with numeric_limits because C++ reads the literal as a minus applied to
    // 9223372036854775808, which doesn't fit in 64 signed bits.
    QTest::newRow("smallest") << u"-9223372036854775808"_s << std::numeric_limits<qint64>::min();
    QTest::newRow("below 64 bits") << u"-9223372036854775809"_s << qint64(-1);
}

void MilestoneDetailTest::openIssueNumber()
{
    QFETCH(QString, value);
    QFETCH(qint64, number);
    const std::optional<qint64> read = MilestoneDetail::openIssueNumber(value);
    QCOMPARE(read.value_or(-1), number);
}

void MilestoneDetailTest::environmentOpensAnIssueOncePerRun_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("opens");
    QTest::newRow("12") << QByteArray("12") << true;
    QTest::newRow("+12") << QByteArray("+12") << true;
    QTest::newRow("-12") << QByteArray("-12") << false;
    QTest::newRow(" 12") << QByteArray(" 12") << false;
    QTest::newRow("12a") << QByteArray("12a") << false;
    // A well-formed number of an existing issue, but one that is not in this milestone's list.
    QTest::newRow("7, not in the milestone") << QByteArray("7") << false;
}

void MilestoneDetailTest::environmentOpensAnIssueOncePerRun()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, opens);
    qputenv("TESSALY_OPEN_ISSUE", value);
    {
        // The first host is destroyed at the end of this block, before the second is built. What
        // stops a second opening must therefore be kept outside the view.
        MilestoneHost host(*m_model, storeMilestone());
        QVERIFY(host.loaded());
        // Leaves time for an opening that comes just after the load, so that an empty list really
        // means nothing was opened.
        QTest::qWait(20);
        QCOMPARE(host.opened, opens ? QList<qint64>{12} : QList<qint64>{});
        QCOMPARE(MilestoneDetail::openedForCheck(), opens);
    }
    // Another milestone view later in the run opens nothing more.
    MilestoneHost again(*m_model, storeMilestone());
    QVERIFY(again.loaded());
    QTest::qWait(20);
    QVERIFY(again.opened.isEmpty() || !opens);
    if (opens)
        QVERIFY(again.opened.isEmpty());
}

void MilestoneDetailTest::renameSendsTheTrimmedTitleOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: nothing
    QTest::newRow("unchanged") << u"v1.0"_s << QString();
    QTest::newRow("same title with blanks around") << u"  v1.0 \n"_s << QString();
    QTest::newRow("new title") << u"  v1.1 仕上げ "_s << u"v1.1 仕上げ"_s;
}

void MilestoneDetailTest::renameSendsTheTrimmedTitleOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    QVERIFY(host.loaded());
    v->titleField()->setFocus();
    // The field must really have the focus first; otherwise moving to the other field would cause
    // no focus loss, and that loss is what commits the title.
    QVERIFY(waitUntil([&] { return v->titleField()->hasFocus(); }));
    v->titleField()->setText(typed);
    host.elsewhere->setFocus();
    QVERIFY(waitUntil([&] { return !v->saving(); }));
    // When nothing is sent, saving() is false at once and the wait above ends immediately. This
    // pause gives an unwanted request time to show up in the count.
    QTest::qWait(50);
    const int patches = h.fake->requestCount(restPath);
    if (sent.isEmpty()) {
        QCOMPARE(patches, 0);
        QVERIFY(!v->progress()->isVisible());
        return;
    }
    QCOMPARE(patches, 1);
    QCOMPARE(h.fake->requests(restPath)[0].json.value("title"_L1).toString(), sent);
    // A rename leaves the due day out of the request, so it cannot overwrite it.
    QVERIFY(!h.fake->requests(restPath)[0].json.contains("due_on"_L1));
    QCOMPARE(storeMilestone().title, sent);
    // The field keeps the text as typed.
    QCOMPARE(v->title(), typed);
}

void MilestoneDetailTest::emptyTitleRestoresWithoutARequest()
{
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    v->titleField()->setFocus();
    v->titleField()->setText(u"  \n "_s);
    // Return commits the title. Trimmed, it is empty, so the old one is back before the key click
    // returns, without any waiting.
    QTest::keyClick(v->titleField(), Qt::Key_Return);
    QCOMPARE(v->title(), u"v1.0"_s);
    QTest::qWait(50);
    QCOMPARE(h.fake->requestCount(restPath), 0);
}

void MilestoneDetailTest::refusedRenameShowsTheOldTitle()
{
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    // This reply is used for the next request to the path in place of the fake's own answer, so
    // the store keeps "v1.0".
    h.fake->scriptNext(restPath, RawReply::json(422, R"({"message":"Validation Failed"})"));
    v->titleField()->setFocus();
    v->titleField()->setText(u"v2"_s);
    QTest::keyClick(v->titleField(), Qt::Key_Return);
    // Saving starts within the key press itself, which makes the wait for its end below
    // meaningful.
    QVERIFY(v->saving());
    QVERIFY(waitUntil([&] { return !v->saving(); }));
    QVERIFY(v->failure());
    QVERIFY(v->failureLabel()->isVisible());
    QCOMPARE(v->title(), u"v1.0"_s);
    QCOMPARE(storeMilestone().title, u"v1.0"_s);
}

void MilestoneDetailTest::failedDueChangeKeepsTheTitleBeingTyped()
{
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    v->titleField()->setFocus();
    // Typed but not committed: the focus stays in the field, so the due change is the first
    // request and takes the scripted 500.
    v->titleField()->setText(u"v1.0 まだ打っている"_s);
    h.fake->scriptNext(restPath, RawReply::json(500, R"({"message":"Server Error"})"));
    v->setDue(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    QVERIFY(waitUntil([&] { return !v->saving(); }));
    QVERIFY(v->failure());
    QCOMPARE(v->title(), u"v1.0 まだ打っている"_s);
    // The due line falls back to the stored day, while the unfinished title is left alone.
    QCOMPARE(v->dueLine()->due(), std::optional<QString>(u"2026-12-20"_s));
}

void MilestoneDetailTest::renameStillTypedWhenTheViewGoesIsSent()
{
    // Held by pointer so the test can destroy the view midway.
    auto host = std::make_unique<MilestoneHost>(*m_model, storeMilestone());
    host->view->titleField()->setFocus();
    host->view->titleField()->setText(u"v1.0 最終"_s);
    // Destroys the view with the title uncommitted. The request is then finished by the model,
    // which outlives the view, so the result is awaited in the store.
    host.reset();
    QVERIFY(waitUntil([&] { return storeMilestone().title == u"v1.0 最終"_s; }));
    QCOMPARE(h.fake->milestone(milestoneRepo, 1)->title, u"v1.0 最終"_s);
}

void MilestoneDetailTest::savingHoldsUntilTheLastEditEnds()
{
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    QVERIFY(host.loaded());
    // A slow due change, then a quick rename that ends first.
    RawReply slow = RawReply::json(200, "{}");
    // The due change takes about 600 ms, while the rename gets the fake's normal reply. Starting
    // some 50 ms later, it finishes well inside that time.
    slow.delayMs = 600;
    h.fake->scriptNext(restPath, slow);
    v->setDue(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    // Lets the due request go out first, so that it and not the rename takes the slow reply.
    QTest::qWait(50);
    v->titleField()->setText(u"v1.0b"_s);
    v->commitTitle();
    QVERIFY(waitUntil([&] { return h.fake->milestone(milestoneRepo, 1)->title == u"v1.0b"_s; }));
    QVERIFY(waitUntil([&] { return storeMilestone().title == u"v1.0b"_s; }));
    // The rename has reached the store by now, yet the due change is still under way. A plain flag
    // cleared by whichever edit ends first would fail here.
    QVERIFY(v->saving());
    QVERIFY(v->progress()->isVisible());
    QVERIFY(v->dueLine()->saving());
    QVERIFY(waitUntil([&] { return !v->saving(); }));
    QVERIFY(!v->progress()->isVisible());
    QVERIFY(!v->failure());
}

void MilestoneDetailTest::dueDayOfTheStore()
{
    MilestoneHost host(*m_model, storeMilestone());
    MilestoneDetail* v = host.view;
    QCOMPARE(v->dueLine()->due(), std::optional<QString>(u"2026-12-20"_s));
    // No value removes the due day; the fake is checked too, so the removal is known to have
    // reached the server.
    v->setDue(std::nullopt);
    QVERIFY(waitUntil([&] { return !v->saving(); }));
    QCOMPARE(v->dueLine()->due(), std::nullopt);
    QCOMPARE(h.fake->milestone(milestoneRepo, 1)->dueOn, std::nullopt);
    // Sets a day where there was none. The value is local midnight, and the same calendar day must
    // come back whatever the time zone.
    v->setDue(QDateTime(QDate(2027, 1, 15), QTime(0, 0)));
    QVERIFY(waitUntil([&] { return !v->saving(); }));
    QCOMPARE(v->dueLine()->due(), std::optional<QString>(u"2027-01-15"_s));
}

void MilestoneDetailTest::issueClosedElsewhereShowsClosed()
{
    MilestoneHost host(*m_model, storeMilestone());
    QVERIFY(host.loaded());
    QCOMPARE(host.view->countsLine()->value(), u"開いている 3件・閉じた 2件"_s);
    // #1 is closed from the issue detail opened out of this milestone.
    const GitHubIssue first = host.view->rows().first()->issue();
    QCOMPARE(first.number, 1);
    // Closes the issue through the model, not the view. Nothing is awaited afterwards, so the view
    // must have followed the store by the time this returns.
    test::await(m_model->close(first, QString()));
    QCOMPARE(host.view->countsLine()->value(), u"開いている 2件・閉じた 3件"_s);
    QList<qint64> order;
    for (MilestoneIssueRow* row : host.view->rows())
        order << row->issue().number;
    // #1 moves from the open group to the head of the closed one, and the counts go from 3 and 2
    // to 2 and 3.
    QCOMPARE(order, (QList<qint64>{2, 12, 1, 3, 5}));
}

TESSALY_TEST_MAIN(MilestoneDetailTest)
#include "MilestoneDetailTest.moc"
