// The shell as a screen reader reads it: the tabs as page tabs, the
// settings' controls named by their labels, the week-start picker as a
// radio group, the search field and its results, the secondary windows as
// windows and dialogs; the whole main window's tree consistent on both
// tabs; and no drawn item's interface made while no assistive technology
// listens.

#include "app/CalendarSearchField.h"
#include "app/MainTab.h"
#include "app/MainView.h"
#include "app/SearchResultsPanel.h"
#include "app/SettingsView.h"
#include "app/TabButton.h"
#include "app/TessalyApp.h"
#include "app/Toolbar.h"
#include "app/ToolbarWindow.h"
#include "design/AccessibleItems.h"
#include "design/OrbanaAppearance.h"
#include "design/SegmentedPicker.h"
#include "design/SwitchToggle.h"
#include "design/WidgetAccessible.h"
#include "family/ConsentGate.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "github/GitHubModelHarness.h"
#include "github_ui/GitHubNavigator.h"
#include "model/ModelTestBed.h"
#include "platform/UserDefaults.h"
#include "support/AccessibleTree.h"
#include "support/TestHome.h"
#include "week/WeekGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QScrollArea>
#include "week/TimeField.h"
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The main view with a calendar week and the fake GitHub's demo account.
struct SpokenShell {
    GitHubModelHarness h;
    std::unique_ptr<GitHubModel> github;
    std::optional<ModelTestBed> bed;
    QWidget window;
    MainView* view = nullptr;

    ~SpokenShell()
    {
        delete view;
        h.stop();
    }
    bool open()
    {
        UserDefaults::standard().setValue(u"mainTab"_s, MainTab::calendar());
        if (!h.start())
            return false;
        h.fake->seedDemo(QDate(2026, 12, 9));
        h.signIn();
        github = h.model();
        if (!GitHubModelHarness::settle(*github))
            return false;
        bed.emplace();
        bed->addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 10));
        bed->addTimed(ModelTestBed::Team, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
        bed->addAllDay(ModelTestBed::Primary, u"合宿"_s, wednesday.addDays(1), wednesday.addDays(2));
        bed->makeModel();
        h.signIn(); // the calendar's bed made a keyring of its own
        view = new MainView(*bed->model, *github, &window);
        window.resize(1180, 760);
        view->resize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    CalendarModel& model() { return *bed->model; }
};

// Walks the tree under `iface` as a screen reader does; counts the
// interfaces and notes each that does not hold together (a child whose
// parent or index is not the one it was reached by, or that is invalid).
int walk(QAccessibleInterface* iface, QStringList& faults, int depth = 0)
{
    int count = 1;
    if (depth > 60) {
        faults << u"too deep: "_s + accessibleName(iface);
        return count;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || !child->isValid()) {
            faults << u"invalid child %1 of %2"_s.arg(i).arg(accessibleName(iface));
            continue;
        }
        if (child->parent() != iface)
            faults << u"parent of "_s + accessibleName(child);
        if (iface->indexOfChild(child) != i)
            faults << u"index of "_s + accessibleName(child);
        count += walk(child, faults, depth + 1);
    }
    return count;
}

QString roleAndName(QAccessibleInterface* iface)
{
    return QString::number(iface->role()) + u' ' + accessibleName(iface);
}

} // namespace

class ShellAccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    // First, before anything asked for an interface.
    void noItemIsMadeWithoutAnAssistiveTechnology();
    void tabsArePageTabs();
    void settingsControls_data();
    void settingsControls();
    void weekStartIsARadioGroup();
    void searchFieldAndResults();
    void secondaryWindows();
    void theMainWindowsTreeHoldsTogether();
};

void ShellAccessibilityTest::tabsArePageTabs()
{
    UserDefaults::standard().setValue(u"mainTab"_s, MainTab::calendar());
    AccessibleEvents screenReader;
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QAccessibleInterface* calendar = accessibleOf(w.bar->calendarTab());
    QAccessibleInterface* gitHub = accessibleOf(w.bar->githubTab());
    QCOMPARE(calendar->parent()->role(), QAccessible::PageTabList);
    QCOMPARE(accessibleName(calendar->parent()), u"タブ"_s);
    QCOMPARE(roleAndName(calendar), QString::number(QAccessible::PageTab) + u" カレンダー"_s);
    QCOMPARE(roleAndName(gitHub), QString::number(QAccessible::PageTab) + u" GitHub"_s);
    QCOMPARE(calendar->text(QAccessible::Description), u"カレンダー（Ctrl+1）"_s);
    QCOMPARE(accessibleStates(calendar), u"selectable selected"_s);
    QCOMPARE(accessibleStates(gitHub), u"selectable"_s);
    // Pressing a tab does what a click does.
    screenReader.clear();
    QVERIFY(doAccessibleAction(gitHub, pressAction()));
    QCOMPARE(MainTab::value(), MainTab::github());
    QCOMPARE(accessibleStates(gitHub), u"selectable selected"_s);
    QCOMPARE(accessibleStates(calendar), u"selectable"_s);
    QCOMPARE(screenReader.named(QAccessible::SelectionAdd), QStringList{u"GitHub"_s});
    QCOMPARE(screenReader.named(QAccessible::SelectionRemove), QStringList{u"カレンダー"_s});
    UserDefaults::standard().setValue(u"mainTab"_s, MainTab::calendar());
}

void ShellAccessibilityTest::settingsControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("role");

    QTest::newRow("event switch") << u"notifyEvents"_s << u"予定の前に知らせる"_s
                                  << u"会議の URL がある予定は、通知の「参加」から会議に入れます"_s
                                  << int(QAccessible::CheckBox);
    QTest::newRow("due switch") << u"notifyDues"_s << u"締め切りを毎朝知らせる"_s
                                << u"期日を過ぎた・今日が期日のイシューとマイルストーン（GitHub につないでいるとき）"_s
                                << int(QAccessible::CheckBox);
    QTest::newRow("day-before switch") << u"dayBefore"_s << u"前日にも知らせる"_s
                                       << u"明日が期日のものも、同じ時刻の通知に入れます"_s << int(QAccessible::CheckBox);
    QTest::newRow("time field") << u"dueTime"_s << u"知らせる時刻"_s << u"毎朝この時刻に、まとめて1つ知らせます"_s
                                << int(QAccessible::SpinBox);
    QTest::newRow("template") << u"template"_s << u"参加者に送るメッセージ"_s
                              << u"会議の URL がある予定の詳細に出す文のひな形"_s << int(QAccessible::EditableText);
}

void ShellAccessibilityTest::settingsControls()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(int, role);
    AccessibleEvents screenReader;
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget* widget = control == u"notifyEvents"_s ? static_cast<QWidget*>(view.notifyEventsSwitch())
                      : control == u"notifyDues"_s ? static_cast<QWidget*>(view.notifyDuesSwitch())
                      : control == u"dayBefore"_s  ? static_cast<QWidget*>(view.dayBeforeSwitch())
                      : control == u"dueTime"_s    ? static_cast<QWidget*>(view.dueTimePicker())
                                                   : static_cast<QWidget*>(view.templateEditor());
    QAccessibleInterface* iface = accessibleOf(widget);
    QCOMPARE(accessibleName(iface), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    QCOMPARE(int(iface->role()), role);
    // The page only scrolls: no Tab stop of its own.
    for (QScrollArea* area : view.findChildren<QScrollArea*>())
        QCOMPARE(area->focusPolicy(), Qt::ClickFocus);
}

void ShellAccessibilityTest::weekStartIsARadioGroup()
{
    AccessibleEvents screenReader;
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QAccessibleInterface* group = accessibleOf(view.weekStartPicker());
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(accessibleName(group), u"週の始まり"_s);
    QCOMPARE(group->text(QAccessible::Description), u"週の表と小さな月の、左端の曜日"_s);
    const QList<QAccessibleInterface*> radios = accessibleChildren(group, QAccessible::RadioButton);
    QCOMPARE(radios.size(), 2);
    QCOMPARE(accessibleName(radios[0]), u"日曜"_s);
    QCOMPARE(accessibleName(radios[1]), u"月曜"_s);
    QVERIFY(radios[0]->state().checkable && radios[0]->state().checked);
    QVERIFY(radios[1]->state().checkable && !radios[1]->state().checked);
    // Tab reaches the chosen one only.
    QVERIFY(radios[0]->state().focusable);
    QVERIFY(!radios[1]->state().focusable);
    // Pressing one chooses it, as a click does.
    QVERIFY(doAccessibleAction(radios[1], pressAction()));
    QCOMPARE(model.weekStart(), 2);
    QVERIFY(radios[1]->state().checked);
    QVERIFY(!radios[0]->state().checked);
    // ← chooses the other again, as in any radio group.
    view.weekStartPicker()->segment(1)->setFocus();
    QTest::keyClick(view.weekStartPicker()->segment(1), Qt::Key_Left);
    QCOMPARE(model.weekStart(), 1);
    bed.settle();
}

void ShellAccessibilityTest::searchFieldAndResults()
{
    AccessibleEvents screenReader;
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 10), at(wednesday, 10, 30));
    bed.addTimed(ModelTestBed::Team, u"朝会"_s, at(wednesday.addDays(1), 10), at(wednesday.addDays(1), 10, 30));
    CalendarModel& model = bed.makeModel();
    GitHubModel github(bed.clock);
    ToolbarWindow w(model, github);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QLineEdit* line = w.bar->searchField()->lineEdit();
    QAccessibleInterface* field = accessibleOf(line);
    QCOMPARE(accessibleName(field), u"予定を探す"_s);
    QCOMPARE(field->text(QAccessible::Description), u"予定を探す（Ctrl+F）"_s);
    line->insert(u"朝会"_s);
    QVERIFY(model.searching());
    bed.clock.advance(std::chrono::milliseconds(350));
    QVERIFY(waitUntil([&] { return !model.searching(); }));
    QVERIFY(w.bar->resultsPanel());
    QStringList names;
    for (SearchResultRow* row : w.bar->resultsPanel()->rows())
        names << accessibleName(accessibleOf(row));
    // Results of the same title tell apart by the line the row draws under it.
    QCOMPARE(names, (QStringList{u"朝会、12月9日(水) 10:00・自分"_s, u"朝会、12月10日(木) 10:00・チーム"_s}));
    bed.settle();
}

void ShellAccessibilityTest::secondaryWindows()
{
    AccessibleEvents screenReader;
    // The tool family's small windows (the update window among them).
    MorvikFeedbackWindow host(u"アップデート"_s, [] { return new QWidget; });
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window()));
    QCOMPARE(roleAndName(accessibleOf(host.window())), QString::number(QAccessible::Dialog) + u" アップデート"_s);

    // The settings window, as the application opens it.
    TessalyApp::configure(*qApp);
    ConsentGate gate(UserDefaults::standard(), QProcessEnvironment());
    TessalyApp app;
    app.start(&gate);
    QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
    app.showSettings();
    SettingsView* settings = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsView*>(w))
            settings = s;
    QVERIFY(settings);
    QCOMPARE(roleAndName(accessibleOf(settings)), QString::number(QAccessible::Window) + u" 設定"_s);
}

void ShellAccessibilityTest::theMainWindowsTreeHoldsTogether()
{
    AccessibleEvents screenReader;
    SpokenShell shell;
    QVERIFY(shell.open());
    QAccessibleInterface* root = accessibleOf(&shell.window);
    QStringList faults;
    QVERIFY(walk(root, faults) > 100);
    QCOMPARE(faults, QStringList{});
    // The week's events, chips and titles are in it.
    QVERIFY(findAccessible(root, u"朝会、12月9日(水) 9:00–10:00"_s));
    QVERIFY(findAccessible(root, u"合宿、12月10日(木) 終日"_s));
    QVERIFY(findAccessible(root, u"2026年12月9日 水曜日、今日"_s));
    QVERIFY(findAccessible(root, u"2026年12月"_s));
    // Only the scroll areas' contents are Tab stops, not the areas.
    for (QScrollArea* area : shell.window.findChildren<QScrollArea*>()) {
        if (area->isVisible())
            QVERIFY2(!(area->focusPolicy() & Qt::TabFocus), qPrintable(area->parentWidget()->metaObject()->className()));
    }

    MainTab::setValue(MainTab::github());
    QTRY_VERIFY(findAccessible(root, u"期日あり、6"_s));
    faults.clear();
    QVERIFY(walk(root, faults) > 50);
    QCOMPARE(faults, QStringList{});
    QVERIFY(findAccessible(root, u"Fix the login page、widgets#1 bug p1 マイルストーン Sprint 7、期日 12/9"_s));
    MainTab::setValue(MainTab::calendar());
    shell.bed->settle();
}

void ShellAccessibilityTest::noItemIsMadeWithoutAnAssistiveTechnology()
{
    SpokenShell shell;
    QVERIFY(shell.open());
    // What a user does without a screen reader: select, step weeks, move
    // an event by keys, both tabs, the arrow keys in the GitHub tab.
    const QList<CalendarEvent> events = shell.model().weekEvents();
    QVERIFY(!events.isEmpty());
    shell.model().setSelected(Selected(events.first()));
    shell.model().move(1);
    shell.model().move(-1);
    shell.bed->settle();
    MainTab::setValue(MainTab::github());
    QTest::qWait(50);
    MainTab::setValue(MainTab::calendar());
    QTest::qWait(50);
    shell.bed->settle();
    // Qt makes an interface for every widget it shows, listener or not;
    // ours stand in for its generic ones, one a widget, and hold no item.
    QVERIFY(WidgetAccessible::interfaces() > 0);
    QCOMPARE(AccessibleItems::itemInterfaces(), 0);

}

TESSALY_TEST_MAIN(ShellAccessibilityTest)
#include "ShellAccessibilityTest.moc"
