// Where the keyboard focus goes, with keys as a keyboard-only user presses
// them: the search results keep the keys while they cover the window and
// come right after the search field; the settings opened again start as
// the first time, and neither Space nor Return acts on a control whose
// focus is not shown; Escape with the reminder list open closes only the
// list; the arrows of the GitHub tab take the focus into the list they
// walk, and only the list with the focus reports a focused row; after
// "GitHub に接続" and after leaving the event editor the focus goes where
// the work goes on.

#include "app/CalendarSearchField.h"
#include "app/MainTab.h"
#include "app/MainView.h"
#include "app/MainWindowScene.h"
#include "app/SearchResultsPanel.h"
#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "app/Toolbar.h"
#include "app/WholeAppScene.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/FocusWatch.h"
#include "design/OrbanaToolsDesign.h"
#include "family/ConsentGate.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikUpdateSettings.h"
#include "family/views/MorvikUpdateWindow.h"
#include "github_ui/DeadlinesSection.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "github_ui/WaitingForCode.h"
#include "issues/views/DueCandidateList.h"
#include "issues/views/DueEditor.h"
#include "panels/RightPanel.h"
#include "support/AccessibleTree.h"
#include "support/Await.h"
#include "support/KeyboardWalk.h"
#include "support/Pixels.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "update/MorvikUpdater.h"
#include "update/UpdateWorld.h"
#include "week/DueDayPicker.h"
#include "week/EventEditor.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Presses `key` where the keyboard focus is, as a user's key arrives.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus, "nothing has the keyboard focus");
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// The main window on the calendar tab with this week's events, or on the
// GitHub tab.
struct KeyedMain : MainWindowScene {
    bool open(const QString& tab, bool githubReady = true)
    {
        return MainWindowScene::open(
            tab,
            [](ModelTestBed& events) {
                events.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
                events.addTimed(ModelTestBed::Primary, u"朝会の準備"_s, at(wednesday.addDays(1), 8),
                                at(wednesday.addDays(1), 9));
                events.addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
            },
            githubReady);
    }

    Toolbar* toolbar() const { return view->findChild<Toolbar*>(); }
    QLineEdit* searchLine() const { return toolbar()->searchField()->lineEdit(); }

    // Ctrl+F, the text, and the results once the search has run.
    SearchResultsPanel* search(const QString& text)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F,
                        Qt::ControlModifier);
        if (QApplication::focusWidget() != searchLine())
            return nullptr;
        commitText(searchLine(), text);
        bed->clock.advance(CalendarModel::SearchPause);
        if (!waitUntil([&] { return !model().searching() && toolbar()->resultsPanel(); }))
            return nullptr;
        return toolbar()->resultsPanel();
    }
};

// The application with its settings window, the updater on the fake feed.
using KeyedApp = WholeAppScene;

// Whether `widget` lies under the shown results (and is not one of theirs).
bool underResults(const QWidget* widget, const Toolbar* bar)
{
    const SearchResultsPanel* panel = bar->resultsPanel();
    if (!widget || !panel || panel->isAncestorOf(widget))
        return false;
    const QWidget* window = panel->window();
    const QRect results = panel->contentRect().translated(panel->mapTo(window, QPoint()));
    return results.intersects(QRect(widget->mapTo(window, QPoint()), widget->size()));
}

} // namespace

class KeyboardFocusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchResultsFollowTheField();
    void searchResultsKeepTheArrows();
    void searchResultsGiveWayToWorkUnderThem();
    void settingsOpenedAgainStartAfresh();
    void spaceShowsAnUnseenFocusFirst();
    void escapeClosesTheOpenListOnly();
    void githubArrowsTakeTheFocusIntoTheList();
    void connectingHandsTheFocusOn();
    void leavingTheEditorGivesTheFocusBack();
    void aClickedRowLeavesNoRing();
    void updateNotesShowTheirFocus();
};

void KeyboardFocusTest::searchResultsFollowTheField()
{
    KeyedMain m;
    QVERIFY(m.open(MainTab::calendar()));
    SearchResultsPanel* panel = m.search(u"朝会"_s);
    QVERIFY(panel);
    QCOMPARE(panel->rows().size(), 2);

    // Tab goes from the field to the results' close button, then the rows.
    QTest::keyClick(m.searchLine(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel->closeButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[0]);
    QVERIFY(FocusRing::shown(panel->rows()[0]));

    // Tab after the last row goes on, but never to a control the results
    // cover; Backtab comes back into them.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[1]);
    QWidget* walked = nullptr;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked = QApplication::focusWidget();
        QVERIFY2(!underResults(walked, m.toolbar()), qPrintable(walked->metaObject()->className()));
        if (walked == m.searchLine())
            break;
    }
    QCOMPARE(walked, m.searchLine());
}

void KeyboardFocusTest::searchResultsKeepTheArrows()
{
    KeyedMain m;
    QVERIFY(m.open(MainTab::calendar()));
    SearchResultsPanel* panel = m.search(u"朝会"_s);
    QVERIFY(panel);
    QTest::keyClick(m.searchLine(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    SearchResultRow* first = panel->rows()[0];
    QCOMPARE(QApplication::focusWidget(), first);

    // Return chooses the event: its panel opens under the results, which
    // stay open with the keyboard on the chosen row, the only focused one.
    AccessibleEvents told;
    press(Qt::Key_Return);
    QVERIFY(m.model().selected() && m.model().selected()->event());
    QCOMPARE(m.model().selected()->event()->title, u"朝会"_s);
    QVERIFY(waitUntil([&] { return m.view->rightPanel() != nullptr; }));
    QTest::qWait(50);
    QCOMPARE(m.toolbar()->resultsPanel(), panel);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[0]);
    QVERIFY(FocusRing::shown(panel->rows()[0]));
    // The event selected in the week is not focused meanwhile.
    QAccessibleInterface* block = findAccessible(accessibleOf(m.view->findChild<WeekGrid*>()->hourArea()),
                                                 [](QAccessibleInterface* i) { return accessibleName(i).startsWith(u"朝会、"_s); });
    QVERIFY(block && block->state().selected);
    QVERIFY(!block->state().focused);

    // ↓ and → walk the results and stop at the last: a letter then goes
    // nowhere under them.
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[1]);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[1]);
    QVERIFY(FocusRing::shown(panel->rows()[1]));
    QVERIFY(!FocusRing::shown(panel->rows()[0]));
    QVERIFY(!accessibleOf(panel->rows()[0])->state().focused);
    QVERIFY(accessibleOf(panel->rows()[1])->state().focused);
    press(Qt::Key_X);
    for (QLineEdit* field : m.view->findChildren<QLineEdit*>())
        QVERIFY2(!field->text().contains(u'x'), qPrintable(field->accessibleName()));
    QCOMPARE(m.model().selected()->event()->title, u"朝会"_s);

    // ↑ and ← go back, from the first row to the field.
    press(Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[0]);
    press(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), m.searchLine());
    QCOMPARE(m.searchLine()->text(), u"朝会"_s);

    // Escape on a row closes the results (not the event's panel under
    // them), the keyboard back in the field.
    QTest::keyClick(m.searchLine(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel->rows()[0]);
    press(Qt::Key_Escape);
    QVERIFY(!m.toolbar()->resultsPanel());
    QCOMPARE(m.searchLine()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), m.searchLine());
    QVERIFY(m.model().selected().has_value());
}

void KeyboardFocusTest::searchResultsGiveWayToWorkUnderThem()
{
    KeyedMain m;
    QVERIFY(m.open(MainTab::calendar()));
    SearchResultsPanel* panel = m.search(u"朝会"_s);
    QVERIFY(panel);

    // A new event (Ctrl+N) focuses its title, under the results: they give
    // way, and the typing goes where it is seen.
    QTest::keyClick(m.searchLine(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == u"題名"_s; }));
    QVERIFY(!m.toolbar()->resultsPanel());
    QVERIFY(QApplication::focusWidget()->isVisible());
    QCOMPARE(m.toolbar()->searchText(), u"朝会"_s);

    // Back in the field, they are back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), m.searchLine());
    QVERIFY(m.toolbar()->resultsPanel());
}

void KeyboardFocusTest::settingsOpenedAgainStartAfresh()
{
    KeyedApp w;
    SettingsView* settings = w.settings();
    QVERIFY(settings);
    QPushButton* check = settings->updateSection()->checkButton();
    QVERIFY(tabTo(check));
    QVERIFY(FocusRing::shown(check));
    auto* scroll = settings->findChild<QScrollArea*>();
    QVERIFY(scroll->verticalScrollBar()->value() > 0);

    // Ctrl+W, then the settings again: nothing focused, at the top.
    QTest::keyClick(check, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!settings->isVisible());
    QCOMPARE(w.settings(), settings);
    QVERIFY(QApplication::focusWidget() != check);
    QVERIFY(!FocusRing::shown(QApplication::focusWidget()));
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);

    // Space and Return press nothing; Tab starts at the first control.
    QSignalSpy checked(&w.update.updater(), &MorvikUpdater::stateChanged);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(50);
    QCOMPARE(checked.count(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), FocusWatch::readingOrder(settings).value(0));
    QVERIFY(FocusRing::shown(QApplication::focusWidget()));
}

void KeyboardFocusTest::spaceShowsAnUnseenFocusFirst()
{
    KeyedApp w;
    SettingsView* settings = w.settings();
    QVERIFY(settings);
    QPushButton* revoke = settings->revokeButton();
    QVERIFY(tabTo(revoke));
    // A click elsewhere: the focus stays, unseen.
    QTest::mouseClick(settings->templateEditor()->viewport(), Qt::LeftButton);
    revoke->setFocus(Qt::OtherFocusReason);
    QVERIFY(!FocusRing::shown(revoke));

    // Space shows where the focus is and asks nothing; the next one presses.
    bool asked = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            box->reject();
        }
    });
    answer.start(20);
    QTest::keyClick(revoke, Qt::Key_Space);
    QTest::qWait(100);
    QVERIFY(!asked);
    QVERIFY(FocusRing::shown(revoke));
    QTest::keyClick(revoke, Qt::Key_Space);
    QVERIFY(waitUntil([&] { return asked; }));
}

void KeyboardFocusTest::escapeClosesTheOpenListOnly()
{
    KeyedApp w;
    SettingsView* settings = w.settings();
    QVERIFY(settings);
    QComboBox* minutes = settings->minutesPicker();
    QVERIFY(tabTo(minutes));
    const int before = minutes->currentIndex();

    // Space opens the list; Escape closes it, and only it.
    QTest::keyClick(minutes, Qt::Key_Space);
    QAbstractItemView* list = minutes->view();
    QVERIFY(waitUntil([&] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !list->isVisible(); }));
    QTest::qWait(50);
    QVERIFY(settings->isVisible());
    QCOMPARE(minutes->currentIndex(), before);

    // The next Escape closes the window.
    settings->activateWindow();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == settings; }));
    QCOMPARE(QApplication::focusWidget(), minutes);
    QTest::keyClick(minutes, Qt::Key_Escape);
    QVERIFY(!settings->isVisible());
}

void KeyboardFocusTest::githubArrowsTakeTheFocusIntoTheList()
{
    KeyedMain m;
    QVERIFY(m.open(MainTab::calendar()));
    Toolbar* bar = m.toolbar();
    // The keyboard on the toolbar, then the GitHub tab by its key.
    QVERIFY(tabTo(bar->sidebarButton()));
    QTest::keyClick(bar->sidebarButton(), Qt::Key_2, Qt::ControlModifier);
    QVERIFY(waitUntil([&] { return qobject_cast<IssueListView*>(m.view->centre()) != nullptr; }));
    auto* sidebar = qobject_cast<GitHubSidebar*>(m.view->sidebar());
    auto* list = qobject_cast<IssueListView*>(m.view->centre());
    QVERIFY(sidebar && list);

    // ↓ moves the scope and takes the focus into the sidebar, in its ring.
    AccessibleEvents told;
    press(Qt::Key_Down);
    auto* nav = m.view->findChild<GitHubNavigator*>();
    QCOMPARE(nav->scope(), GitHubScope::all());
    QCOMPARE(QApplication::focusWidget(), sidebar->content());
    QVERIFY(FocusRing::shown(sidebar->content()));
    QCOMPARE(accessibleName(accessibleOf(sidebar->content())->focusChild()), u"すべて、8"_s);
    // Space then hides nothing.
    press(Qt::Key_Space);
    QVERIFY(m.model().showSidebar());

    // → goes into the list: its row is the focused one, in the ring.
    press(Qt::Key_Right);
    QCOMPARE(nav->column(), GitHubNavigator::Column::List);
    QCOMPARE(QApplication::focusWidget(), list->rows());
    QVERIFY(FocusRing::shown(list->rows()));
    QAccessibleInterface* rows = accessibleOf(list->rows());
    QAccessibleInterface* row = rows->focusChild();
    QVERIFY(row && row != rows);
    QVERIFY(row->state().focused);
    QVERIFY(!accessibleOf(sidebar->content())->focusChild()
            || accessibleOf(sidebar->content())->focusChild() == accessibleOf(sidebar->content()));

    // The focus on the toolbar: no row reports it any more.
    bar->reloadButton()->setFocus(Qt::TabFocusReason);
    QCOMPARE(nav->column(), GitHubNavigator::Column::List);
    QVERIFY(!row->state().focused);
}

void KeyboardFocusTest::connectingHandsTheFocusOn()
{
    KeyedMain m;
    QVERIFY(m.open(MainTab::calendar(), false));
    auto* deadlines = m.view->findChild<DeadlinesSection*>();
    QVERIFY(deadlines);
    QPushButton* connect = nullptr;
    for (QPushButton* b : deadlines->findChildren<QPushButton*>())
        if (b->text() == u"GitHub に接続"_s && b->isVisible())
            connect = b;
    QVERIFY(connect);
    QVERIFY(tabTo(connect));
    press(Qt::Key_Space);

    // The focus goes to the sign-in that takes the button's place, and to
    // its first button once the code is there.
    auto* waiting = deadlines->findChild<WaitingForCode*>();
    QVERIFY(waitUntil([&] { return (waiting = deadlines->findChild<WaitingForCode*>()) != nullptr; }));
    QVERIFY(waiting->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == waiting);
    QVERIFY(waitUntil([&] { return waiting->openButton() != nullptr; }));
    QCOMPARE(QApplication::focusWidget(), waiting->openButton());
    QVERIFY(FocusRing::shown(waiting->openButton()));
}

void KeyboardFocusTest::leavingTheEditorGivesTheFocusBack()
{
    KeyedMain m;
    QVERIFY(m.open(MainTab::calendar()));
    // The new event button by the keyboard; the editor takes the focus.
    QPushButton* newEvent = m.toolbar()->newEventButton();
    QVERIFY(tabTo(newEvent));
    press(Qt::Key_Space);
    auto* panel = qobject_cast<RightPanel*>(m.view->rightPanel());
    QVERIFY(panel);
    QVERIFY(waitUntil([&] { return panel->editor() && panel->editor()->isAncestorOf(QApplication::focusWidget()); }));

    // Escape: the editor goes and the focus is back on the button, which
    // is the only control it meets on its way.
    QList<QWidget*> met;
    const auto follow = connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) { met << now; });
    press(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !panel->editor(); }));
    disconnect(follow);
    QCOMPARE(QApplication::focusWidget(), newEvent);
    QVERIFY(FocusRing::shown(newEvent));
    QCOMPARE(met, QList<QWidget*>{newEvent});
}

void KeyboardFocusTest::aClickedRowLeavesNoRing()
{
    GitHubModelHarness h;
    QVERIFY(h.start());
    h.fake->addRepo(u"acme/widgets"_s);
    h.fake->addIssue(u"acme/widgets"_s, u"Fix the login page"_s);
    std::unique_ptr<GitHubModel> github = h.syncedModel();
    {
        DueEditor editor(*github, DueEditing{}, &dueDayPicker);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The keyboard first: the search field by Tab, a word typed.
        QVERIFY(tabTo(editor.searchField()));
        QTest::keyClicks(editor.searchField(), u"login"_s);

        // A click on the row: the date pane, and whatever takes the focus
        // there shows no ring.
        DueCandidateList* list = editor.candidateList();
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
        QVERIFY(!editor.searching());
        QVERIFY(QApplication::focusWidget());
        QVERIFY2(!FocusRing::shown(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->accessibleName()));
    }
    github.reset();
    h.stop();
}

void KeyboardFocusTest::updateNotesShowTheirFocus()
{
    UpdateWorld w;
    QVERIFY(w.listening);
    AppInfo::setForTesting({{u"CFBundleIdentifier"_s, UpdateWorld::identifier},
                            {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"1.0.0"_s},
                            {u"CFBundleVersion"_s, 10}});
    w.publish(w.sign(w.release(11, w.archive(11).bytes())));
    QVERIFY(w.checkAndWait());
    MorvikUpdateWindow window(w.updater());
    window.show();
    QWidget* shown = window.window();
    QVERIFY(shown && QTest::qWaitForWindowActive(shown));

    // The notes are the first stop: their box shows the ring.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_Tab);
    auto* notes = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    QVERIFY(notes);
    QVERIFY(FocusRing::shown(notes));
    QWidget* box = notes->parentWidget();
    const QImage painted = box->grab().toImage();
    const QColor edge = painted.pixelColor(painted.width() / 2, 1);
    QVERIFY2(near(edge, OrbanaToolsDesign::accent(), 10), qPrintable(edge.name()));

    // Tab on: the ring goes with the focus.
    QTest::keyClick(notes, Qt::Key_Tab);
    QVERIFY(!near(box->grab().toImage().pixelColor(painted.width() / 2, 1), OrbanaToolsDesign::accent(), 10));
}

TESSALY_TEST_MAIN(KeyboardFocusTest)
#include "KeyboardFocusTest.moc"
