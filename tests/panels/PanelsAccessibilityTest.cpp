// The calendar panels and the issue and milestone details as a screen
// reader reads them: the small month's title, weekday letters and days,
// the calendar toggles as check boxes, the issue body and due line with
// their actions, the milestone's rows with their days; each pressed like a
// click.

#include "github/GitHubModelHarness.h"

#include "design/OrbanaAppearance.h"
#include "issues/views/MarkdownView.h"
#include "model/ModelTestBed.h"
#include "panels/CalendarToggleList.h"
#include "panels/DueLine.h"
#include "panels/IssueBodyArea.h"
#include "panels/IssueDetail.h"
#include "panels/MilestoneDetail.h"
#include "panels/MilestoneIssueRow.h"
#include "panels/MiniMonth.h"
#include "panels/Sidebar.h"
#include "support/AccessibleTree.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString spokenRepo = u"acme/widgets"_s;

// A detail view in a window, as the detail panel holds it.
template <typename View>
struct SpokenHost {
    // Declared before the view, so the window exists when the constructor body puts the view into
    // it.
    QWidget window;
    // The window owns the view once the layout has added it. The QPointer turns null by itself if
    // the view is deleted earlier, and it deletes nothing.
    QPointer<View> view;

    // Takes a view without a parent and hands it to the window, so both end together with the
    // host. A window that isn't exposed in time gives only a warning, and the test's own checks
    // decide.
    explicit SpokenHost(View* made)
        : view(made)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        window.resize(320, 1000);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
};

} // namespace

// Each test finds items by their spoken Japanese name, so a changed wording fails the lookup even
// when the behaviour is the same.
class PanelsAccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void smallMonth_data();
    void smallMonth();
    void leafingTellsTheNewMonth();
    void calendarTogglesAreCheckBoxes();
    void issueBodyAndDueLine();
    void milestoneRowsAndDescription();
};

void PanelsAccessibilityTest::smallMonth_data()
{
    QTest::addColumn<QString>("name");
    // The role travels as an int, so each row and the comparison convert it; Qt Test requires a
    // row's values to have the column's exact type.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QDate>("goesTo"); // what pressing shows; none for no action

    QTest::newRow("title") << u"2026年12月"_s << int(QAccessible::Heading) << QString() << QDate();
    QTest::newRow("weekday letter") << u"水"_s << int(QAccessible::ColumnHeader) << QString() << QDate();
    QTest::newRow("today, in the shown week") << u"2026年12月9日 水曜日、今日"_s << int(QAccessible::Button)
                                              << u"focusable selectable selected"_s << wednesday;
    QTest::newRow("a day of the shown week") << u"2026年12月12日 土曜日"_s << int(QAccessible::Button)
                                             << u"focusable selectable selected"_s << QDate(2026, 12, 12);
    QTest::newRow("a later day") << u"2026年12月24日 木曜日"_s << int(QAccessible::Button) << u"focusable selectable"_s
                                 << QDate(2026, 12, 24);
    QTest::newRow("a day of the month before") << u"2026年11月29日 日曜日"_s << int(QAccessible::Button)
                                               << u"focusable selectable"_s << QDate(2026, 11, 29);
}

// Checks one item of the month per row: name, role, states, actions and place. Where the row has a
// valid goesTo, it also presses the item and looks at the model.
void PanelsAccessibilityTest::smallMonth()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, states);
    QFETCH(QDate, goesTo);

    AccessibleEvents screenReader;
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    mini.resize(248, mini.sizeHint().height());
    mini.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mini));
    // Shown as its own window, it took the keyboard, on today: the table
    // reads the days as they are without it.
    mini.clearFocus();
    QAccessibleInterface* iface = accessibleOf(&mini);
    // The title, seven letters, six weeks of days and the two arrows.
    QCOMPARE(iface->childCount(), 1 + 7 + 42 + 2);
    QCOMPARE(accessibleName(iface->child(1)), u"日"_s);
    QAccessibleInterface* item = findAccessible(iface, name);
    QVERIFY2(item, qPrintable(name));
    QCOMPARE(int(item->role()), role);
    QCOMPARE(accessibleStates(item), states);
    QCOMPARE(accessibleActions(item), goesTo.isValid() ? QStringList{pressAction()} : QStringList{});
    QVERIFY(!item->rect().isEmpty());
    if (goesTo.isValid()) {
        QVERIFY(doAccessibleAction(item, pressAction()));
        QCOMPARE(model.anchor().date(), goesTo);
        // The same interface is asked after the press. For 29 November the small month has by then
        // turned to November, and the item must still stand for its day, now in the shown week.
        QVERIFY(item->state().selected);
    }
    bed.settle();
}

void PanelsAccessibilityTest::leafingTellsTheNewMonth()
{
    AccessibleEvents screenReader;
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MiniMonth mini(model);
    mini.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mini));
    QAccessibleInterface* iface = accessibleOf(&mini);
    // Qt's own buttons press as an animated click.
    QVERIFY(doAccessibleAction(findAccessible(iface, u"次の月"_s), pressAction()));
    // The button's click ends some time after the action returns, so the title is polled; the
    // checks below it rely on the month having changed.
    QTRY_COMPARE(accessibleName(iface->child(0)), u"2027年1月"_s);
    QVERIFY(findAccessible(iface, u"2027年1月31日 日曜日"_s));
    // The reorder event is what tells a screen reader that the children it has read are out of
    // date.
    QVERIFY(!screenReader.named(QAccessible::ObjectReorder).isEmpty());
}

void PanelsAccessibilityTest::calendarTogglesAreCheckBoxes()
{
    AccessibleEvents screenReader;
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    QCOMPARE(sidebar.focusPolicy(), Qt::ClickFocus); // it only scrolls
    QAccessibleInterface* team = findAccessible(accessibleOf(&sidebar), u"チーム"_s);
    QVERIFY(team);
    QCOMPARE(team->role(), QAccessible::CheckBox);
    QCOMPARE(accessibleStates(team), u"focusable checkable checked"_s);
    QCOMPARE(team->text(QAccessible::Description), u"チームを隠す"_s);
    QVERIFY(accessibleActions(team).contains(QAccessibleActionInterface::toggleAction()));
    QAccessibleInterface* holidays = findAccessible(accessibleOf(&sidebar), u"日本の祝日"_s);
    QCOMPARE(accessibleStates(holidays), u"focusable checkable"_s);

    QVERIFY(doAccessibleAction(team, QAccessibleActionInterface::toggleAction()));
    // Picks the team calendar out of the model by its id, since isVisible() takes the whole
    // record.
    CalendarInfo info;
    for (const CalendarInfo& c : model.calendars())
        if (c.id == ModelTestBed::Team)
            info = c;
    QCOMPARE(model.isVisible(info), false);
    // Looked up again after the toggle, so the check doesn't rest on the interface found before
    // it.
    team = findAccessible(accessibleOf(&sidebar), u"チーム"_s);
    QCOMPARE(accessibleStates(team), u"focusable checkable"_s);

    // The keyboard's row is the focused one, and each move is spoken.
    CalendarToggleList* list = sidebar.calendarList();
    QCOMPARE(accessibleOf(list)->role(), QAccessible::List);
    QApplication::setActiveWindow(&sidebar);
    QVERIFY(QTest::qWaitForWindowActive(&sidebar));
    list->setFocus(Qt::TabFocusReason);
    // Drops the events recorded so far. The list compared below must then hold exactly one entry,
    // which shows that one Down speaks one row.
    screenReader.clear();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(screenReader.named(QAccessible::Focus), QStringList{u"チーム"_s});
    QCOMPARE(accessibleStates(findAccessible(accessibleOf(&sidebar), u"チーム"_s)), u"focusable focused checkable"_s);
    QCOMPARE(accessibleStates(findAccessible(accessibleOf(&sidebar), u"自分"_s)), u"focusable checkable checked"_s);
    // The team calendar was switched off through its action above, so Space switches it on again:
    // keyboard and screen reader act on the same state.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(accessibleStates(findAccessible(accessibleOf(&sidebar), u"チーム"_s)),
             u"focusable focused checkable checked"_s);
    bed.settle();
}

void PanelsAccessibilityTest::issueBodyAndDueLine()
{
    GitHubModelHarness h;
    QVERIFY(h.start());
    // The repository and its issue are put in place before syncedModel(), so that the model it
    // returns already has an issue at index 0. The due date is written as an HTML comment in the
    // body, and the due line reads it from there.
    h.fake->addRepo(spokenRepo);
    h.fake->addIssue(spokenRepo, u"fix login"_s,
                     u"ログインできない。詳しくは [手順書](https://example.com/docs) を参照。\n\n- 一つ目\n\n"
                     u"<!-- tessaly-due: 2026-12-08 -->"_s);
    auto github = h.syncedModel();
    OpenedUrls opened;
    AccessibleEvents screenReader;
    {
        // The view refers to the model behind github. The inner block ends the view first; only
        // then is the model reset and the harness stopped.
        SpokenHost<IssueDetail> host(new IssueDetail(*github, github->issues().value(0), [] {}));
        IssueDetail* v = host.view;
        // The view exists before its content does; the checks on due line and body need both the
        // loaded detail and the view that shows the body.
        QVERIFY(waitUntil([&] { return v->detail().has_value() && v->bodyView(); }));

        // The due line: a button that opens the calendar.
        QAccessibleInterface* due = accessibleOf(v->dueLine());
        QCOMPARE(due->role(), QAccessible::Button);
        QCOMPARE(accessibleName(due), u"期日 12月8日(火)（過ぎています）"_s);
        QCOMPARE(due->text(QAccessible::Description), u"押すと期日を変えられます"_s);
        // (Tab reaches it.)
        QCOMPARE(accessibleStates(due), u"focusable expandable collapsed"_s);
        QVERIFY(doAccessibleAction(due, pressAction()));
        QVERIFY(v->dueLine()->isOpen());
        QCOMPARE(accessibleStates(due), u"focusable expandable expanded"_s);
        // Closes the calendar again, so the checks on the body start with the due line collapsed.
        v->dueLine()->toggle();

        // The body: a section with its text, whose press edits it.
        QAccessibleInterface* body = accessibleOf(v->bodyArea());
        QCOMPARE(body->role(), QAccessible::Section);
        QCOMPARE(accessibleName(body), u"本文"_s);
        QCOMPARE(body->text(QAccessible::Description), u"押すと直せます"_s);
        // The sentence is read as it appears on the page: the link contributes its text 手順書 and
        // not its address.
        QVERIFY(findAccessible(body, u"ログインできない。詳しくは 手順書 を参照。"_s));
        QVERIFY(findAccessible(body, u"一つ目"_s));
        QAccessibleInterface* link = findAccessible(body, u"手順書"_s);
        // The link lies inside the section whose press starts editing, so a press on it must open
        // the address and leave editing() false. Only the press on the section itself opens the
        // editor.
        QVERIFY(doAccessibleAction(link, pressAction()));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(u"https://example.com/docs"_s)});
        QVERIFY(!v->editing());
        QVERIFY(doAccessibleAction(body, pressAction()));
        QVERIFY(v->editing());
        QCOMPARE(accessibleName(accessibleOf(v->editor())), u"本文"_s);
    }
    github.reset();
    h.stop();
}

void PanelsAccessibilityTest::milestoneRowsAndDescription()
{
    GitHubModelHarness h;
    QVERIFY(h.start());
    h.fake->addRepo(spokenRepo);
    // The reference is used at once, to add the description, before more entries are made. The
    // bodies further down are reached through a fresh lookup by issue number.
    FakeGitHub::Milestone& m =
        h.fake->addMilestone(spokenRepo, u"v1.0"_s, QDateTime(QDate(2026, 12, 20), QTime(7, 0), Qt::UTC));
    m.description = u"リリースの**仕上げ**"_s;
    for (int n = 1; n <= 3; ++n) {
        FakeGitHub::Issue& issue = h.fake->addIssue(spokenRepo, u"issue "_s + QString::number(n));
        issue.milestone = 1;
        // Only the third issue is closed. It gets the same past due date as the second, so the two
        // names differ by state alone: the open one is called overdue, the closed one just says
        // that it is closed and when it was due.
        issue.closed = n == 3;
    }
    h.fake->issue(spokenRepo, 2)->body = u"x\n\n<!-- tessaly-due: 2026-12-08 -->"_s;
    h.fake->issue(spokenRepo, 3)->body = u"x\n\n<!-- tessaly-due: 2026-12-08 -->"_s;
    auto github = h.syncedModel();
    AccessibleEvents screenReader;
    {
        // Filled by the view's callback through a reference, so it is declared before the host and
        // outlives the view.
        QList<qint64> asked;
        MilestoneDetail::rearmForTesting();
        SpokenHost<MilestoneDetail> host(new MilestoneDetail(*github, github->milestones().value(0),
                                                             [&asked](const GitHubIssue& i) { asked << i.number; }));
        MilestoneDetail* v = host.view;
        // The rows appear once the milestone's issues have arrived. Asking for exactly three makes
        // the row numbers used below valid.
        QVERIFY(waitUntil([&] { return v->issues().has_value() && v->rows().size() == 3; }));
        QStringList names;
        for (MilestoneIssueRow* row : v->rows()) {
            QAccessibleInterface* iface = accessibleOf(row);
            QCOMPARE(iface->role(), QAccessible::Button);
            QCOMPARE(iface->text(QAccessible::Description), u"押すとイシューの詳細を出します"_s);
            names << accessibleName(iface);
        }
        QCOMPARE(names, (QStringList{u"#1 issue 1"_s, u"#2 issue 2、期日 12/8（過ぎています）"_s,
                                     u"#3 issue 3、閉じています、期日 12/8"_s}));
        QVERIFY(doAccessibleAction(accessibleOf(v->rows().value(1)), pressAction()));
        // Row 1 is the second row, issue 2. The comparison retries, so the callback may come after
        // the press has returned, and the exact list rules out a second call.
        QTRY_COMPARE(asked, QList<qint64>{2});

        QAccessibleInterface* description = accessibleOf(v->descriptionView());
        QCOMPARE(accessibleName(description), u"説明"_s);
        // The stars that mark bold text in the Markdown must not be spoken; the first child is the
        // paragraph as it is shown.
        QCOMPARE(accessibleName(description->child(0)), u"リリースの仕上げ"_s);
        QCOMPARE(description->child(0)->role(), QAccessible::Paragraph);
    }
    // As with the issue above, the model goes only after the block has destroyed the view that
    // refers to it.
    github.reset();
    h.stop();
}

TESSALY_TEST_MAIN(PanelsAccessibilityTest)
#include "PanelsAccessibilityTest.moc"
