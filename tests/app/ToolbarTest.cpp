// The toolbar: the week's title, the tabs and what each tab shows, the
// calendar tab's shortcuts, "今日", reload and the loading indicator.

#include "app/CalendarSearchField.h"
#include "app/MainTab.h"
#include "app/TabButton.h"
#include "app/Toolbar.h"
#include "app/ToolbarWindow.h"
#include "app/WeekTitle.h"
#include "design/BusyIndicator.h"
#include "design/IconButton.h"
#include "design/LineLabel.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

// Checks the toolbar against a calendar model whose clock and Google service belong to a
// ModelTestBed. Tests of titles and enabled states use a bare Toolbar, while those that need
// visibility, clicks or keys show it in a ToolbarWindow. The chosen tab lives in the user defaults
// under MainTab's key, not in the bar: clicks and shortcuts write it and the bar follows, so it is
// shared between tests and must be cleared between them. Objects are declared in the order of
// their dependence, bed, model, GitHub model, bar, so that the bar is destroyed first.
class ToolbarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void weekTitle_data();
    void weekTitle();
    void titleFollowsTheShownWeekAndItsFirstDay();
    void tabsSwitchWhatTheBarShows();
    void calendarShortcutsActOnlyOnTheCalendarTab();
    void shortcutsActAtOnce_data();
    void shortcutsActAtOnce();
    void todayIsDisabledInTheCurrentWeek();
    void reloadRefetchesOnTheCalendarTabOnly();
    void loadingIndicatorShowsWhileTheWeekLoads();
    void nothingOverlapsDownToTheSmallestWindow_data();
    void nothingOverlapsDownToTheSmallestWindow();
};

// Qt Test runs this before each test function and each data row. Without it, a tab left at
// "github", as by the Ctrl+2 row, would carry over into the next test, and
// tabsSwitchWhatTheBarShows relies on the calendar tab being selected when nothing is stored.
void ToolbarTest::init()
{
    UserDefaults::standard().remove(MainTab::key());
}

// The year appears once, and the second month only where it differs: 26 January plus six days is 1
// February, so "2月" is written out. The week from 25 May ends on the 31st although its interval
// ends at midnight on 1 June, and the week across New Year does not repeat the year.
void ToolbarTest::weekTitle_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QString>("title");
    QTest::newRow("inside one month") << QDate(2026, 1, 5) << u"2026年1月5日〜11日"_s;
    QTest::newRow("across two months") << QDate(2026, 1, 26) << u"2026年1月26日〜2月1日"_s;
    QTest::newRow("ending on the month's last day") << QDate(2026, 5, 25) << u"2026年5月25日〜31日"_s;
    QTest::newRow("across New Year") << QDate(2026, 12, 27) << u"2026年12月27日〜1月2日"_s;
    QTest::newRow("single digits") << QDate(2026, 3, 1) << u"2026年3月1日〜7日"_s;
}

void ToolbarTest::weekTitle()
{
    QFETCH(QDate, first);
    QFETCH(QString, title);
    // The interval's end is exclusive: from 5 January it is midnight on the 12th, and the title
    // must name the 11th.
    const DateInterval week{QDateTime(first, QTime()), QDateTime(first.addDays(7), QTime())};
    // Qualified because the test method of the same name hides the free function here.
    QCOMPARE(tessaly::weekTitle(week), title);
}

void ToolbarTest::titleFollowsTheShownWeekAndItsFirstDay()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Toolbar bar(model, github);
    QCOMPARE(bar.title(), u"2026年12月6日〜12日"_s);
    // Moves count from the week shown: 6 December plus one week is the 13th, and two more weeks
    // make it the 27th.
    model.move(1);
    QCOMPARE(bar.title(), u"2026年12月13日〜19日"_s);
    model.move(2);
    QCOMPARE(bar.title(), u"2026年12月27日〜1月2日"_s);
    // Changes the week's first day from Sunday to Monday, so the title goes from the 27th to the
    // 28th without any move.
    model.setWeekStart(2);
    QCOMPARE(bar.title(), u"2026年12月28日〜1月3日"_s);
    bed.settle();
}

void ToolbarTest::tabsSwitchWhatTheBarShows()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    // Shortcuts reach a window only while it is active, so exposure alone would not do for the key
    // presses below.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Toolbar& bar = *w.bar;
    const QList<QWidget*> calendarOnly{bar.previousWeek(), bar.todayButton(), bar.nextWeek(), bar.titleLabel(),
                                       bar.searchField(), bar.newEventButton()};
    const QList<QWidget*> always{bar.calendarTab(), bar.githubTab(), bar.sidebarButton(), bar.reloadButton(),
                                 bar.miniButton()};

    QVERIFY(bar.calendarTab()->selected());
    QVERIFY(!bar.githubTab()->selected());
    for (QWidget* w : calendarOnly)
        QVERIFY(w->isVisible());

    // The click stores the tab, and the bar has switched by the time the click returns, so the
    // checks need no waiting.
    QTest::mouseClick(bar.githubTab(), Qt::LeftButton);
    QCOMPARE(MainTab::value(), u"github"_s);
    QVERIFY(bar.githubTab()->selected());
    QVERIFY(!bar.calendarTab()->selected());
    for (QWidget* w : calendarOnly)
        QVERIFY(!w->isVisible());
    for (QWidget* w : always)
        QVERIFY(w->isVisible());

    // Anything but "calendar" is the GitHub tab; the bar follows any writer.
    MainTab::setValue(u"calendar"_s);
    QVERIFY(bar.searchField()->isVisible());
    MainTab::setValue(u"something"_s);
    QVERIFY(!bar.searchField()->isVisible());
    QVERIFY(bar.githubTab()->selected());

    QCOMPARE(bar.calendarTab()->toolTip(), u"カレンダー（Ctrl+1）"_s);
    QCOMPARE(bar.githubTab()->toolTip(), u"GitHub（Ctrl+2）"_s);
    // The stored value is still "something", so Ctrl+1 has to change it, and Ctrl+2 then has to
    // change it back to the GitHub tab.
    QTest::keyClick(&w.window, Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(MainTab::value(), u"calendar"_s);
    QTest::keyClick(&w.window, Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(MainTab::value(), u"github"_s);

    // The sidebar toggle inverts the model's flag.
    const bool sidebar = model.showSidebar();
    QTest::mouseClick(bar.sidebarButton(), Qt::LeftButton);
    QCOMPARE(model.showSidebar(), !sidebar);
}

// Sends the same keys on both tabs. That they work on the calendar tab shows that on the GitHub
// tab they were ignored, not lost.
void ToolbarTest::calendarShortcutsActOnlyOnTheCalendarTab()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    MainTab::setValue(MainTab::github());
    const QDateTime anchor = model.anchor();
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&w.window, Qt::Key_Right, Qt::ControlModifier);
    // Gives a wrongly accepted key time to take effect before its absence is checked.
    QTest::qWait(300);
    QVERIFY(!model.draft());
    QCOMPARE(model.anchor(), anchor);
    QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!w.bar->searchField()->lineEdit()->hasFocus());

    MainTab::setValue(MainTab::calendar());
    QTest::keyClick(&w.window, Qt::Key_Right, Qt::ControlModifier);
    // One week on, not two: the Ctrl+→ pressed on the GitHub tab must not have been kept for
    // later.
    QTRY_COMPARE(model.anchor(), anchor.addDays(7));
    QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(model.draft().has_value());
    QTest::keyClick(&w.window, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(w.bar->searchField()->lineEdit()->hasFocus());
    bed.settle();
}

// The effect text selects the check in the test, so a row with a new effect needs a branch there
// as well.
void ToolbarTest::shortcutsActAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+→") << int(Qt::Key_Right) << u"a week on"_s;
    QTest::newRow("Ctrl+←") << int(Qt::Key_Left) << u"a week back"_s;
    QTest::newRow("Ctrl+T") << int(Qt::Key_T) << u"this week"_s;
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << u"a draft"_s;
    QTest::newRow("Ctrl+2") << int(Qt::Key_2) << u"the GitHub tab"_s;
}

void ToolbarTest::shortcutsActAtOnce()
{
    // A key acts while its press is handled, as a click does: the check
    // comes straight after the key, without running the event loop.
    QFETCH(int, key);
    QFETCH(QString, effect);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Moving back also keeps the "this week" row honest, since the current week would otherwise be
    // showing before the key. The anchor is read after the move, so the other rows count from last
    // week.
    model.move(-1); // so that "今日" is enabled
    const QDateTime anchor = model.anchor();

    QTest::keyClick(&w.window, Qt::Key(key), Qt::ControlModifier);
    if (effect == u"a week on"_s)
        QCOMPARE(model.anchor(), anchor.addDays(7));
    else if (effect == u"a week back"_s)
        QCOMPARE(model.anchor(), anchor.addDays(-7));
    else if (effect == u"this week"_s)
        QVERIFY(model.inWeek(bed.clock.now()));
    else if (effect == u"a draft"_s)
        QVERIFY(model.draft().has_value());
    else if (effect == u"the GitHub tab"_s)
        QCOMPARE(MainTab::value(), u"github"_s);
    bed.settle();
}

// The button follows the bed's clock, and a week away in either direction enables it. The bar is
// never shown, which enabled states do not require.
void ToolbarTest::todayIsDisabledInTheCurrentWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    Toolbar bar(model, github);
    QVERIFY(!bar.todayButton()->isEnabled());
    model.move(-1);
    QVERIFY(bar.todayButton()->isEnabled());
    bar.todayButton()->click();
    QVERIFY(model.inWeek(bed.clock.now()));
    QVERIFY(!bar.todayButton()->isEnabled());
    model.move(1);
    QVERIFY(bar.todayButton()->isEnabled());
    bed.settle();
}

void ToolbarTest::reloadRefetchesOnTheCalendarTabOnly()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    QCOMPARE(w.bar->reloadButton()->toolTip(), u"読み直す（Ctrl+R）"_s);

    // Calendar tab: the calendar list again and the week without its cache.
    const int lists = bed.calendarListRequests();
    // Counted beforehand because the model may have loaded already; only the growth after the
    // click matters.
    const qsizetype weekLoads = bed.eventRequests(at(thisSunday())).size();
    QTest::mouseClick(w.bar->reloadButton(), Qt::LeftButton);
    QVERIFY(test::waitUntil([&] { return bed.calendarListRequests() == lists + 1; }));
    QVERIFY(test::waitUntil([&] { return bed.eventRequests(at(thisSunday())).size() > weekLoads; }));
    // Lets the calendar's requests finish, so that a late one is not counted against the GitHub
    // tab below.
    bed.settle();

    // GitHub tab: nothing of the calendar.
    MainTab::setValue(MainTab::github());
    const qsizetype requests = bed.google.requests().size();
    QTest::mouseClick(w.bar->reloadButton(), Qt::LeftButton);
    // Time for an unwanted request to arrive; without it the unchanged count would say little.
    QTest::qWait(200);
    QCOMPARE(bed.google.requests().size(), requests);
}

void ToolbarTest::loadingIndicatorShowsWhileTheWeekLoads()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    QVERIFY(!w.bar->loadingIndicator()->isVisible());
    // The 300 ms delay keeps the week loading while the indicator is checked on both tabs.
    bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = std::chrono::milliseconds(300)});
    // The coroutine runs up to its first suspension before the call returns, so the indicator must
    // be up on the next line. The task is kept in order to be awaited further down.
    auto reload = model.reload(false, true);
    QVERIFY(w.bar->loadingIndicator()->isVisible());
    // Also on the GitHub tab.
    MainTab::setValue(MainTab::github());
    QVERIFY(w.bar->loadingIndicator()->isVisible());
    test::await(std::move(reload));
    QVERIFY(!w.bar->loadingIndicator()->isVisible());
    bed.settle();
}

void ToolbarTest::nothingOverlapsDownToTheSmallestWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("loading");
    // 1080 is the main window's smallest width, 1180 its default; the bar
    // holds together narrower still.
    QTest::newRow("smallest window") << 1080 << false;
    QTest::newRow("narrower") << 900 << false;
    QTest::newRow("narrower, loading") << 900 << true;
    QTest::newRow("default, loading") << 1180 << true;
}

void ToolbarTest::nothingOverlapsDownToTheSmallestWindow()
{
    QFETCH(int, width);
    QFETCH(bool, loading);
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    // Three weeks after 6 December is 27 December, whose title names two months.
    model.move(3); // a week across New Year: the longest title
    bed.settle();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    w.window.setFixedWidth(width);
    // Only the loading rows have a task. It is held here until the end of the test, where it is
    // awaited while the bed still exists.
    std::optional<QCoro::Task<>> reload;
    if (loading) {
        bed.google.script(ModelTestBed::eventsPath(ModelTestBed::Primary), {.delay = std::chrono::milliseconds(300)});
        reload = model.reload(false, true);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    Toolbar& bar = *w.bar;
    QCOMPARE(bar.width(), width);
    QCOMPARE(bar.loadingIndicator()->isVisible(), loading);
    // The bar's own minimum must fit into the width, or the layout could not keep every control at
    // its smallest size.
    QVERIFY(bar.minimumSizeHint().width() <= width);

    const QList<QWidget*> controls{bar.calendarTab(),     bar.githubTab(),       bar.previousWeek(),
                                   bar.todayButton(),     bar.nextWeek(),        bar.titleLabel(),
                                   bar.searchField(),     bar.loadingIndicator(), bar.sidebarButton(),
                                   bar.reloadButton(),    bar.newEventButton(),  bar.miniButton()};
    QList<QRect> shown;
    for (QWidget* c : controls) {
        // Skips the loading indicator in the rows that do not load, as a hidden widget's geometry
        // says nothing about the layout.
        if (!c->isVisible())
            continue;
        // Mapped into the bar's coordinates so that the rectangles compare even if a control sits
        // inside a nested container.
        const QRect r(c->mapTo(&bar, QPoint()), c->size());
        QVERIFY2(bar.rect().contains(r), c->metaObject()->className());
        // No control is squeezed below its own smallest size.
        QVERIFY2(c->width() >= c->minimumSizeHint().width(), c->metaObject()->className());
        // Comparing with the controls already passed covers each pair once. Rectangles that merely
        // touch do not intersect: one over x 0 to 99 and the next from 100 are fine.
        for (const QRect& other : std::as_const(shown))
            QVERIFY2(!r.intersects(other), c->metaObject()->className());
        shown << r;
    }
    // The tabs read whole; the title is whole or cut with an ellipsis.
    QCOMPARE(bar.calendarTab()->width(), bar.calendarTab()->sizeHint().width());
    QCOMPARE(bar.githubTab()->width(), bar.githubTab()->sizeHint().width());
    const QString title = bar.titleLabel()->shownText();
    // A cut title must be the start of the whole one: "2026年12月…" without its last character is
    // "2026年12月", which the full title begins with.
    QVERIFY(title == bar.title() || (title.endsWith(u"…"_s) && bar.title().startsWith(title.chopped(1))));
    // Rules out a lone "…", which would pass the check above because every string starts with the
    // empty one.
    QVERIFY(title.size() > 1);
    QVERIFY(bar.searchField()->width() >= 140);
    // From the window's smallest width on, the week's whole title shows.
    if (width >= 1080)
        QCOMPARE(title, bar.title());
    // At the default width the search field has its full 220 pixels. Below that it may shrink,
    // though never under 140, while from 1080 on the title stays whole.
    if (width >= 1180) {
        QCOMPARE(bar.searchField()->width(), 220);
    }
    if (reload)
        test::await(std::move(*reload));
    bed.settle();
}

TESSALY_TEST_MAIN(ToolbarTest)
#include "ToolbarTest.moc"
