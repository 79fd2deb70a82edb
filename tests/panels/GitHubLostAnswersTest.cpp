// GitHub's answers lost or late, as the user meets them against the fake
// GitHub: the close sheet's memo when GitHub took it and its answer never
// came back (a gateway's 502, an answer after the idle limit, an answer
// still on its way when the program ended, a kill before the cache file
// held the close), a memo noted long ago for an issue reopened since or by
// another account, and edits whose answers arrive after a sync brought
// someone else's newer change. In the end GitHub holds each memo once (or
// anew where the user closes anew), and what the lists and the cache show
// is GitHub's newest version.

#include "github/GitHubModelHarness.h"

#include "core/IdleWatch.h"
#include "design/OrbanaAppearance.h"
#include "github/DueMarker.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/DueEditor.h"
#include "panels/MilestoneDetail.h"
#include "panels/TitleField.h"
#include "support/TestHome.h"
#include "week/DueDayPicker.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString lostAnswersRepo = u"acme/widgets"_s;
const QString lostAnswersMemo = u"Fixed in 1.2: the login keeps its time zone."_s;

void overwriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

class GitHubLostAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void lostOrLateAnswers_data();
    void lostOrLateAnswers();

private:
    // The close sheet of the issue as the store has it, shown and active.
    std::unique_ptr<CloseIssueSheet> sheet();
    // The memo typed into a new sheet and "メモを残して閉じる" pressed.
    std::unique_ptr<CloseIssueSheet> pressClose();
    // A restart of the application over the same data folder.
    void restart();
    FakeGitHub::Issue& fakeIssue() { return *h.fake->issue(m_issueID); }
    std::optional<GitHubIssue> listed() const
    {
        for (const GitHubIssue& issue : m_model->issues())
            if (issue.id == m_issueID)
                return issue;
        return std::nullopt;
    }
    // The issue as the cache file holds it.
    std::optional<QJsonObject> cached() const
    {
        for (const QJsonValue& issue : h.cacheJson().value("issues"_L1).toArray())
            if (issue["id"_L1].toString() == m_issueID)
                return issue.toObject();
        return std::nullopt;
    }
    // Comments of the issue at GitHub.
    QStringList comments()
    {
        QStringList out;
        for (const FakeGitHub::Comment& c : fakeIssue().comments)
            out.append(*c.author + u": "_s + c.body);
        return out;
    }

    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_model;
    QString m_issueID; // acme/widgets#1 "fix login", in the milestone v1.0
};

void GitHubLostAnswersTest::init()
{
    QVERIFY(h.start());
    h.fake->addRepo(lostAnswersRepo);
    h.fake->addMilestone(lostAnswersRepo, u"v1.0"_s, QDateTime(QDate(2026, 12, 20), QTime(7, 0), Qt::UTC));
    FakeGitHub::Issue& issue = h.fake->addIssue(lostAnswersRepo, u"fix login"_s, u"Login loses the zone."_s);
    issue.milestone = 1;
    m_issueID = issue.id;
    h.fake->addIssue(lostAnswersRepo, u"other"_s);
    m_model = h.syncedModel();
    QVERIFY(listed());
    h.fake->clearLog();
}

void GitHubLostAnswersTest::cleanup()
{
    IdleWatch::setLimitForTesting(0ms);
    m_model.reset();
    h.stop();
}

std::unique_ptr<CloseIssueSheet> GitHubLostAnswersTest::sheet()
{
    auto s = std::make_unique<CloseIssueSheet>(*m_model, *m_model->issue(m_issueID));
    s->show();
    s->activateWindow();
    if (!QTest::qWaitForWindowActive(s.get()))
        qWarning("sheet not active");
    return s;
}

std::unique_ptr<CloseIssueSheet> GitHubLostAnswersTest::pressClose()
{
    auto s = sheet();
    s->memoEditor()->setFocus();
    QTest::keyClicks(s->memoEditor(), lostAnswersMemo);
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    return s;
}

void GitHubLostAnswersTest::restart()
{
    m_model.reset();
    h.fake->clearLog();
    m_model = h.model();
    QVERIFY(h.cacheRead());
    QVERIFY(waitUntil([&] { return listed().has_value(); }));
}

void GitHubLostAnswersTest::lostOrLateAnswers_data()
{
    QTest::addColumn<QString>("story");
    QTest::newRow("a gateway's 502 after GitHub took the memo") << u"502"_s;
    QTest::newRow("GitHub's answer after the idle limit") << u"late"_s;
    QTest::newRow("the connection closed without an answer") << u"dropped"_s;
    QTest::newRow("the answer on its way when the program ended") << u"quit"_s;
    QTest::newRow("killed after the close, before the cache file held it") << u"killed"_s;
    QTest::newRow("a memo of long ago, the issue reopened since") << u"reopened"_s;
    QTest::newRow("a memo of another account") << u"account"_s;
    QTest::newRow("a due day's answer after someone's newer day") << u"due"_s;
    QTest::newRow("a rename's answer after someone's newer title") << u"rename"_s;
    QTest::newRow("a close ending in a sync that lists the issue reopened") << u"close in sync"_s;
}

void GitHubLostAnswersTest::lostOrLateAnswers()
{
    QFETCH(QString, story);
    const QString mika = u"mika: "_s + lostAnswersMemo;

    if (story == u"502"_s || story == u"late"_s || story == u"dropped"_s) {
        // GitHub stores the memo; its answer does not come back in time.
        if (story == u"502"_s) {
            h.fake->alterNext(FakeGitHub::mutation(u"addComment"_s),
                              [](RawReply& reply) { reply = RawReply::json(502, "<html>Bad Gateway</html>"); });
        } else if (story == u"dropped"_s) {
            h.fake->alterNext(FakeGitHub::mutation(u"addComment"_s), [](RawReply& reply) { reply.drop = true; });
        } else {
            IdleWatch::setLimitForTesting(300ms);
            h.fake->alterNext(FakeGitHub::mutation(u"addComment"_s), [](RawReply& reply) { reply.delayMs = 1500; });
        }
        auto s = pressClose();
        QVERIFY(waitUntil([&] { return !s->saving(); }));
        QVERIFY(s->failure());
        QVERIFY(s->isVisible());
        QCOMPARE(comments(), QStringList{mika});
        if (story != u"502"_s)
            QVERIFY2(s->failure()->contains(u"付いたかもしれません"_s), qPrintable(*s->failure()));
        QCOMPARE(h.graphQLCount(u"addComment"_s), 1);
        // Pressed again: the memo is there, the issue is closed.
        QTest::mouseClick(s->closeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !s->isVisible(); }));
        QVERIFY(fakeIssue().closed);
        QCOMPARE(comments(), QStringList{mika});
        QVERIFY(!listed());
    } else if (story == u"quit"_s) {
        // GitHub is slow: the user gives up on the sheet and quits while
        // the answer is on its way.
        h.fake->alterNext(FakeGitHub::mutation(u"addComment"_s), [](RawReply& reply) { reply.kept = true; });
        auto s = pressClose();
        QVERIFY(waitUntil([&] { return h.fake->requestCount(u"/graphql"_s) == 1; }));
        QTest::keyClick(s->memoEditor(), Qt::Key_Escape);
        QVERIFY(!s->isVisible());
        s.reset();
        restart();
        auto again = pressClose();
        QVERIFY(waitUntil([&] { return !again->isVisible(); }));
        QVERIFY(fakeIssue().closed);
        QCOMPARE(comments(), QStringList{mika});
        h.fake->releaseKeptAnswers();
    } else if (story == u"killed"_s) {
        // The close succeeds; the program is killed before the cache file
        // is written. (The write fails here: a folder stands in the cache
        // file's place.) The data folder is left as it was at that moment.
        const QByteArray cacheBefore = h.cacheBytes();
        QVERIFY(QFile::remove(GitHubModel::cachePath()));
        QVERIFY(QDir().mkdir(GitHubModel::cachePath()));
        auto s = pressClose();
        QVERIFY(waitUntil([&] { return !s->isVisible(); }));
        QVERIFY(fakeIssue().closed);
        s.reset();
        m_model.reset();
        QVERIFY(QDir(GitHubModel::cachePath()).removeRecursively());
        overwriteFile(GitHubModel::cachePath(), cacheBefore);
        // Started again from the cache as it was: the issue shows open until
        // the list arrives, and the user closes it again.
        h.fake->holdListing(FakeGitHub::Listing::Issues);
        m_model = h.model();
        QVERIFY(waitUntil([&] { return listed().has_value(); }));
        auto again = pressClose();
        QVERIFY(waitUntil([&] { return !again->isVisible(); }));
        QCOMPARE(comments(), QStringList{mika});
        h.fake->releaseListing();
        QVERIFY(h.settle(*m_model));
        QVERIFY(!listed());
    } else if (story == u"reopened"_s || story == u"account"_s) {
        // GitHub takes the memo and refuses the close.
        fakeIssue().closeRefused = true;
        auto s = pressClose();
        QVERIFY(waitUntil([&] { return !s->saving(); }));
        QVERIFY(s->failure());
        QTest::keyClick(s->memoEditor(), Qt::Key_Escape);
        QCOMPARE(comments(), QStringList{mika});
        fakeIssue().closeRefused = false;
        QString author = u"mika: "_s;
        if (story == u"reopened"_s) {
            // Someone closes it on the web; two weeks later it is reopened.
            fakeIssue().closed = true;
            fakeIssue().updatedAt = h.fake->now;
            h.pass(std::chrono::hours(24 * 14));
            h.fake->reopen(m_issueID);
            test::await(m_model->reload());
        } else {
            // Signed out; another account signs in.
            m_model->disconnect();
            h.fake->login = u"kenji"_s;
            h.fake->token = u"gho_fake_token_2"_s;
            h.signIn();
            restart();
            QVERIFY(h.settle(*m_model));
            QCOMPARE(m_model->login(), std::optional(u"kenji"_s));
            author = u"kenji: "_s;
        }
        QVERIFY(listed());
        auto again = pressClose();
        QVERIFY(waitUntil([&] { return !again->isVisible(); }));
        QVERIFY(fakeIssue().closed);
        // The user's memo of this close is on the issue.
        QCOMPARE(comments(), (QStringList{mika, author + lostAnswersMemo}));
    } else if (story == u"due"_s) {
        // The user sets the 20th; GitHub takes it, its answer is slow.
        h.fake->alterNext(FakeGitHub::mutation(u"updateIssue"_s), [](RawReply& reply) { reply.kept = true; });
        DueEditing editing;
        editing.issue = listed();
        DueEditor editor(*m_model, editing, &dueDayPicker);
        editor.show();
        editor.setDay(QDateTime(QDate(2026, 12, 20), QTime(0, 0)));
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return h.fake->heldListings() == 1; }));
        QCOMPARE(DueMarker::read(fakeIssue().body), std::optional(u"2026-12-20"_s));
        // Someone changes it to the 25th; a sync shows it.
        h.pass(60s);
        fakeIssue().body = DueMarker::write(u"Login loses the zone."_s, u"2026-12-25"_s);
        fakeIssue().updatedAt = h.fake->now;
        test::await(m_model->reload());
        QCOMPARE(listed()->due, std::optional(u"2026-12-25"_s));
        // Then the user's answer arrives.
        h.fake->releaseKeptAnswers();
        QVERIFY(waitUntil([&] { return !editor.isVisible(); }));
        GitHubModel::waitForCacheWrites();
        QCOMPARE(listed()->due, std::optional(u"2026-12-25"_s));
        QCOMPARE(cached()->value("due"_L1).toString(), u"2026-12-25"_s);
    } else if (story == u"rename"_s) {
        // The user renames the milestone; GitHub takes it, its answer is slow.
        h.fake->alterNext(FakeGitHub::path(u"/repos/acme/widgets/milestones/1"_s),
                          [](RawReply& reply) { reply.kept = true; });
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* detail = new MilestoneDetail(*m_model, m_model->milestones().value(0), [](const GitHubIssue&) {});
        column->addWidget(detail);
        column->addWidget(new QLineEdit);
        window.resize(320, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        detail->titleField()->setFocus();
        detail->titleField()->setText(u"v1.1"_s);
        QTest::keyClick(detail->titleField(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.fake->heldListings() == 1; }));
        QCOMPARE(h.fake->milestone(lostAnswersRepo, 1)->title, u"v1.1"_s);
        // Someone renames it again; a sync shows it.
        h.pass(60s);
        h.fake->milestone(lostAnswersRepo, 1)->title = u"v1.2"_s;
        h.fake->milestone(lostAnswersRepo, 1)->updatedAt = h.fake->now;
        test::await(m_model->reload());
        QCOMPARE(m_model->milestones().value(0).title, u"v1.2"_s);
        // Then the user's answer arrives.
        h.fake->releaseKeptAnswers();
        QVERIFY(waitUntil([&] { return !detail->saving(); }));
        GitHubModel::waitForCacheWrites();
        QCOMPARE(m_model->milestones().value(0).title, u"v1.2"_s);
        QCOMPARE(h.cacheJson().value("milestones"_L1).toArray().at(0)["title"_L1].toString(), u"v1.2"_s);
    } else if (story == u"close in sync"_s) {
        // GitHub closes the issue; the answer is slow. Someone reopens it,
        // and a sync lists it reopened while the close's answer comes.
        h.fake->alterNext(FakeGitHub::mutation(u"closeIssue"_s), [](RawReply& reply) { reply.kept = true; });
        auto s = pressClose();
        QVERIFY(waitUntil([&] { return h.fake->heldListings() == 1; }));
        QVERIFY(fakeIssue().closed);
        h.pass(60s);
        h.fake->reopen(m_issueID);
        h.fake->holdListing(FakeGitHub::Listing::Issues);
        bool synced = false;
        GitHubModelHarness::startSync(*m_model, synced);
        QVERIFY(waitUntil([&] { return h.fake->heldListings() == 2; }));
        h.fake->releaseListing(); // the close's answer, then the list
        QVERIFY(waitUntil([&] { return synced && !s->isVisible(); }));
        GitHubModel::waitForCacheWrites();
        QVERIFY(listed());
        QVERIFY(cached());
        QCOMPARE(comments(), QStringList{mika});
    }
}

TESSALY_TEST_MAIN(GitHubLostAnswersTest)
#include "GitHubLostAnswersTest.moc"
