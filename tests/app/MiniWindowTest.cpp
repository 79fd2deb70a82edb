// Switching the main window to the mini window and back (the window keeps
// its top-right corner), and what the mini window shows.

#include "app/MiniView.h"
#include "app/WidgetWindowFrame.h"
#include "design/BusyIndicator.h"
#include "design/IconButton.h"
#include "design/ProblemBanner.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "panels/DeadlinesPlaceholder.h"
#include "panels/EventListRow.h"
#include "panels/NextEventCard.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

// Checks the mini window at two levels: the model's toggle acting on a real widget through a
// window frame, and the mini view built straight on a model. In the geometry tests the frame is
// handed to the model before the toggles that must resize the widget, and positions are compared
// by the right edge. In the content tests events go into the bed before the model is made, then
// the view's rows, card, banner and indicator are read back. The last test joins both, so that a
// click or key press in the view has to resize the window around it.
class MiniWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toMiniAndBackKeepsTheTopRightCorner_data();
    void toMiniAndBackKeepsTheTopRightCorner();
    void leavingMiniWithoutARememberedFrameTakesTheFullSize();
    void miniViewListsTodayAndDimsWhatIsOver();
    void rowDimsAtTheMinuteItsEventEnds();
    void miniViewShowsProblemsAndLoading();
    void backButtonAndShortcutLeaveMiniMode();
};

// QtTest runs the test of the same name without "_data" once for each row added here.
void MiniWindowTest::toMiniAndBackKeepsTheTopRightCorner_data()
{
    // QFETCH finds the column by this name at run time and checks its type, so both have to match
    // there.
    QTest::addColumn<QRect>("full");
    QTest::newRow("default size") << QRect(300, 120, 1180, 760);
    QTest::newRow("larger, elsewhere") << QRect(40, 60, 1400, 900);
    QTest::newRow("the minimum") << QRect(500, 200, 1080, 600);
    // Coming back must restore this very size, not one raised to the 1080 × 600 of the row above.
    QTest::newRow("narrower than the minimum") << QRect(500, 200, 900, 520);
}

void MiniWindowTest::toMiniAndBackKeepsTheTopRightCorner()
{
    QFETCH(QRect, full);
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    QWidget window;
    window.setGeometry(full);
    auto* frame = new WidgetWindowFrame(&window);
    model.setWindow(frame);
    QCOMPARE(model.window(), frame);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Checked before any toggle, so a window placed elsewhere from the start fails here and not in
    // the comparisons after the switch.
    QCOMPARE(window.geometry(), full);
    // Sizes are of the whole window, its decoration included.
    const QRect before = window.frameGeometry();

    model.toggleMini();
    QVERIFY(model.mini());
    // Taken as x plus width because QRect::right() is one less. For the first row, without
    // decoration, this is 300 + 1180 = 1480, so the mini window starts at x = 1160.
    const int right = before.x() + before.width();
    QCOMPARE(window.frameGeometry(), QRect(right - 320, before.y(), 320, 600));

    model.toggleMini();
    QVERIFY(!model.mini());
    QCOMPARE(window.frameGeometry(), before);
    QCOMPARE(window.geometry(), full);
}

void MiniWindowTest::leavingMiniWithoutARememberedFrameTakesTheFullSize()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    // The flag flipped before the window was handed over: nothing remembered.
    model.toggleMini();
    QWidget window;
    window.setGeometry(QRect(1000, 80, 320, 600));
    model.setWindow(new WidgetWindowFrame(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.frameGeometry();
    model.toggleMini();
    // The full size grows leftwards from the mini window's right edge. Without decoration that
    // edge is 1000 + 320 = 1320, so the window goes to x = 140 and keeps y = 80.
    const int right = before.x() + before.width();
    QCOMPARE(window.frameGeometry(), QRect(right - 1180, before.y(), 1180, 760));
}

void MiniWindowTest::miniViewListsTodayAndDimsWhatIsOver()
{
    // Half a minute before 11:00, so the 10:00 event is still running while the 9:00 one is over.
    ModelTestBed bed(ModelTestBed::Start::SignedIn, QDateTime(wednesday, QTime(10, 59, 30)));
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
    bed.addTimed(ModelTestBed::Primary, u"設計"_s, at(wednesday, 10), at(wednesday, 11));
    bed.addTimed(ModelTestBed::Team, u"午後"_s, at(wednesday, 14), at(wednesday, 15));
    // Starts the day before, so the list has to take in what overlaps today and not just what
    // begins today.
    bed.addAllDay(ModelTestBed::Primary, u"出張"_s, wednesday.addDays(-1), wednesday.addDays(1));
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    // Declared after the bed and the GitHub model it is given, so it is destroyed before both.
    MiniView view(model, github, nullptr);
    view.resize(320, 600);
    view.show();

    QCOMPARE(view.dateText(), u"12月9日(水)"_s);
    QStringList titles;
    QList<bool> dimmed;
    for (EventListRow* row : view.rows()) {
        titles.append(row->event().title);
        dimmed.append(row->dimmed());
    }
    // The all-day event leads and the timed ones follow by start. The flags compared next are in
    // the same order, so only 朝会, over at 9:30, is dimmed.
    QCOMPARE(titles, (QStringList{u"出張"_s, u"朝会"_s, u"設計"_s, u"午後"_s}));
    QCOMPARE(dimmed, (QList<bool>{false, true, false, false}));
    // An event already under way still holds the card; the one at 14:00 has to wait.
    QCOMPARE(view.nextEventCard()->shown()->title, u"設計"_s);

    // An event ending exactly at the minute is dimmed from that minute on.
    QVERIFY(!MiniView::isOver(view.rows()[2]->event(), at(wednesday, 10, 59)));
    QVERIFY(MiniView::isOver(view.rows()[2]->event(), at(wednesday, 11)));
    QVERIFY(!MiniView::isOver(view.rows()[0]->event(), at(wednesday, 23, 59)));

    // GitHub is not connected: the placeholder stands for the due items.
    QVERIFY(qobject_cast<DeadlinesPlaceholder*>(view.deadlines()));
    bed.settle();
}

void MiniWindowTest::rowDimsAtTheMinuteItsEventEnds()
{
    // Starts 200 ms before the event ends. From 10:59:00 a wait for the next minute would outlast
    // the two seconds allowed below.
    ModelTestBed bed(ModelTestBed::Start::SignedIn, QDateTime(wednesday, QTime(10, 59, 59, 800)));
    bed.addTimed(ModelTestBed::Primary, u"設計"_s, at(wednesday, 10), at(wednesday, 11));
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    MiniView view(model, github, nullptr);
    view.show();
    QCOMPARE(view.rows().size(), 1);
    QVERIFY(!view.rows()[0]->dimmed());
    // Nothing else changes: the minute turns over.
    bed.clock.setNow(at(wednesday, 11));
    QTRY_VERIFY_WITH_TIMEOUT(view.rows()[0]->dimmed(), 2000);
    bed.settle();
}

void MiniWindowTest::miniViewShowsProblemsAndLoading()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    MiniView view(model, github, nullptr);
    view.resize(320, 600);
    // A child's isVisible() is true only while its parents are shown, so the indicator checks need
    // the view on screen.
    view.show();
    QVERIFY(view.rows().isEmpty());
    QCOMPARE(view.nextEventCard()->shown(), std::nullopt);
    QVERIFY(!view.problemBanner());
    QVERIFY(!view.loadingIndicator()->isVisible());

    // With the other two fields empty, the banner offers a close button but no fix button.
    model.setProblem(Problem{u"読めませんでした"_s, std::nullopt, std::nullopt});
    QVERIFY(view.problemBanner());
    QVERIFY(view.problemBanner()->closeButton());
    QVERIFY(!view.problemBanner()->fixButton());
    // The click must clear the problem in the model as well as remove the banner, and at once:
    // neither check waits.
    QTest::mouseClick(view.problemBanner()->closeButton(), Qt::LeftButton);
    QVERIFY(!model.problem());
    QVERIFY(!view.problemBanner());

    // The delayed answer holds the reload open long enough for the loading state to be seen before
    // it is awaited.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = std::chrono::milliseconds(300)});
    auto reload = model.reload(false, true);
    QVERIFY(model.loading());
    QVERIFY(view.loadingIndicator()->isVisible());
    test::await(std::move(reload));
    QVERIFY(!view.loadingIndicator()->isVisible());
    bed.settle();
}

void MiniWindowTest::backButtonAndShortcutLeaveMiniMode()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new MiniView(model, github, nullptr);
    // The layout makes the window the view's parent, and the window then deletes it. The window is
    // declared last, so this happens while the models still exist.
    column->addWidget(view);
    window.setGeometry(QRect(600, 100, 1180, 760));
    model.setWindow(new WidgetWindowFrame(&window));
    window.show();
    // Active and not merely exposed, since keys are tried on this window further down.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    model.toggleMini();
    QCOMPARE(window.frameGeometry().width(), 320);
    QCOMPARE(view->backButton()->toolTip(), u"いつもの画面に戻す（Ctrl+Shift+M）"_s);
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    QVERIFY(!model.mini());
    QCOMPARE(window.geometry(), QRect(600, 100, 1180, 760));

    // A second round trip, starting from the restored frame, tries the keys that the tooltip
    // names.
    model.toggleMini();
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    // Polled, unlike the check after the button's click, so the shortcut may take effect through
    // the event loop.
    QTRY_VERIFY(!model.mini());
    QCOMPARE(window.geometry(), QRect(600, 100, 1180, 760));
}

TESSALY_TEST_MAIN(MiniWindowTest)
#include "MiniWindowTest.moc"
