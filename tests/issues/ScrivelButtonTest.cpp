/*
 * Checks a button that hands a GitHub issue to another program, first its looks and help text,
 * then a real click. The click replaces the static URL launcher with a recorder, so the outcome is
 * read in two places: the recorded URLs and the pasteboard. Because the launcher is shared by the
 * whole process, it is put back after each test.
 */
#include "github/ScrivelLink.h"
#include "issues/views/ScrivelButton.h"
#include "platform/Pasteboard.h"
#include "support/TestHome.h"
#include "support/ToolTips.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class ScrivelButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The recorder captures a local list by reference and must not stay installed once its test
    // has returned.
    void cleanup() { ScrivelLink::setLauncherForTesting({}); }

    void looksAndHelp();
    void clickHandsTheIssueOver();
};

void ScrivelButtonTest::looksAndHelp()
{
    ScrivelButton button(GitHubIssue{});
    QCOMPARE(button.sizeHint(), QSize(30, 28));
    // Tab reaches it.
    QCOMPARE(button.focusPolicy(), Qt::TabFocus);
    QCOMPARE(ScrivelButton::helpText(), u"SCRIVEL で開く（このイシューを真ん中に出し、頼む文をコピーします）"_s);
    QCOMPARE(test::toolTipAsShown(button.toolTip()), ScrivelButton::helpText());
    // No Scrivel installed here: a generic icon all the same.
    QVERIFY(!ScrivelButton::icon().isNull());
}

void ScrivelButtonTest::clickHandsTheIssueOver()
{
    GitHubIssue issue;
    issue.id = u"I_1"_s;
    issue.repo = u"Acme/Widgets"_s;
    issue.number = 7;
    issue.title = u"速くする"_s;
    issue.url = u"https://github.com/Acme/Widgets/issues/7"_s;
    QList<QUrl> launched;
    ScrivelLink::setLauncherForTesting([&](const QUrl& url) { launched << url; });
    ScrivelButton button(issue);
    button.resize(button.sizeHint());
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The whole 30 × 28 frame takes the click, corners too.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    // The slash in the repository name travels as %2F, inside the query value.
    QCOMPARE(launched, QList<QUrl>{QUrl::fromEncoded("scrivel://chat?repo=Acme%2FWidgets&issue=7")});
    QCOMPARE(Pasteboard::text(),
             u"GitHub のイシュー Acme/Widgets#7「速くする」に取りかかってください。\nhttps://github.com/Acme/Widgets/issues/7"_s);
}

TESSALY_TEST_MAIN(ScrivelButtonTest)
#include "ScrivelButtonTest.moc"
