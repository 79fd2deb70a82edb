/*
 * Drives the edits of GitHubModel against a fake GitHub and compares what was sent, what the
 * model's lists show and, in some cases, what the cache file holds. init() seeds three issues and
 * two milestones, syncs them and clears the request log, so a case counts only its own requests.
 * The edits are coroutines: a case awaits one at once, or lets the fake hold requests so that
 * several calls overlap and their order can be checked. GitHub's refusals are read with
 * awaitError, while edits cut off by a disconnect end in Cancelled.
 */
#include "GitHubModelHarness.h"

#include "github/GitHubError.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <vector>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Lets the type travel through test data columns. It is an optional within an optional: an empty
// outer one leaves the due date alone, an empty inner one removes it.
Q_DECLARE_METATYPE(GitHubModel::DueChange)

namespace {
// 7 March 2025, late in the evening in Tokyo (already the 7th in UTC too).
const QDateTime march7(QDate(2025, 3, 7), QTime(21, 30));

// The result points into the list passed in, so it must not outlive that list. Null means that no
// issue has the id.
const GitHubIssue* find(const QList<GitHubIssue>& issues, const QString& id)
{
    for (const GitHubIssue& issue : issues) {
        if (issue.id == id)
            return &issue;
    }
    return nullptr;
}

// The names of the mutations in the order of the log; reads are passed over. For "mutation($i: X!)
// { closeIssue(input: $i) { id } }" the text between the first two braces is " closeIssue(input:
// $i) ", and what stands before its parenthesis, trimmed, is "closeIssue".
QStringList mutationsSent(const FakeGitHub& fake)
{
    QStringList out;
    for (const auto& logged : fake.requests(u"/graphql"_s)) {
        if (logged.query.startsWith(u"mutation"_s))
            out.append(logged.query.section(u'{', 1, 1).section(u'(', 0, 0).trimmed());
    }
    return out;
}
} // namespace

class GitHubModelEditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void withoutSignInNothingIsSent_data();
    void withoutSignInNothingIsSent();
    void setDueWritesAndRemovesTheMarker();
    void setDueOfAnIssueNotInTheList();
    void cacheFileEndsWithTheLastEdit();
    void setBodyChecksForChangesElsewhere_data();
    void setBodyChecksForChangesElsewhere();
    void updateMilestone_data();
    void updateMilestone();
    void renameFollowsIssuesOfTheSameRepository();
    void milestoneWithoutNumberIsRefused();
    void refusedEditsChangeNothing();
    void closeRemovesTheIssue();
    void retryAfterAFailedClosePostsTheMemoOnce();
    void memoPostedBeforeARestartIsNotPostedAgain_data();
    void memoPostedBeforeARestartIsNotPostedAgain();
    void memoIsLookedForBeforeItGoesOutAgain_data();
    void memoIsLookedForBeforeItGoesOutAgain();
    void closeUnderWayIsSentOnce_data();
    void closeUnderWayIsSentOnce();
    void sessionEndStopsTheCloseUnderWay();
    void bodyWritesOfAnIssueTakeTurns_data();
    void bodyWritesOfAnIssueTakeTurns();
    void issuesOfAMilestoneAreRemembered();
    void closeAndDueChangeReachTheRememberedMilestoneIssues();
    void disconnectDuringAnEditSendsNoMore();

private:
    // A copy, so it stays as it was while an edit changes the list. The id must be in the list, as
    // the pointer from find() is not checked.
    GitHubIssue listed(const QString& id) const { return *find(m_model->issues(), id); }

    GitHubModelHarness h;
    // Made by init(). The restart cases replace it with a new model on the same harness.
    std::unique_ptr<GitHubModel> m_model;
    QString m_plan;     // acme/widgets#1 "Plan", milestone Sprint 1
    QString m_other;    // acme/widgets#2, milestone Sprint 1
    QString m_elsewhere; // other/widgets#1, its own milestone Sprint 1
};

void GitHubModelEditsTest::init()
{
    QVERIFY(h.start());
    FakeGitHub& f = *h.fake;
    f.addRepo(u"acme/widgets"_s);
    f.addRepo(u"other/widgets"_s);
    // The only due date at the start, so dues() has one entry before a case adds more. The other
    // milestone shares title and number with this one, which leaves the repository to tell them
    // apart.
    f.addMilestone(u"acme/widgets"_s, u"Sprint 1"_s, QDateTime(QDate(2025, 3, 1), QTime(7, 0), Qt::UTC));
    f.addMilestone(u"other/widgets"_s, u"Sprint 1"_s);
    // The pointer serves only until the next addIssue(); what the cases keep is the id, by which
    // they look the issue up again.
    FakeGitHub::Issue* i = &f.addIssue(u"acme/widgets"_s, u"Plan"_s, u"Plan"_s);
    i->milestone = 1;
    m_plan = i->id;
    i = &f.addIssue(u"acme/widgets"_s, u"Other"_s, u"Other"_s);
    i->milestone = 1;
    m_other = i->id;
    i = &f.addIssue(u"other/widgets"_s, u"Elsewhere"_s, u"x"_s);
    i->milestone = 1;
    m_elsewhere = i->id;
    m_model = h.syncedModel();
    QCOMPARE(m_model->issues().size(), 3);
    // Without this the requests of the sync would count in the cases which expect that nothing was
    // sent.
    h.fake->clearLog();
}

void GitHubModelEditsTest::cleanup()
{
    // The model goes first, so that it does not outlive the harness it works with.
    m_model.reset();
    h.stop();
}

void GitHubModelEditsTest::withoutSignInNothingIsSent_data()
{
    // Each row holds a call that starts one edit, so a single test body covers them all. The model
    // is passed in at run time because the rows are made before init() has built the one for the
    // row.
    QTest::addColumn<std::function<QCoro::Task<>(GitHubModel&, GitHubIssue, GitHubMilestone)>>("edit");
    using Edit = std::function<QCoro::Task<>(GitHubModel&, GitHubIssue, GitHubMilestone)>;
    // detail() yields a value, which this small coroutine awaits and drops to fit the common
    // signature. The issue is taken by value and so lives in the coroutine's frame until the task
    // ends.
    QTest::newRow("detail") << Edit([](GitHubModel& m, GitHubIssue i, GitHubMilestone) -> QCoro::Task<> {
        co_await m.detail(i);
    });
    QTest::newRow("setDue") << Edit([](GitHubModel& m, GitHubIssue i, GitHubMilestone) { return m.setDue(i, march7); });
    QTest::newRow("setBody") << Edit([](GitHubModel& m, GitHubIssue i, GitHubMilestone) {
        return m.setBody(i, u"new"_s, u"Plan"_s);
    });
    QTest::newRow("updateMilestone") << Edit([](GitHubModel& m, GitHubIssue, GitHubMilestone ms) {
        return m.updateMilestone(ms, u"x"_s, std::nullopt);
    });
    QTest::newRow("close") << Edit([](GitHubModel& m, GitHubIssue i, GitHubMilestone) { return m.close(i, {}); });
    QTest::newRow("issues of a milestone") << Edit([](GitHubModel& m, GitHubIssue, GitHubMilestone ms) -> QCoro::Task<> {
        co_await m.issues(ms);
    });
}

void GitHubModelEditsTest::withoutSignInNothingIsSent()
{
    QFETCH(std::function<QCoro::Task<>(GitHubModel&, GitHubIssue, GitHubMilestone)>, edit);
    const GitHubIssue issue = listed(m_plan);
    const GitHubMilestone milestone = m_model->milestones()[0];
    // Only the stored token goes. The model has synced and keeps its lists, so the edit itself has
    // to notice that nobody is signed in.
    Keychain::remove(GitHubAuth::tokenAccount);
    QCOMPARE(awaitError<GitHubError>(edit(*m_model, issue, milestone)), GitHubError::notSignedIn());
    QVERIFY(h.fake->requests().isEmpty());
    QCOMPARE(listed(m_plan), issue);
}

void GitHubModelEditsTest::setDueWritesAndRemovesTheMarker()
{
    QSignalSpy changes(m_model.get(), &GitHubModel::issuesChanged);
    test::await(m_model->setDue(listed(m_plan), march7));
    // The day is kept in the body as an HTML comment after a blank line, which GitHub does not
    // show in the rendered text.
    QCOMPARE(h.fake->issue(m_plan)->body, u"Plan\n\n<!-- tessaly-due: 2025-03-07 -->"_s);
    const GitHubIssue after = listed(m_plan);
    QCOMPARE(after.due, std::optional(u"2025-03-07"_s));
    QCOMPARE(after.updatedAt, h.fake->issue(m_plan)->updatedAt); // GitHub's time
    QCOMPARE(changes.size(), 2); // the day, then the time
    // Due on the 7th, after the milestone due on the 1st.
    QCOMPARE(m_model->dues().size(), 2);
    QCOMPARE(m_model->dues()[1].id(), m_plan);
    const QJsonArray cached = h.cacheJson().value("issues"_L1).toArray();
    QVERIFY(std::any_of(cached.begin(), cached.end(), [&](const QJsonValue& v) {
        return v.toObject().value("id"_L1).toString() == m_plan
            && v.toObject().value("due"_L1).toString() == u"2025-03-07"_s;
    }));

    // Removing the day takes the blank line before the marker along, so the body is exactly what
    // it was before the first edit.
    test::await(m_model->setDue(listed(m_plan), std::nullopt));
    QCOMPARE(h.fake->issue(m_plan)->body, u"Plan"_s);
    QVERIFY(!listed(m_plan).due);
    QCOMPARE(m_model->dues().size(), 1);
}

void GitHubModelEditsTest::cacheFileEndsWithTheLastEdit()
{
    // Both writes wait for a worker; the second must not be overtaken by
    // the first.
    HeldWorkers held;
    // Both edits end while the workers are held, so an edit must not wait for its cache write; if
    // it did, this await would not return.
    test::await(m_model->setDue(listed(m_plan), march7));
    test::await(m_model->setDue(listed(m_plan), march7.addDays(1)));
    held.release();
    const QJsonArray cached = h.cacheJson().value("issues"_L1).toArray();
    const auto plan = std::find_if(cached.begin(), cached.end(), [&](const QJsonValue& v) {
        return v.toObject().value("id"_L1).toString() == m_plan;
    });
    QVERIFY(plan != cached.end());
    // The second edit asked for the day after march7. Finding the 7th here would mean that the
    // older write landed last.
    QCOMPARE((*plan).toObject().value("due"_L1).toString(), u"2025-03-08"_s);
}

void GitHubModelEditsTest::setDueOfAnIssueNotInTheList()
{
    // Added after the sync, so the model has no entry for it. A copy of a listed issue with the id
    // exchanged stands for what a caller would pass.
    const QString unlisted = h.fake->addIssue(u"acme/widgets"_s, u"Only in a milestone"_s, u"Text"_s).id;
    GitHubIssue issue = listed(m_plan);
    issue.id = unlisted;
    const QList<GitHubIssue> before = m_model->issues();
    test::await(m_model->setDue(issue, march7));
    QCOMPARE(h.fake->issue(unlisted)->body, u"Text\n\n<!-- tessaly-due: 2025-03-07 -->"_s);
    // The edit reaches GitHub, but an issue the list does not hold is not added to it.
    QCOMPARE(m_model->issues(), before);
}

void GitHubModelEditsTest::setBodyChecksForChangesElsewhere_data()
{
    QTest::addColumn<QString>("onGitHub");
    QTest::addColumn<QString>("original"); // as the editor showed it
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("same") << u"One\nTwo"_s << u"One\nTwo"_s << u"One\nThree"_s << u"One\nThree"_s;
    // The line end at the close of GitHub's text is missing from the original as well, and that
    // does not count as a change either.
    QTest::newRow("only carriage returns differ")
        << u"One\r\nTwo\r\n"_s << u"One\nTwo"_s << u"One\nThree"_s << u"One\nThree"_s;
    QTest::newRow("only the marker differs, and is kept")
        << u"One\nTwo\n\n<!-- tessaly-due: 2025-03-07 -->"_s << u"One\nTwo"_s << u"One\nThree"_s
        << u"One\nThree\n\n<!-- tessaly-due: 2025-03-07 -->"_s;
    // The typed marker line is dropped, which leaves "One\nMore", and GitHub's own day is put back
    // behind it. GitHub's marker is recognised without its inner blanks and comes out in the usual
    // spacing.
    QTest::newRow("a marker typed into the text gives way to GitHub's")
        << u"One\r\n\r\n<!--tessaly-due:2025-03-07-->"_s << u"One"_s
        << u"One\n<!-- tessaly-due: 2030-01-01 -->\nMore"_s << u"One\nMore\n\n<!-- tessaly-due: 2025-03-07 -->"_s;
    QTest::newRow("an original with carriage returns")
        << u"One\r\nTwo"_s << u"One\r\nTwo"_s << u"New"_s << u"New"_s;
    QTest::newRow("someone changed a word") << u"One\nTwo!"_s << u"One\nTwo"_s << u"One\nThree"_s << QString();
    QTest::newRow("someone added a line") << u"One\nTwo\nMore"_s << u"One\nTwo"_s << u"X"_s << QString();
}

void GitHubModelEditsTest::setBodyChecksForChangesElsewhere()
{
    QFETCH(QString, onGitHub);
    QFETCH(QString, original);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Changed in the fake alone, behind the model's back, so setBody() can only notice it by
    // reading the body again before it writes.
    h.fake->issue(m_plan)->body = onGitHub;
    const GitHubIssue before = listed(m_plan);
    const auto error = awaitError<GitHubError>(m_model->setBody(before, text, original));
    if (expected.isEmpty()) {
        QCOMPARE(error, GitHubError::changedElsewhere());
        QCOMPARE(h.fake->issue(m_plan)->body, onGitHub);
        // The refusal comes after the read and before any write.
        QVERIFY(mutationsSent(*h.fake).isEmpty());
        QCOMPARE(listed(m_plan), before);
    } else {
        QVERIFY(!error);
        QCOMPARE(h.fake->issue(m_plan)->body, expected);
        QCOMPARE(listed(m_plan).updatedAt, h.fake->issue(m_plan)->updatedAt);
        QCOMPARE(listed(m_plan).due, before.due); // the store's day is the sync's business
    }
}

void GitHubModelEditsTest::updateMilestone_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<GitHubModel::DueChange>("due");
    QTest::addColumn<QJsonObject>("sent");
    QTest::addColumn<std::optional<QDateTime>>("stored");

    const QDateTime old(QDate(2025, 3, 1), QTime(7, 0), Qt::UTC);
    QTest::newRow("title only") << std::optional(u"Sprint 2"_s) << GitHubModel::DueChange()
                                << QJsonObject{{"title"_L1, u"Sprint 2"_s}} << std::optional(old);
    // The time of day is dropped: 21:30 on the 7th goes out as noon UTC of that day, and the same
    // instant is what the model stores.
    QTest::newRow("a due date") << std::optional<QString>() << GitHubModel::DueChange(std::optional(march7))
                                << QJsonObject{{"due_on"_L1, u"2025-03-07T12:00:00Z"_s}}
                                << std::optional(QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC));
    // A null removes the date, whereas a missing key, as in the first row, leaves it alone.
    QTest::newRow("the due date removed") << std::optional<QString>()
                                          << GitHubModel::DueChange(std::optional<QDateTime>())
                                          << QJsonObject{{"due_on"_L1, QJsonValue()}} << std::optional<QDateTime>();
    // With nothing to change, one PATCH still goes out, with an empty object.
    QTest::newRow("nothing") << std::optional<QString>() << GitHubModel::DueChange() << QJsonObject()
                             << std::optional(old);
}

void GitHubModelEditsTest::updateMilestone()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(GitHubModel::DueChange, due);
    QFETCH(QJsonObject, sent);
    QFETCH(std::optional<QDateTime>, stored);
    // Picked by repository, since both milestones are called Sprint 1. It is a copy, because the
    // checks below compare the list's new entry with the old values.
    const GitHubMilestone milestone = *std::find_if(m_model->milestones().begin(), m_model->milestones().end(),
                                                    [](const GitHubMilestone& m) { return m.repo == u"acme/widgets"_s; });
    const int dueBefore = static_cast<int>(m_model->dues().size());
    test::await(m_model->updateMilestone(milestone, title, due));

    const auto patches = h.fake->requests(u"/repos/acme/widgets/milestones/1"_s);
    QCOMPARE(patches.size(), 1);
    QCOMPARE(patches[0].request.method, "PATCH"_ba);
    QCOMPARE(patches[0].json, sent);
    const GitHubMilestone after = *std::find_if(m_model->milestones().begin(), m_model->milestones().end(),
                                                [&](const GitHubMilestone& m) { return m.id == milestone.id; });
    QCOMPARE(after.title, title.value_or(milestone.title));
    QCOMPARE(after.dueOn, stored);
    QCOMPARE(after.number, milestone.number);
    QCOMPARE(after.url, milestone.url);
    // The other repository's milestone has no due date and no issue has a day, so the count
    // depends on this milestone alone.
    QCOMPARE(m_model->dues().size(), stored ? 1 : 0);
    QCOMPARE(dueBefore, 1);
    QCOMPARE(h.fake->milestone(milestone.id)->dueOn, stored);
}

void GitHubModelEditsTest::renameFollowsIssuesOfTheSameRepository()
{
    const GitHubMilestone milestone = *std::find_if(m_model->milestones().begin(), m_model->milestones().end(),
                                                    [](const GitHubMilestone& m) { return m.repo == u"acme/widgets"_s; });
    QSignalSpy changes(m_model.get(), &GitHubModel::issuesChanged);
    // Issues carry the title of their milestone, so a rename has to be written into them too.
    // Matching by title alone would also rename the milestone of the issue in other/widgets.
    test::await(m_model->updateMilestone(milestone, u"Sprint 2"_s, std::nullopt));
    QCOMPARE(listed(m_plan).milestone, std::optional(u"Sprint 2"_s));
    QCOMPARE(listed(m_other).milestone, std::optional(u"Sprint 2"_s));
    QCOMPARE(listed(m_elsewhere).milestone, std::optional(u"Sprint 1"_s));
    QCOMPARE(changes.size(), 2); // one change per issue
}

void GitHubModelEditsTest::milestoneWithoutNumberIsRefused()
{
    GitHubMilestone milestone = m_model->milestones()[0];
    // The number is part of the PATCH path, so without it the edit has to fail before anything is
    // sent.
    milestone.number.reset();
    const auto error = awaitError<GitHubError>(m_model->updateMilestone(milestone, u"x"_s, std::nullopt));
    QCOMPARE(error, GitHubError::graphQL(u"マイルストーンの番号が分かりません。読み直してからもう一度試してください。"_s));
    QVERIFY(h.fake->requests().isEmpty());
}

void GitHubModelEditsTest::refusedEditsChangeNothing()
{
    const QList<GitHubIssue> issues = m_model->issues();
    const QList<GitHubMilestone> milestones = m_model->milestones();
    const QByteArray cache = h.cacheBytes();

    // A locked issue refuses the comment, so this close ends at its first step and closeIssue is
    // not sent. The addComment in the log further down is this one.
    h.fake->issue(m_plan)->locked = true;
    const auto refused = awaitError<GitHubError>(m_model->close(listed(m_plan), u"Done"_s));
    QVERIFY(refused);
    QCOMPARE(refused->kind(), GitHubError::Kind::GraphQL);

    const auto invalid = awaitError<GitHubError>(m_model->updateMilestone(milestones[0], u"  "_s, std::nullopt));
    QVERIFY(invalid);
    QCOMPARE(invalid->status(), 422);

    // setDue() first reads the body, so the scripted answer meets that read.
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    QCOMPARE(awaitError<GitHubError>(m_model->setDue(listed(m_plan), march7)), GitHubError::http(502, u"down"_s));
    QVERIFY(mutationsSent(*h.fake) == QStringList{u"addComment"_s}); // no update after the failed read

    QCOMPARE(m_model->issues(), issues);
    QCOMPARE(m_model->milestones(), milestones);
    QCOMPARE(h.cacheBytes(), cache);
    // A refused edit is reported to its caller only. It must not look like a failed sync or a lost
    // sign-in.
    QVERIFY(!m_model->problem());
    QVERIFY(!m_model->needsReconnect());
}

void GitHubModelEditsTest::closeRemovesTheIssue()
{
    // With a day set the issue is in dues() as well, so the close has to take it out of both lists
    // and out of the cache file.
    test::await(m_model->setDue(listed(m_plan), march7));
    QCOMPARE(m_model->dues().size(), 2);
    test::await(m_model->close(listed(m_plan), u"Done in 1.2"_s));
    QVERIFY(h.fake->issue(m_plan)->closed);
    QCOMPARE(h.fake->issue(m_plan)->comments.size(), 1);
    QVERIFY(!find(m_model->issues(), m_plan));
    QCOMPARE(m_model->issues().size(), 2);
    QCOMPARE(m_model->dues().size(), 1); // the milestone's
    QCOMPARE(h.cacheJson().value("issues"_L1).toArray().size(), 2);
}

void GitHubModelEditsTest::retryAfterAFailedClosePostsTheMemoOnce()
{
    FakeGitHub::Issue& plan = *h.fake->issue(m_plan);
    // The fake still takes the comment and refuses only the close, which leaves the issue open
    // with its memo already posted.
    plan.closeRefused = true;
    // The blanks and the line end at the edges are deliberate: the comment is compared with the
    // memo exactly as typed.
    const QString memo = u"  1.2 で直した\n"_s;
    QVERIFY(awaitError<GitHubError>(m_model->close(listed(m_plan), memo)));
    QCOMPARE(plan.comments.size(), 1);
    QVERIFY(!plan.closed);
    QVERIFY(find(m_model->issues(), m_plan)); // still open here too

    // A second failure posts nothing more either.
    QVERIFY(awaitError<GitHubError>(m_model->close(listed(m_plan), memo)));
    QCOMPARE(h.fake->issue(m_plan)->comments.size(), 1);

    h.fake->issue(m_plan)->closeRefused = false;
    h.fake->clearLog();
    test::await(m_model->close(listed(m_plan), memo));
    QCOMPARE(mutationsSent(*h.fake), QStringList{u"closeIssue"_s});
    QCOMPARE(h.fake->issue(m_plan)->comments.size(), 1);
    QCOMPARE(h.fake->issue(m_plan)->comments[0].body, memo);
    QVERIFY(h.fake->issue(m_plan)->closed);
    QVERIFY(!find(m_model->issues(), m_plan));

    // Another issue's memo is its own.
    h.fake->clearLog();
    // The same text on a different issue goes out in full, so a posted memo has to be remembered
    // per issue and not by its text alone.
    test::await(m_model->close(listed(m_other), memo));
    QCOMPARE(mutationsSent(*h.fake), (QStringList{u"addComment"_s, u"closeIssue"_s}));
}

void GitHubModelEditsTest::memoPostedBeforeARestartIsNotPostedAgain_data()
{
    QTest::addColumn<QString>("retried"); // the memo of the try after the restart
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("the same memo") << u"  1.2 で直した\n"_s << QStringList{u"closeIssue"_s};
    QTest::newRow("another memo") << u"1.3 で直した"_s << QStringList{u"addComment"_s, u"closeIssue"_s};
}

void GitHubModelEditsTest::memoPostedBeforeARestartIsNotPostedAgain()
{
    QFETCH(QString, retried);
    QFETCH(QStringList, sent);
    const QString memo = u"  1.2 で直した\n"_s;
    // GitHub takes the memo, then answers the close with a 502.
    h.fake->hold();
    auto close = m_model->close(listed(m_plan), memo);
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    h.fake->release();
    // Holding again right after the release catches the closeIssue that follows the comment. Only
    // then is the 502 scripted, so it falls on the close and the memo has already been taken.
    h.fake->hold();
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "Bad gateway"));
    h.fake->release();
    const auto error = awaitError<GitHubError>(std::move(close));
    QVERIFY(error);
    QCOMPARE(*error, GitHubError::http(502, u"Bad gateway"_s));
    QCOMPARE(mutationsSent(*h.fake), (QStringList{u"addComment"_s, u"closeIssue"_s}));
    QCOMPARE(h.fake->issue(m_plan)->comments.size(), 1);
    QVERIFY(!h.fake->issue(m_plan)->closed);

    // Quit, start again, close the issue once more.
    m_model.reset();
    m_model = h.model();
    // listed() needs the issue in the list, so the new model has to finish loading first.
    QVERIFY(h.settle(*m_model));
    h.fake->clearLog();
    test::await(m_model->close(listed(m_plan), retried));
    QCOMPARE(mutationsSent(*h.fake), sent);
    const QList<FakeGitHub::Comment>& comments = h.fake->issue(m_plan)->comments;
    // One comment is left from the failed try. The same memo sends only closeIssue and leaves it
    // at 1; another memo sends two mutations and makes it 2.
    QCOMPARE(comments.size(), sent.size());
    QCOMPARE(comments.last().body, retried);
    QVERIFY(h.fake->issue(m_plan)->closed);
    QVERIFY(!find(m_model->issues(), m_plan));

    // Once closed, the memo is posted with the next close again: reopened
    // on GitHub, the issue is closed anew after another restart.
    h.fake->issue(m_plan)->closed = false;
    h.fake->issue(m_plan)->updatedAt = h.fake->now;
    m_model.reset();
    m_model = h.model();
    QVERIFY(h.settle(*m_model));
    h.fake->clearLog();
    // The close before went through, so its memo must be forgotten by now. Otherwise this comment
    // would be left out as already posted.
    test::await(m_model->close(listed(m_plan), retried));
    QCOMPARE(mutationsSent(*h.fake), (QStringList{u"addComment"_s, u"closeIssue"_s}));
}

// A close whose memo GitHub took and whose close failed is tried again:
// GitHub is asked first, and the memo goes out again only when the user's
// comment of it since the try is not there.
void GitHubModelEditsTest::memoIsLookedForBeforeItGoesOutAgain_data()
{
    QTest::addColumn<QString>("since"); // what became of the comment
    QTest::addColumn<QStringList>("sent");
    const QStringList closeOnly{u"closeIssue"_s};
    const QStringList both{u"addComment"_s, u"closeIssue"_s};
    QTest::newRow("there as sent") << QString() << closeOnly;
    // The search must not insist on identical text: this row turns the stored comment into one
    // with CRLF line ends and trimmed edges, and it still counts as the memo.
    QTest::newRow("there with other line ends and without its blanks") << u"kept"_s << closeOnly;
    QTest::newRow("there, behind a hundred newer comments") << u"buried"_s << closeOnly;
    QTest::newRow("deleted") << u"deleted"_s << both;
    QTest::newRow("the same text from someone else") << u"other"_s << both;
    QTest::newRow("the same text from long before the try") << u"older"_s << both;
    // The comment is still there in this row, but it belongs to the earlier round of the issue, so
    // the new close posts its own.
    QTest::newRow("the issue closed and reopened since") << u"reopened"_s << both;
}

void GitHubModelEditsTest::memoIsLookedForBeforeItGoesOutAgain()
{
    QFETCH(QString, since);
    QFETCH(QStringList, sent);
    const QString memo = u"  1.2 で直した\n二行目\n"_s;
    FakeGitHub::Issue& plan = *h.fake->issue(m_plan);
    plan.closeRefused = true;
    QVERIFY(awaitError<GitHubError>(m_model->close(listed(m_plan), memo)));
    QCOMPARE(plan.comments.size(), 1);
    plan.closeRefused = false;

    // Used only by the branches that change this comment. Adding to the list or clearing it may
    // leave the reference dangling, so the checks further down fetch the list anew.
    FakeGitHub::Comment& comment = h.fake->issue(m_plan)->comments[0];
    if (since == u"kept"_s) {
        comment.body = u"1.2 で直した\r\n二行目"_s;
    } else if (since == u"buried"_s) {
        for (int i = 0; i < 120; ++i)
            h.fake->addComment(m_plan, u"+1"_s, u"someone"_s);
    } else if (since == u"deleted"_s) {
        h.fake->issue(m_plan)->comments.clear();
    } else if (since == u"other"_s) {
        comment.author = u"someone"_s;
    } else if (since == u"older"_s) {
        comment.createdAt = comment.createdAt.addDays(-2);
    } else if (since == u"reopened"_s) {
        // The time passes first, so that the reopening lies clearly after the failed try.
        h.pass(std::chrono::hours(2));
        h.fake->issue(m_plan)->closed = true;
        h.fake->reopen(m_plan);
    }
    const int before = int(h.fake->issue(m_plan)->comments.size());
    h.fake->clearLog();
    test::await(m_model->close(listed(m_plan), memo));
    QCOMPARE(mutationsSent(*h.fake), sent);
    // The lookup reads the comments from the newest back, a hundred at a time. With 120 added
    // there are 121, so the memo is found on the second page; the other rows need one.
    QCOMPARE(h.graphQLCount(u"comments(last: 100"_s), since == u"buried"_s ? 2 : 1);
    QCOMPARE(int(h.fake->issue(m_plan)->comments.size()), before + (sent.size() == 2 ? 1 : 0));
    QVERIFY(h.fake->issue(m_plan)->closed);
}

// `sent` is the total for all four calls of the case, not for one of them.
void GitHubModelEditsTest::closeUnderWayIsSentOnce_data()
{
    QTest::addColumn<QString>("refuse"); // what GitHub refuses, if anything
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("closed") << QString() << QStringList{u"addComment"_s, u"closeIssue"_s};
    QTest::newRow("comment refused") << u"comment"_s << QStringList{u"addComment"_s};
    QTest::newRow("close refused") << u"close"_s << QStringList{u"addComment"_s, u"closeIssue"_s};
}

void GitHubModelEditsTest::closeUnderWayIsSentOnce()
{
    QFETCH(QString, refuse);
    QFETCH(QStringList, sent);
    FakeGitHub::Issue& plan = *h.fake->issue(m_plan);
    plan.locked = refuse == u"comment"_s;
    plan.closeRefused = refuse == u"close"_s;
    const QString memo = u"1.2 で直した"_s;
    QSignalSpy closing(m_model.get(), &GitHubModel::closingChanged);

    // GitHub is slow: the first close is still on its way when the same
    // issue is closed three more times, with the same memo, another memo
    // and none (from the sheet sent again, the row, the detail).
    h.fake->hold();
    auto first = m_model->close(listed(m_plan), memo);
    // Already set when close() returns and before any request has arrived, so a second close made
    // right away can see the first.
    QCOMPARE(m_model->closing(m_plan), std::optional(memo));
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing[0][0].toString(), m_plan);
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    // These three join the close under way. Their own memos are not sent, not even the different
    // one, and closing() goes on giving the first.
    auto second = m_model->close(listed(m_plan), memo);
    auto third = m_model->close(listed(m_plan), u"別のメモ"_s);
    auto fourth = m_model->close(listed(m_plan), QString());
    QCOMPARE(m_model->closing(m_plan), std::optional(memo));
    QVERIFY(!m_model->closing(m_other));
    h.fake->release();

    // Every caller ends as the one close ends.
    std::vector<QCoro::Task<>> calls;
    calls.push_back(std::move(first));
    calls.push_back(std::move(second));
    calls.push_back(std::move(third));
    calls.push_back(std::move(fourth));
    for (QCoro::Task<>& call : calls) {
        if (refuse.isEmpty()) {
            test::await(std::move(call));
        } else {
            const auto error = awaitError<GitHubError>(std::move(call));
            QVERIFY(error);
            QCOMPARE(error->kind(), GitHubError::Kind::GraphQL);
        }
    }
    QCOMPARE(mutationsSent(*h.fake), sent);
    QCOMPARE(plan.comments.size(), refuse == u"comment"_s ? 0 : 1);
    // value(0) gives a default comment with an empty body when the list is empty, so the refused
    // comment needs no branch of its own.
    QCOMPARE(plan.comments.value(0).body, refuse == u"comment"_s ? QString() : memo);
    QCOMPARE(plan.closed, refuse.isEmpty());
    QCOMPARE(bool(find(m_model->issues(), m_plan)), !refuse.isEmpty());
    QVERIFY(!m_model->closing(m_plan));
    // One signal for the start and one for the end, however many callers joined.
    QCOMPARE(closing.count(), 2);
    QCOMPARE(closing[1][0].toString(), m_plan);

    // Once it has ended, a close of the issue is a new one.
    if (!refuse.isEmpty()) {
        plan.locked = false;
        plan.closeRefused = false;
        h.fake->clearLog();
        test::await(m_model->close(listed(m_plan), memo));
        // After a refused comment both steps are still to do, so addComment and closeIssue go out.
        // After a refused close the memo is already there and closeIssue is enough. Either way one
        // comment results.
        QCOMPARE(mutationsSent(*h.fake), refuse == u"comment"_s ? sent + QStringList{u"closeIssue"_s}
                                                                : QStringList{u"closeIssue"_s});
        QCOMPARE(plan.comments.size(), 1);
        QVERIFY(plan.closed);
    }
}

void GitHubModelEditsTest::sessionEndStopsTheCloseUnderWay()
{
    // Copied before the disconnect, which empties the model's list; listed() would find nothing
    // afterwards.
    const GitHubIssue plan = listed(m_plan);
    h.fake->hold();
    auto first = m_model->close(plan, u"直した"_s);
    auto second = m_model->close(plan, u"直した"_s);
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    QSignalSpy closing(m_model.get(), &GitHubModel::closingChanged);
    m_model->disconnect();
    // The close is over as soon as disconnect() returns, while its request is still held by the
    // fake. One signal serves both callers.
    QVERIFY(!m_model->closing(m_plan));
    QCOMPARE(closing.count(), 1);
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(first)));
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(second)));

    // Signed in again, the issue's close is a new one, which the end of
    // the old one does not touch.
    h.signIn();
    auto again = m_model->close(plan, u"直した"_s);
    QCOMPARE(m_model->closing(m_plan), std::optional(u"直した"_s));
    h.fake->release();
    test::await(std::move(again));
    QVERIFY(!m_model->closing(m_plan));
    // The release also lets the old session's comment go through. Its close must not carry on from
    // there, so only the new one sends closeIssue.
    QCOMPARE(h.graphQLCount(u"closeIssue"_s), 1);
    QVERIFY(h.fake->issue(m_plan)->closed);
}

void GitHubModelEditsTest::bodyWritesOfAnIssueTakeTurns_data()
{
    // Two writes of one body while GitHub is slow to take the first: each
    // must start from what the one before wrote, or one of them is lost.
    QTest::addColumn<bool>("textFirst");
    QTest::newRow("text, then due day") << true;
    QTest::newRow("due day, then text") << false;
}

void GitHubModelEditsTest::bodyWritesOfAnIssueTakeTurns()
{
    QFETCH(bool, textFirst);
    h.fake->hold();
    // The issue is looked up when the edit starts, not when the lambda is made.
    const auto text = [&] { return m_model->setBody(listed(m_plan), u"Plan v2"_s, u"Plan"_s); };
    const auto due = [&] { return m_model->setDue(listed(m_plan), march7); };
    auto first = textFirst ? text() : due();
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    // The second waits for the first: it would read the body the first is
    // about to replace.
    auto second = textFirst ? due() : text();
    // The timeout is the expected outcome here: for 300 ms no second request may arrive.
    QVERIFY(!waitUntil([&] { return h.fake->heldRequests() > 1; }, std::chrono::milliseconds(300)));
    h.fake->release();
    test::await(std::move(first));
    test::await(std::move(second));
    // The same body results in both orders: a new text keeps the marker, and a new day keeps the
    // text. With the day first, "Plan" still passes as the original because the marker is left out
    // of the comparison.
    QCOMPARE(h.fake->issue(m_plan)->body, u"Plan v2\n\n<!-- tessaly-due: 2025-03-07 -->"_s);
    QCOMPARE(listed(m_plan).due, std::optional(u"2025-03-07"_s));

    // Another issue's body is another matter.
    h.fake->hold();
    auto plan = m_model->setDue(listed(m_plan), std::nullopt);
    auto other = m_model->setDue(listed(m_other), march7);
    // Both requests are on their way at once, so the turns are kept per issue and not for the
    // whole model.
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 2; }));
    h.fake->release();
    test::await(std::move(plan));
    test::await(std::move(other));
    QCOMPARE(h.fake->issue(m_plan)->body, u"Plan v2"_s);
    QCOMPARE(h.fake->issue(m_other)->body, u"Other\n\n<!-- tessaly-due: 2025-03-07 -->"_s);
}

void GitHubModelEditsTest::issuesOfAMilestoneAreRemembered()
{
    // Closed on GitHub after the sync. The milestone's list, fetched now, includes the closed
    // issue, while the model's own list has not heard of it.
    h.fake->issue(m_other)->closed = true;
    const GitHubMilestone milestone = *std::find_if(m_model->milestones().begin(), m_model->milestones().end(),
                                                    [](const GitHubMilestone& m) { return m.repo == u"acme/widgets"_s; });
    QVERIFY(!m_model->cachedIssues(milestone));
    const QList<GitHubIssue> list = test::await(m_model->issues(milestone));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[1].closed, std::optional(true));
    QCOMPARE(m_model->cachedIssues(milestone), std::optional(list));
    QCOMPARE(m_model->issues().size(), 3); // the store's own list is another matter
}

void GitHubModelEditsTest::closeAndDueChangeReachTheRememberedMilestoneIssues()
{
    const GitHubMilestone milestone = *std::find_if(m_model->milestones().begin(), m_model->milestones().end(),
                                                    [](const GitHubMilestone& m) { return m.repo == u"acme/widgets"_s; });
    // Fetched first, because only a milestone whose issues were asked for is remembered and kept
    // up to date.
    test::await(m_model->issues(milestone));
    QSignalSpy changed(m_model.get(), &GitHubModel::milestoneIssuesChanged);

    test::await(m_model->setDue(listed(m_other), march7));
    // A single signal covers the new day and GitHub's new time, although issuesChanged comes twice
    // for such an edit.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toString(), milestone.id);
    QCOMPARE(find(*m_model->cachedIssues(milestone), m_other)->due, std::optional(u"2025-03-07"_s));
    QCOMPARE(find(*m_model->cachedIssues(milestone), m_other)->updatedAt, listed(m_other).updatedAt);

    test::await(m_model->close(listed(m_plan), u"Done"_s));
    QCOMPARE(changed.count(), 2);
    const QList<GitHubIssue> after = *m_model->cachedIssues(milestone);
    // A closed issue leaves the model's own list but stays in the milestone's, marked as closed.
    QCOMPARE(after.size(), 2);
    QCOMPARE(find(after, m_plan)->closed, std::optional(true));
    QCOMPARE(find(after, m_other)->closed, std::optional(false));

    // An issue of no remembered milestone says nothing.
    test::await(m_model->setDue(listed(m_elsewhere), march7));
    QCOMPARE(changed.count(), 2);
}

void GitHubModelEditsTest::disconnectDuringAnEditSendsNoMore()
{
    // Slow enough for the disconnect to fall between the read of the body and its answer.
    h.fake->delayMs = 100;
    auto task = m_model->setDue(listed(m_plan), march7);
    QVERIFY(waitUntil([&] { return h.fake->requestCount(u"/graphql"_s) == 1; }));
    m_model->disconnect();
    QVERIFY_THROWS_EXCEPTION(Cancelled, test::await(std::move(task)));
    // Longer than the delay, so the late answer has had time to arrive. A write that still
    // followed from it would show up in the log below.
    QTest::qWait(150);
    QVERIFY(mutationsSent(*h.fake).isEmpty());
    QCOMPARE(h.fake->issue(m_plan)->body, u"Plan"_s);
    // The disconnect also drops what was shown and removes the cache file.
    QVERIFY(m_model->issues().isEmpty());
    QVERIFY(!QFile::exists(GitHubModel::cachePath()));
}

TESSALY_TEST_MAIN(GitHubModelEditsTest)
#include "GitHubModelEditsTest.moc"
