// The change notice under the toolbar, the GitHub tab's prompt while GitHub
// is not connected, and the keyboard nudges of the selected event.

#include "app/ChangeNoticeBar.h"
#include "app/ChangeNoticeRow.h"
#include "app/GitHubPrompt.h"
#include "app/MoveKeys.h"
#include "design/IconButton.h"
#include "design/LineLabel.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

// The slots drive real widgets through the model or through simulated clicks and key presses, and
// move time with the bed's clock instead of sleeping. A plain check demands the result at once; a
// QTRY_ check stands where it may need turns of the event loop.
class NoticeAndPromptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noticeRowFollowsTheModel();
    void noticeUndoRunsTheLastStep();
    void longNoticeStaysOnOneLine();
    void promptOffersTheStepOfThePhase_data();
    void promptOffersTheStepOfThePhase();
    void promptWaitingForCodeShowsTheCodePanel();
    void altArrowsNudgeTheSelectedEvent();
};

void NoticeAndPromptTest::noticeRowFollowsTheModel()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* row = new ChangeNoticeRow(model);
    column->addWidget(row);
    window.show();
    // The window is up but there is no notice yet, so the row has to hide itself.
    QVERIFY(!row->isVisible());

    // No event loop turn lies between this call and the checks below: the row must react within
    // announce().
    model.announce(u"予定を動かしました"_s);
    QVERIFY(row->isVisible());
    QCOMPARE(row->bar()->text(), u"予定を動かしました"_s);
    // The undo stack is still empty, so the bar offers just its close button.
    QVERIFY(!row->bar()->undoButton()->isVisible());
    QVERIFY(row->bar()->closeButton()->isVisible());

    // The step arrives while the notice is already showing, so the row has to react to the undo
    // stack as well as to the notice. The bar is asked for anew at each check, which holds whether
    // the row keeps its bar or replaces it.
    model.appendUndo(UndoStep{u"予定を動かしました"_s, [](GoogleCalendarAPI) -> QCoro::Task<> { co_return; }});
    QVERIFY(row->bar()->undoButton()->isVisible());
    QCOMPARE(row->bar()->undoButton()->text(), u"元に戻す（Ctrl+Z）"_s);

    // Pressed once the user has seen it.
    bed.clock.advance(std::chrono::milliseconds(500));
    QTest::mouseClick(row->bar()->closeButton(), Qt::LeftButton);
    // Closing has to clear the notice in the model, not merely hide the widget.
    QVERIFY(!model.changeNotice());
    QVERIFY(!row->isVisible());

    // The notice goes by itself after its time.
    model.announce(u"予定を消しました"_s);
    QVERIFY(row->isVisible());
    bed.clock.advance(std::chrono::seconds(8));
    QTRY_VERIFY(!row->isVisible());
}

void NoticeAndPromptTest::noticeUndoRunsTheLastStep()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* row = new ChangeNoticeRow(model);
    column->addWidget(row);
    window.show();

    int undone = 0;
    // The task awaits nothing, so it can finish within the click and the counter can be checked
    // without waiting.
    model.appendUndo(UndoStep{u"予定を動かしました"_s, [&undone](GoogleCalendarAPI) -> QCoro::Task<> {
                                  ++undone;
                                  co_return;
                              }});
    model.announce(u"予定を動かしました"_s);
    bed.clock.advance(std::chrono::milliseconds(500));
    QTest::mouseClick(row->bar()->undoButton(), Qt::LeftButton);
    QCOMPARE(undone, 1);
    // The step leaves the stack with the click itself, while the notice about the undo may follow
    // later.
    QVERIFY(model.undoStack().isEmpty());
    // The text is built from the step's own: 予定を動かしました becomes 予定を動かしたのを inside the brackets.
    QTRY_COMPARE(model.changeNotice(), std::optional(u"元に戻しました（予定を動かしたのを）"_s));
    QVERIFY(row->isVisible());
    // The one step has been used up, so the new notice has nothing to offer for undoing.
    QVERIFY(!row->bar()->undoButton()->isVisible());
    bed.settle();
}

void NoticeAndPromptTest::longNoticeStaysOnOneLine()
{
    // Two hundred full-width characters need far more than the 500 pixels given below, so the text
    // must be cut.
    ChangeNoticeBar bar(QString(200, u'長'), true, {}, {});
    bar.resize(500, bar.sizeHint().height());
    bar.show();
    // The hint is read again after showing: with the text cut to the width, the bar must still
    // want the height it got at first.
    const int oneLine = bar.sizeHint().height();
    QVERIFY(bar.label()->shownText().endsWith(u'…'));
    QCOMPARE(bar.height(), oneLine);
}

void NoticeAndPromptTest::promptOffersTheStepOfThePhase_data()
{
    QTest::addColumn<bool>("configured");
    QTest::newRow("signed out") << true;
    QTest::newRow("not configured") << false;
}

void NoticeAndPromptTest::promptOffersTheStepOfThePhase()
{
    QFETCH(bool, configured);
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    // This has to come before the model is made, because the phase is checked straight after
    // construction.
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, configured ? u"client"_s : u""_s}});
    GitHubModel github(bed.clock);
    QCOMPARE(github.phase(), configured ? GitHubModel::Phase::SignedOut : GitHubModel::Phase::NotConfigured);
    GitHubPrompt prompt(github);
    prompt.resize(900, 600);
    prompt.show();
    QCOMPARE(prompt.explanation()->text(), u"GitHub につなぐと、リポジトリ・プロジェクト・マイルストーン・イシューをここで扱えます。"
                                           "期日を付けたイシューとマイルストーンは、カレンダーにも出ます。"_s);
    // The button and the note exclude each other, and the one that does not apply is a null
    // pointer, not a hidden widget.
    QCOMPARE(prompt.connectButton() != nullptr, configured);
    QCOMPARE(prompt.notConfiguredNote() != nullptr, !configured);
    if (!configured)
        QCOMPARE(prompt.notConfiguredNote()->text(), u"GitHub の設定がまだです（docs/github-setup.md）"_s);
    // The text column stays at most 460 wide at the top left.
    QVERIFY(prompt.explanation()->width() <= 460);
    // The prompt is 900 wide, so the limit checked above is the column's own. The x is measured
    // from the prompt's edge, across whatever widgets lie between.
    QCOMPARE(prompt.explanation()->mapTo(&prompt, QPoint()).x(), 32);
    AppInfo::setForTesting({});
}

void NoticeAndPromptTest::promptWaitingForCodeShowsTheCodePanel()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    // Nothing listens there: the sign-in ends at its first request.
    qputenv("TESSALY_GITHUB_URL", "http://127.0.0.1:9");
    AppInfo::setForTesting({{u"TessalyGitHubClientID"_s, u"client"_s}});
    GitHubModel github(bed.clock);
    int made = 0;
    // The factory stands in for the real code panel and counts its calls, so a panel built twice
    // for one sign-in would show up.
    GitHubPrompt prompt(github, [&made](GitHubModel&) -> QWidget* {
        ++made;
        return new QLabel(u"コードを入れてください"_s);
    });
    prompt.show();
    QTest::mouseClick(prompt.connectButton(), Qt::LeftButton);
    // The phase changes within the click. The failure of the request needs the event loop, so the
    // checks up to the next QTRY_ still see the waiting state.
    QCOMPARE(github.phase(), GitHubModel::Phase::WaitingForCode);
    QVERIFY(!prompt.connectButton());
    QVERIFY(prompt.waitingPanel());
    QVERIFY(prompt.waitingPanel()->isVisible());
    QCOMPARE(made, 1);

    // The sign-in ends: the button is back, the panel gone.
    QTRY_COMPARE(github.phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(prompt.connectButton());
    // The panel may go a little later than the button comes back, so this check retries.
    QTRY_VERIFY(!prompt.waitingPanel());
    AppInfo::setForTesting({});
    qunsetenv("TESSALY_GITHUB_URL");
}

void NoticeAndPromptTest::altArrowsNudgeTheSelectedEvent()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"会議"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    QWidget window;
    new MoveKeys(model, &window);
    window.show();
    // Key handling that depends on the active window could miss presses sent before this point.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Nothing selected: nothing moves.
    QTest::keyClick(&window, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(model.weekEvents().first().start, at(wednesday, 10).toUTC());

    // The event is selected once for all the nudges below, so the selection has to stay with it as
    // it moves.
    model.setSelected(Selected(model.weekEvents().first()));
    // Up and down shift by 15 minutes, left and right by a day: Wednesday 10:00 goes to 10:15,
    // then to Thursday 10:15, and the opposite pair brings it back to Wednesday 10:00.
    QTest::keyClick(&window, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(model.weekEvents().first().start, at(wednesday, 10, 15).toUTC());
    QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(model.weekEvents().first().start, at(wednesday.addDays(1), 10, 15).toUTC());
    QTest::keyClick(&window, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(model.weekEvents().first().start, at(wednesday, 10).toUTC());

    // Hidden (the mini window is up): the keys do nothing.
    window.hide();
    QTest::keyClick(&window, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(model.weekEvents().first().start, at(wednesday, 10).toUTC());
    bed.clock.advance(std::chrono::milliseconds(700));
    bed.settle();
}

TESSALY_TEST_MAIN(NoticeAndPromptTest)
#include "NoticeAndPromptTest.moc"
