// The GitHub tab as a screen reader reads it: every line of the sidebar and
// every header, row and due chip of the issue list is an accessible child
// named by what it shows, with its role, states and actions; pressing one
// does what a click does; the arrow keys' moves are spoken.

#include "github/GitHubModelHarness.h"

#include "design/OrbanaAppearance.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"
#include "support/AccessibleTree.h"
#include "support/TestHome.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The demo account around Wednesday 2026-12-09 (the harness's today), its
// sidebar and its list side by side as the tab shows them.
struct SpokenTab {
    // Only referred to, so the harness has to outlive the tab. The tests keep the tab as a local,
    // which is gone before cleanup() stops the harness.
    GitHubModelHarness& h;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<CalendarModel> model;
    // Shared by the sidebar and the list, which is how a choice made in one reaches the other. It
    // stands before both, so it is built first and destroyed after them.
    GitHubNavigator nav;
    std::unique_ptr<GitHubSidebar> sidebar;
    std::unique_ptr<IssueListView> list;

    explicit SpokenTab(GitHubModelHarness& harness)
        : h(harness)
    {
        // The date must be the clock's today: the expected names count 12/8 as overdue and 12/9 as
        // today.
        h.fake->seedDemo(QDate(2026, 12, 9));
        // Set before signing in. It makes acme the user's own account, which is why the sidebar
        // names that owner 自分（acme） and morvik plainly.
        h.fake->login = u"acme"_s;
        h.signIn();
        github = h.model();
        // The counts and names are compared right after the tab is shown, so the model has to have
        // its data before the widgets are built.
        GitHubModelHarness::settle(*github);
        model = std::make_unique<CalendarModel>(*h.clock);
    }
    ~SpokenTab()
    {
        // The widgets go first because they were built on the model and the navigator. github then
        // goes before `model` and `nav`; left to the members' reverse order it would go after
        // them.
        list.reset();
        sidebar.reset();
        github.reset();
    }
    // Kept out of the constructor so that a test can set up the navigator first, as listEntries()
    // does with the scope. The two widgets are windows of their own, so both must be exposed.
    bool show()
    {
        sidebar = std::make_unique<GitHubSidebar>(*github, nav);
        sidebar->resize(GitHubSidebar::columnWidth, 700);
        sidebar->show();
        list = std::make_unique<IssueListView>(*model, *github, nav);
        list->resize(760, 600);
        list->show();
        return QTest::qWaitForWindowExposed(sidebar.get()) && QTest::qWaitForWindowExposed(list.get());
    }
    // The keyboard in `widget`, its window the active one, as the main
    // window puts it in the list the arrows walk.
    bool keys(QWidget* widget)
    {
        // A widget has keyboard focus only while its window is active, and activation is the
        // window system's to grant, so it is waited for before setFocus(). Returns false if either
        // step doesn't take.
        widget->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(widget->window()))
            return false;
        widget->setFocus(Qt::OtherFocusReason);
        return widget->hasFocus();
    }
    QAccessibleInterface* sidebarTree() const { return accessibleOf(sidebar->content()); }
    QAccessibleInterface* rowsTree() const { return accessibleOf(list->rows()); }
    QString selected() const
    {
        // Gives the title of the selected issue and an empty string when nothing is selected. An
        // id that matches none of the issues is returned as it is, so a failed comparison shows
        // what was selected.
        const std::optional<QString> id = GitHubNavigator::selectionID(*model);
        if (!id)
            return {};
        for (const GitHubIssue& i : github->issues())
            if (i.id == *id)
                return i.title;
        return *id;
    }
};

} // namespace

class GitHubAccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init()
    {
        // The collapsed sections are kept in the settings. Without this, collapsingAHeaderIsTold()
        // would leave the milestones closed for the next test, and its rows and counts would be
        // off.
        UserDefaults::standard().remove(GitHubNavigator::collapsedKey());
        QVERIFY(h.start());
    }
    void cleanup() { h.stop(); }

    void sidebarLines_data();
    void sidebarLines();
    void collapsingAHeaderIsTold();
    void listEntries_data();
    void listEntries();
    void arrowKeysAreSpoken();
    void searchFieldAndScrollAreas();

private:
    GitHubModelHarness h;
};

void GitHubAccessibilityTest::sidebarLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("pressable");

    // A heading only names what follows: it has no states and nothing to press.
    QTest::newRow("label") << u"イシュー"_s << int(QAccessible::Heading) << QString() << QString() << false;
    // The starting scope, with the keyboard in the sidebar.
    QTest::newRow("current row") << u"期日あり、6"_s << int(QAccessible::ListItem)
                                 << u"focusable focused selectable selected"_s << QString() << true;
    // A row's name joins its title and its count with 、, so "すべて、8" is the scope of all issues
    // with eight in it.
    QTest::newRow("row") << u"すべて、8"_s << int(QAccessible::ListItem) << u"focusable selectable"_s << QString()
                         << true;
    // A milestone has its due date where other rows have a count. The undated one below has
    // neither, so its name is the bare title without a trailing 、.
    QTest::newRow("milestone row") << u"v1.2、12/16"_s << int(QAccessible::ListItem) << u"focusable selectable"_s
                                   << u"morvik/tessaly のマイルストーン"_s << true;
    QTest::newRow("undated milestone") << u"v2.0"_s << int(QAccessible::ListItem) << u"focusable selectable"_s
                                       << u"morvik/tessaly のマイルストーン"_s << true;
    // The row shows only the short name; the description adds the owner, which tells apart
    // repositories of the same name.
    QTest::newRow("repository row") << u"widgets、2"_s << int(QAccessible::ListItem) << u"focusable selectable"_s
                                    << u"acme/widgets"_s << true;
    // The description says what a press would do, so it is 閉じる while the section is open and
    // becomes 開く once it is closed.
    QTest::newRow("section header") << u"マイルストーン（4）"_s << int(QAccessible::Button)
                                    << u"focusable expandable expanded"_s << u"閉じる"_s << true;
    QTest::newRow("own owner header") << u"自分（acme）、1"_s << int(QAccessible::Button)
                                      << u"focusable expandable expanded"_s << u"自分のリポジトリ"_s << true;
    QTest::newRow("owner header") << u"morvik、2"_s << int(QAccessible::Button) << u"focusable expandable expanded"_s
                                  << u"morvik のリポジトリ"_s << true;
}

void GitHubAccessibilityTest::sidebarLines()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, states);
    QFETCH(QString, description);
    QFETCH(bool, pressable);

    // Declared before the tab, so it is already there while the tab is built and still there while
    // it is torn down.
    AccessibleEvents screenReader;
    SpokenTab tab(h);
    QVERIFY(tab.show());
    // Without the keyboard in the sidebar the current row would lack the "focused" state that the
    // table expects.
    QVERIFY(tab.keys(tab.sidebar->content()));
    QAccessibleInterface* tree = tab.sidebarTree();
    QCOMPARE(tree->role(), QAccessible::List);
    // Every drawn line, in order: 1 label, 3 headers, 2 owner headers, 10 rows.
    QCOMPARE(tree->childCount(), 16);
    QAccessibleInterface* line = findAccessible(tree, name);
    QVERIFY2(line, qPrintable(name));
    QCOMPARE(int(line->role()), role);
    QCOMPARE(accessibleStates(line), states);
    QCOMPARE(line->text(QAccessible::Description), description);
    // The list must match exactly, so a line that offers an action it shouldn't have fails as
    // well.
    QCOMPARE(accessibleActions(line), pressable ? QStringList{pressAction()} : QStringList{});

    if (role == QAccessible::ListItem) {
        // Pressing a row chooses its scope and gives the sidebar the keys.
        tab.nav.setColumn(GitHubNavigator::Column::List);
        QVERIFY(doAccessibleAction(line, pressAction()));
        // The column was set to List just before, so only the press can have brought it back to
        // Sidebar.
        QCOMPARE(tab.nav.column(), GitHubNavigator::Column::Sidebar);
        // The press changes the selection, and the interface obtained before it must still stand
        // for the same line afterwards.
        QVERIFY(line->isValid());
        QCOMPARE(accessibleStates(line), u"focusable focused selectable selected"_s);
    }
}

void GitHubAccessibilityTest::collapsingAHeaderIsTold()
{
    AccessibleEvents screenReader;
    SpokenTab tab(h);
    QVERIFY(tab.show());
    // Kept across the collapse on purpose: the same object is checked again below, since a reader
    // holds on to the line it is at.
    QAccessibleInterface* header = findAccessible(tab.sidebarTree(), u"マイルストーン（4）"_s);
    QVERIFY(findAccessible(tab.sidebarTree(), u"v1.2、12/16"_s));
    QVERIFY(doAccessibleAction(header, pressAction()));
    // The collapsed state lives in the navigator, not in the widget, so the press has to arrive
    // there.
    QVERIFY(tab.nav.isCollapsed(GitHubNavigator::milestonesKey()));
    // The same header, now collapsed; its rows are gone from the tree.
    QVERIFY(header->isValid());
    QCOMPARE(accessibleStates(header), u"focusable expandable collapsed"_s);
    QCOMPARE(header->text(QAccessible::Description), u"開く"_s);
    QVERIFY(!findAccessible(tab.sidebarTree(), u"v1.2、12/16"_s));
    // The 16 lines less the four milestone rows that the header counts; the header itself stays.
    QCOMPARE(tab.sidebarTree()->childCount(), 12);
    // The lines vanish without the focus moving, so the reader learns of it only if the tree
    // announces that its children changed.
    QVERIFY(!screenReader.named(QAccessible::ObjectReorder).isEmpty());
}

void GitHubAccessibilityTest::listEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("press"); // "select", "editDue" or "" for nothing

    // The order counts, as the lists are compared whole: pressing comes first, opening on GitHub
    // second.
    const QStringList row{pressAction(), u"GitHub で開く"_s};
    QTest::newRow("overdue header") << u"期日を過ぎた（1）"_s << int(QAccessible::Heading) << QString() << QString()
                                    << QStringList{} << QString();
    QTest::newRow("today's header") << u"今日（1）"_s << int(QAccessible::Heading) << QString() << QString()
                                    << QStringList{} << QString();
    // The name reads as the row does: title, then repository and number with the labels, then the
    // due date, parted by 、. The overdue state is said in words.
    QTest::newRow("overdue issue") << u"通知の時刻がずれる、tessaly#4 bug notify、期日 12/8（過ぎています）"_s
                                   << int(QAccessible::ListItem) << u"focusable selectable"_s << QString() << row
                                   << u"select"_s;
    // A milestone comes after the labels, within the middle part of the name.
    QTest::newRow("issue due today") << u"Fix the login page、widgets#1 bug p1 マイルストーン Sprint 7、期日 12/9"_s
                                     << int(QAccessible::ListItem) << u"focusable selectable"_s << QString() << row
                                     << u"select"_s;
    QTest::newRow("undated issue") << u"設定画面の文言を見直す、tessaly#3 docs、期日なし"_s
                                   << int(QAccessible::ListItem) << u"focusable selectable"_s << QString() << row
                                   << u"select"_s;
    // A chip is an entry of its own beside its row and isn't selectable. Pressing it opens the due
    // date for editing.
    QTest::newRow("overdue due chip") << u"12/8 過ぎ"_s << int(QAccessible::Button) << u"focusable"_s
                                      << u"期日を変える"_s << QStringList{pressAction()} << u"editDue"_s;
    // Its drawn plus said as what it does.
    QTest::newRow("empty due chip") << u"期日を付ける"_s << int(QAccessible::Button) << u"focusable"_s
                                    << QString() << QStringList{pressAction()} << u"editDue"_s;
}

void GitHubAccessibilityTest::listEntries()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, states);
    QFETCH(QString, description);
    QFETCH(QStringList, actions);
    QFETCH(QString, press);

    AccessibleEvents screenReader;
    SpokenTab tab(h);
    // The starting scope holds only issues with a due date, so the undated issue and the empty
    // chip need the wider one. It is set before show(), so the list is built with it.
    tab.nav.setScope(GitHubScope::all());
    QVERIFY(tab.show());
    QVERIFY(tab.keys(tab.list->rows()));
    QAccessibleInterface* tree = tab.rowsTree();
    QCOMPARE(tree->role(), QAccessible::List);
    QAccessibleInterface* entry = findAccessible(tree, name);
    QVERIFY2(entry, qPrintable(name));
    QCOMPARE(int(entry->role()), role);
    QCOMPARE(accessibleStates(entry), states);
    QCOMPARE(entry->text(QAccessible::Description), description);
    QCOMPARE(accessibleActions(entry), actions);
    // A reader outlines an entry and finds it under the pointer by its rectangle, so an empty one
    // would make it unreachable that way.
    QVERIFY(!entry->rect().isEmpty());

    if (press == u"select"_s) {
        QVERIFY(doAccessibleAction(entry, pressAction()));
        // Takes the part before the first 、, here "Fix the login page" out of the whole name. It
        // works only for titles without a 、 of their own, which new rows must keep to.
        QCOMPARE(tab.selected(), name.section(u'、', 0, 0));
        QCOMPARE(tab.nav.column(), GitHubNavigator::Column::List);
        // Asked of the interface obtained before the press, so it must have survived the change of
        // selection.
        QVERIFY(entry->state().selected);
        QVERIFY(entry->state().focused);
    } else if (press == u"editDue"_s) {
        // The chip follows its row in the tree.
        QAccessibleInterface* owner = tree->child(tree->indexOfChild(entry) - 1);
        QVERIFY(doAccessibleAction(entry, pressAction()));
        QVERIFY(tab.github->editing());
        // Undated issues share the chip name 期日を付ける, so the expected title comes from the row
        // before the chip and not from the table.
        QCOMPARE(tab.github->editing()->issue->title, accessibleName(owner).section(u'、', 0, 0));
    }
}

void GitHubAccessibilityTest::arrowKeysAreSpoken()
{
    AccessibleEvents screenReader;
    SpokenTab tab(h);
    QVERIFY(tab.show());
    // The screen reader has read the sidebar (it hears of a selection
    // leaving a line only once it has met the line).
    QCOMPARE(accessibleChildren(tab.sidebarTree()).size(), 16);
    QVERIFY(tab.keys(tab.sidebar->content()));
    // Drops the events from showing the tab and taking the focus, so that the exact lists below
    // hold those of a single key.
    screenReader.clear();
    // In the sidebar, ↓ goes to the next scope.
    QVERIFY(tab.nav.handle(GitHubNavigator::Key::Down, *tab.github, *tab.model));
    // The whole list is compared, so a focus event sent twice, or one for a line passed on the
    // way, fails.
    QCOMPARE(screenReader.named(QAccessible::Focus), QStringList{u"すべて、8"_s});
    QCOMPARE(screenReader.named(QAccessible::SelectionAdd), QStringList{u"すべて、8"_s});
    // Both halves of the move are told: the new line gains the selection and the old one loses it.
    QCOMPARE(screenReader.named(QAccessible::SelectionRemove), QStringList{u"期日あり、6"_s});
    // → goes to the list and ↓ through its rows (overdue first, then
    // today's), each spoken as it is reached.
    QVERIFY(tab.nav.handle(GitHubNavigator::Key::Right, *tab.github, *tab.model));
    // The navigator has moved its column to the list, but the keyboard focus is given to the rows
    // by hand here.
    QVERIFY(tab.keys(tab.list->rows()));
    // Walks to the overdue issue instead of counting key presses, so it doesn't matter which row →
    // lands on. A key that isn't handled fails the test and so ends the loop.
    while (tab.selected() != u"通知の時刻がずれる"_s)
        QVERIFY(tab.nav.handle(GitHubNavigator::Key::Down, *tab.github, *tab.model));
    // Forgets the walk, leaving only the step from the overdue issue to today's to be compared.
    screenReader.clear();
    QVERIFY(tab.nav.handle(GitHubNavigator::Key::Down, *tab.github, *tab.model));
    QCOMPARE(tab.selected(), u"Fix the login page"_s);
    QCOMPARE(screenReader.named(QAccessible::Focus),
             QStringList{u"Fix the login page、widgets#1 bug p1 マイルストーン Sprint 7、期日 12/9"_s});
    QCOMPARE(screenReader.named(QAccessible::SelectionRemove),
             QStringList{u"通知の時刻がずれる、tessaly#4 bug notify、期日 12/8（過ぎています）"_s});
    // A reader may also ask for the focus instead of waiting for an event, and both must give the
    // same row.
    QCOMPARE(accessibleName(tab.rowsTree()->focusChild()), u"Fix the login page、widgets#1 bug p1 マイルストーン Sprint 7、期日 12/9"_s);
    screenReader.clear();
    // Going back must speak the earlier row again, with the same full name as before.
    QVERIFY(tab.nav.handle(GitHubNavigator::Key::Up, *tab.github, *tab.model));
    QCOMPARE(screenReader.named(QAccessible::Focus),
             QStringList{u"通知の時刻がずれる、tessaly#4 bug notify、期日 12/8（過ぎています）"_s});
}

void GitHubAccessibilityTest::searchFieldAndScrollAreas()
{
    AccessibleEvents screenReader;
    SpokenTab tab(h);
    QVERIFY(tab.show());
    QAccessibleInterface* search = accessibleOf(tab.list->searchField());
    // The name says what the field is for, and the description what can be searched: title,
    // repository and number.
    QCOMPARE(accessibleName(search), u"イシューを探す"_s);
    QCOMPARE(search->text(QAccessible::Description), u"題名・リポジトリ・番号で探す"_s);
    // ClickFocus leaves the scroll areas out of the Tab order, so the keyboard doesn't stop at a
    // frame that has nothing to say.
    QCOMPARE(tab.list->scrollArea()->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(tab.sidebar->scrollArea()->focusPolicy(), Qt::ClickFocus);
}

TESSALY_TEST_MAIN(GitHubAccessibilityTest)
#include "GitHubAccessibilityTest.moc"
