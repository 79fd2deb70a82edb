/*
 * Drives a close-issue sheet with real clicks and keys against a fake GitHub and a model synced
 * from it. A test opens sheets over one shared model, so a second sheet can pick up the close that
 * the first one began. Holding the fake's requests freezes a close halfway, and releasing them
 * lets it run to its end. Results are then read from three sides: the sheet's widgets, the issue
 * as the fake stores it, and the model's list, problem and request counts. Sending goes in two
 * steps, the memo as a comment and then the close, and several tests stop between them.
 */
#include "github/GitHubModelHarness.h"

#include "design/BusyIndicator.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "issues/views/CloseIssueSheet.h"
#include "platform/Pasteboard.h"
#include "support/Pixels.h"
#include "support/TestHome.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class CloseIssueSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init();
    void cleanup();

    void showsTheIssue();
    void buttonNeedsVisibleText_data();
    void buttonNeedsVisibleText();
    void closesWithTheMemoAsTyped();
    void failedCloseKeepsTheMemo();
    void retryAfterTheCommentWentThroughClosesOnly();
    void returnIsALineBreakAndEscapeCancels();
    void sheetOpenedAgainFollowsTheCloseUnderWay();
    void memoCannotChangeWhileItsCloseIsUnderWay_data();
    void memoCannotChangeWhileItsCloseIsUnderWay();
    void closeUnderWayThatFailsCanBeTriedAgain();
    void failureAfterTheSheetWentIsTold_data();
    void failureAfterTheSheetWentIsTold();
    void sessionEndUnderTheSheet();

private:
    std::unique_ptr<CloseIssueSheet> sheet();
    FakeGitHub::Issue& fakeIssue() { return *h.fake->issue(u"acme/widgets"_s, 12); }
    // Sends `memo` from a sheet while GitHub holds its requests, then
    // dismisses the sheet with Escape.
    std::unique_ptr<CloseIssueSheet> sendAndDismiss(const QString& memo);

    // Declared before the model, so that even without cleanup() the model is destroyed first and
    // the harness it came from last.
    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> m_model;
};

// QtTest runs this before each test function and each data row. A failed check here keeps that
// test from running.
void CloseIssueSheetTest::init()
{
    QVERIFY(h.start());
    h.fake->addRepo(u"acme/widgets"_s);
    // The title alone marks the twelfth issue. The tests look it up as number 12, so they count on
    // the fake numbering issues in the order they are added.
    for (int n = 1; n <= 12; ++n)
        h.fake->addIssue(u"acme/widgets"_s, n == 12 ? u"fix login"_s : u"other"_s);
    m_model = h.syncedModel();
    QCOMPARE(m_model->issues().size(), 12);
    // The sync has already made requests. Clearing them lets a later count, such as no /graphql
    // request after Escape, speak for the sheet alone.
    h.fake->clearLog();
}

void CloseIssueSheetTest::cleanup()
{
    m_model.reset();
    h.stop();
}

// Builds a sheet for issue 12 as the model lists it at this moment. Calling it twice in one test
// gives two sheets over the same model, which is how reopening is played out.
std::unique_ptr<CloseIssueSheet> CloseIssueSheetTest::sheet()
{
    // Stays default-constructed if the model does not list number 12, so the issue must still be
    // open in the model when this is called.
    GitHubIssue issue;
    for (const GitHubIssue& i : m_model->issues())
        if (i.number == 12)
            issue = i;
    auto s = std::make_unique<CloseIssueSheet>(*m_model, issue);
    s->show();
    s->activateWindow();
    // Only warns, because QVERIFY returns without a value and cannot be used in a function that
    // returns the sheet.
    if (!QTest::qWaitForWindowActive(s.get()))
        qWarning("sheet not active");
    return s;
}

void CloseIssueSheetTest::showsTheIssue()
{
    auto s = sheet();
    QCOMPARE(s->issueLabel()->text(), u"fix login（acme/widgets#12）"_s);
    QCOMPARE(s->width(), 560);
    QVERIFY(s->memoEditor()->height() >= 180);
    QVERIFY(!s->closeButton()->isEnabled());
    QVERIFY(s->cancelButton()->isEnabled());
    QVERIFY(s->failureLabel()->isHidden());
}

// Whitespace of any kind counts as nothing: the button needs at least one other character,
// wherever it stands in the memo.
void CloseIssueSheetTest::buttonNeedsVisibleText_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("three line breaks") << u"\n\n\n"_s << false;
    QTest::newRow("blanks and tabs") << u"  \t "_s << false;
    QTest::newRow("one character") << u"x"_s << true;
    QTest::newRow("one character among blank lines") << u"\n\n 直 \n"_s << true;
}

void CloseIssueSheetTest::buttonNeedsVisibleText()
{
    QFETCH(QString, memo);
    QFETCH(bool, enabled);
    auto s = sheet();
    s->memoEditor()->setPlainText(memo);
    // Checked with no event loop turn in between, so the button has to follow the text at once.
    QCOMPARE(s->closeButton()->isEnabled(), enabled);
}

void CloseIssueSheetTest::closesWithTheMemoAsTyped()
{
    auto s = sheet();
    // Leading and trailing whitespace is there on purpose. The comment body is compared with the
    // whole string, so a trim made for the button's check must not reach what is sent.
    const QString memo = u"\n  ログインの時刻ずれを直した。\n\n"_s;
    s->memoEditor()->setPlainText(memo);
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    // The click itself must set the saving state, before any answer arrives. Otherwise a quick
    // second click could start another close.
    QVERIFY(s->saving());
    QVERIFY(!s->closeButton()->isEnabled());
    QVERIFY(waitUntil([&] { return !s->isVisible(); }));
    QVERIFY(fakeIssue().closed);
    QCOMPARE(fakeIssue().comments.size(), 1);
    QCOMPARE(fakeIssue().comments[0].body, memo);
    // A closed issue leaves the model's list, hence 11 of the 12.
    QCOMPARE(m_model->issues().size(), 11);
}

void CloseIssueSheetTest::failedCloseKeepsTheMemo()
{
    auto s = sheet();
    s->memoEditor()->setPlainText(u"直した"_s);
    // Spoils one request only: the second click below meets the fake's normal answer and succeeds.
    h.fake->scriptNext(u"/graphql"_s, RawReply::json(502, "down"));
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    QVERIFY(s->progress()->isVisible());
    QVERIFY(waitUntil([&] { return !s->saving(); }));
    QVERIFY(s->isVisible());
    QVERIFY(!s->progress()->isVisible());
    QCOMPARE(s->memo(), u"直した"_s);
    QVERIFY(s->failure() && !s->failure()->isEmpty());
    QVERIFY(s->failureLabel()->isVisible());
    QCOMPARE(s->failureLabel()->text(), *s->failure());
    // Looks at the painted pixels, since a correct text says nothing about its colour.
    QVERIFY(drawsColour(*s->failureLabel(), OrbanaToolsDesign::red()));
    QVERIFY(s->closeButton()->isEnabled());
    QVERIFY(!fakeIssue().closed);
    QCOMPARE(m_model->issues().size(), 12);

    // The next attempt clears the failure first.
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    QVERIFY(!s->failure());
    QVERIFY(s->failureLabel()->isHidden());
    QVERIFY(waitUntil([&] { return !s->isVisible(); }));
    QVERIFY(fakeIssue().closed);
}

void CloseIssueSheetTest::retryAfterTheCommentWentThroughClosesOnly()
{
    // The fake takes the comment but refuses the close, which leaves the work half done: one
    // comment on an issue that is still open.
    fakeIssue().closeRefused = true;
    auto s = sheet();
    s->memoEditor()->setPlainText(u"直した"_s);
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !s->saving(); }));
    QVERIFY(s->failure());
    QCOMPARE(fakeIssue().comments.size(), 1);

    fakeIssue().closeRefused = false;
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !s->isVisible(); }));
    QVERIFY(fakeIssue().closed);
    // Still one comment after two clicks. The retry has to remember that the memo went through, or
    // the issue would carry it twice.
    QCOMPARE(fakeIssue().comments.size(), 1);
}

void CloseIssueSheetTest::returnIsALineBreakAndEscapeCancels()
{
    auto s = sheet();
    s->memoEditor()->setFocus();
    QTest::keyClicks(s->memoEditor(), u"a"_s);
    // Return must end up in the editor as text and not press a button of the sheet, so the memo
    // reads a, line break, b and the sheet stays open.
    QTest::keyClick(s->memoEditor(), Qt::Key_Return);
    QTest::keyClicks(s->memoEditor(), u"b"_s);
    QCOMPARE(s->memo(), u"a\nb"_s);
    QVERIFY(s->isVisible());
    QTest::keyClick(s->memoEditor(), Qt::Key_Escape);
    QVERIFY(!s->isVisible());
    // A count of zero right after Escape would prove little, so a stray request gets 50 ms to
    // arrive.
    QTest::qWait(50);
    QCOMPARE(h.fake->requestCount(u"/graphql"_s), 0);
    QVERIFY(!fakeIssue().closed);
}

// Returns with the fake still holding, so the caller decides when to call release(). Refusals must
// be set on the fake issue before that. The returned sheet is hidden but alive, and its close goes
// on without it.
std::unique_ptr<CloseIssueSheet> CloseIssueSheetTest::sendAndDismiss(const QString& memo)
{
    h.fake->hold();
    auto s = sheet();
    s->memoEditor()->setPlainText(memo);
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    if (!s->saving())
        qWarning("the close did not start");
    QTest::keyClick(s->memoEditor(), Qt::Key_Escape);
    if (s->isVisible())
        qWarning("Escape left the sheet open");
    return s;
}

void CloseIssueSheetTest::sheetOpenedAgainFollowsTheCloseUnderWay()
{
    const QString memo = u"ログインの時刻ずれを直した。"_s;
    auto first = sendAndDismiss(memo);
    QVERIFY(!first->isVisible());
    // One request, not two: the close is not sent until the comment has been answered.
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));

    // Opened again before GitHub has answered: the close under way, with
    // its memo and its progress, and nothing to send.
    auto again = sheet();
    QCOMPARE(again->memo(), memo);
    QVERIFY(again->saving());
    QVERIFY(again->progress()->isVisible());
    QVERIFY(!again->closeButton()->isEnabled());
    QTest::mouseClick(again->closeButton(), Qt::LeftButton);
    // Called directly because a disabled button swallows the click above. The sheet must itself
    // refuse a second close, and the counts of one further down prove it.
    again->closeIssue();
    QVERIFY(again->cancelButton()->isEnabled());
    QSignalSpy closed(again.get(), &CloseIssueSheet::issueClosed);

    h.fake->release();
    QVERIFY(waitUntil([&] { return !again->isVisible(); }));
    // The reopened sheet sent nothing, yet it announces the close it was following.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(h.graphQLCount(u"addComment"_s), 1);
    QCOMPARE(h.graphQLCount(u"closeIssue"_s), 1);
    QCOMPARE(fakeIssue().comments.size(), 1);
    QCOMPARE(fakeIssue().comments[0].body, memo);
    QVERIFY(fakeIssue().closed);
    QCOMPARE(m_model->issues().size(), 11);
    QVERIFY(!m_model->problem());
}

void CloseIssueSheetTest::memoCannotChangeWhileItsCloseIsUnderWay_data()
{
    QTest::addColumn<bool>("reopened"); // typed into a sheet opened again on the close
    QTest::newRow("the sheet that sent it") << false;
    QTest::newRow("a sheet opened again") << true;
}

void CloseIssueSheetTest::memoCannotChangeWhileItsCloseIsUnderWay()
{
    QFETCH(bool, reopened);
    const QString memo = u"memo"_s;
    h.fake->hold();
    std::unique_ptr<CloseIssueSheet> first = sheet();
    QTest::keyClicks(first->memoEditor(), memo);
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    QVERIFY(first->saving());
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    std::unique_ptr<CloseIssueSheet> typedInto;
    if (reopened) {
        QTest::keyClick(first->memoEditor(), Qt::Key_Escape);
        QVERIFY(!first->isVisible());
        typedInto = sheet();
        QVERIFY(typedInto->saving());
    } else {
        // The rest of the test then works on one pointer in both rows, and first is left empty.
        typedInto = std::move(first);
    }

    // Whatever is typed meanwhile, the sheet shows the memo that is sent,
    // and says why it cannot change.
    QTest::keyClick(typedInto->memoEditor(), Qt::Key_End, Qt::ControlModifier);
    // Tries both adding and deleting. If the editor took the keys, "memo" would become "memo
    // extra" and then "memo extr".
    QTest::keyClicks(typedInto->memoEditor(), u" extra"_s);
    QTest::keyClick(typedInto->memoEditor(), Qt::Key_Backspace);
    QCOMPARE(typedInto->memo(), memo);
    QVERIFY(typedInto->memoEditor()->isReadOnly());
    QVERIFY(typedInto->noteLabel()->isVisible());
    QCOMPARE(typedInto->noteLabel()->text(), u"このメモでイシューを閉じているところです。終わるまでメモは変えられません。"_s);

    h.fake->release();
    QVERIFY(waitUntil([&] { return !typedInto->isVisible(); }));
    QCOMPARE(fakeIssue().comments.size(), 1);
    QCOMPARE(fakeIssue().comments[0].body, memo);
    QVERIFY(fakeIssue().closed);
}

void CloseIssueSheetTest::closeUnderWayThatFailsCanBeTriedAgain()
{
    fakeIssue().closeRefused = true;
    const QString memo = u"直した"_s;
    auto first = sendAndDismiss(memo);
    auto again = sheet();
    QVERIFY(again->saving());
    h.fake->release();
    QVERIFY(waitUntil([&] { return !again->saving(); }));

    // The open sheet tells the failure, keeps the memo and offers the close.
    QVERIFY(again->isVisible());
    QVERIFY(again->failure() && !again->failure()->isEmpty());
    QVERIFY(again->failureLabel()->isVisible());
    QVERIFY(!again->progress()->isVisible());
    QCOMPARE(again->memo(), memo);
    QVERIFY(again->closeButton()->isEnabled());
    QVERIFY(!again->memoEditor()->isReadOnly());
    QVERIFY(!again->noteLabel()->isVisible());
    // An open sheet shows the failure itself, so the model raises no problem. It does so only when
    // no sheet is left to tell it, as failureAfterTheSheetWentIsTold checks.
    QVERIFY(!m_model->problem());
    QCOMPARE(fakeIssue().comments.size(), 1);
    QVERIFY(!fakeIssue().closed);

    // The memo is on the issue already: the next try only closes.
    fakeIssue().closeRefused = false;
    QTest::mouseClick(again->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !again->isVisible(); }));
    QVERIFY(fakeIssue().closed);
    QCOMPARE(fakeIssue().comments.size(), 1);
    // Counted over both tries and both sheets: that the comment was sent is known to the reopened
    // sheet too, though the first one sent it.
    QCOMPARE(h.graphQLCount(u"addComment"_s), 1);
}

// Hiding and destroying are separate cases: a hidden sheet still exists and could take the failure
// without anyone seeing it.
void CloseIssueSheetTest::failureAfterTheSheetWentIsTold_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("dismissed") << false; // the issue detail keeps its sheet
    QTest::newRow("deleted") << true;    // the issue list's goes
}

void CloseIssueSheetTest::failureAfterTheSheetWentIsTold()
{
    QFETCH(bool, deleted);
    fakeIssue().locked = true; // the comment is refused
    // Emptied first, so that the memo found there at the end can only have come from this failure.
    Pasteboard::setText(QString());
    const QString memo = u"ログインの時刻ずれを直した。"_s;
    auto s = sendAndDismiss(memo);
    if (deleted)
        s.reset();
    h.fake->release();
    QVERIFY(waitUntil([&] { return m_model->problem().has_value(); }));
    QCOMPARE(m_model->problem()->message, u"イシュー acme/widgets#12 を閉じられませんでした。メモはコピーしてあります。"_s);
    QVERIFY(m_model->problem()->detail && !m_model->problem()->detail->isEmpty());
    QCOMPARE(Pasteboard::text(), memo);
    QVERIFY(!fakeIssue().closed);
    // The model must also let go of the failed close, or a sheet opened later would show it as
    // still under way.
    QVERIFY(!m_model->closing(fakeIssue().id));
    QCOMPARE(m_model->issues().size(), 12);
}

void CloseIssueSheetTest::sessionEndUnderTheSheet()
{
    h.fake->hold();
    auto s = sheet();
    s->memoEditor()->setPlainText(u"直した"_s);
    QTest::mouseClick(s->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 1; }));
    // Ends the session while the comment request is held, so the sheet has to stop saving without
    // ever getting an answer.
    m_model->disconnect();
    QVERIFY(waitUntil([&] { return !s->saving(); }));
    QVERIFY(s->isVisible());
    QCOMPARE(s->failure(),
             std::optional(u"GitHub への接続が切り替わったため、途中でやめました。GitHub で確かめてから、もう一度試してください。"_s));
    QCOMPARE(s->memo(), u"直した"_s);
    QVERIFY(!m_model->problem());
    // The answer now arrives after the session has ended. It must not carry the old close on to
    // its second step, so closeIssue stays at zero.
    h.fake->release();
    QVERIFY(waitUntil([&] { return h.fake->heldRequests() == 0; }));
    QCoreApplication::processEvents();
    QCOMPARE(h.graphQLCount(u"closeIssue"_s), 0);
    QVERIFY(!fakeIssue().closed);
}

TESSALY_TEST_MAIN(CloseIssueSheetTest)
#include "CloseIssueSheetTest.moc"
