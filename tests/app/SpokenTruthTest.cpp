// What a screen reader is told is what is drawn: an event moved by Alt and
// the arrows is named by its new time, and told so before it is spoken; the
// change notices reach it as alerts that appear; an event over midnight
// names both its ends; the week's due chips say their day and no drawn
// flag; each Markdown heading and list item has its own place, without the
// drawn bullet; the feedback form's name field is named; no name in the
// update window carries the marks that isolate the feed's text; and no name
// or description in the main window carries a mark that is only drawn (a
// milestone's flag, a plus that means "add").

#include "app/ChangeNoticeBar.h"
#include "app/MainTab.h"
#include "app/MainView.h"
#include "app/MainWindowScene.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikUpdateView.h"
#include "design/LineLabel.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "issues/views/DueChip.h"
#include "issues/views/MarkdownView.h"
#include "support/AccessibleTree.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"
#include "week/DueBand.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The main window on the calendar tab with the given events of this week,
// beside the fake GitHub's demo account when asked for.
struct SpokenWeek : MainWindowScene {
    bool open(const std::function<void(ModelTestBed&)>& events, bool withGitHub = false)
    {
        return MainWindowScene::open(MainTab::calendar(), events, withGitHub);
    }
    WeekGrid* grid() const { return view->findChild<WeekGrid*>(); }
};

// The names of the accessible children of `iface` that hold `part`.
QStringList namesWith(QAccessibleInterface* iface, const QString& part)
{
    QStringList out;
    for (QAccessibleInterface* child : accessibleChildren(iface))
        if (accessibleName(child).contains(part))
            out << accessibleName(child);
    return out;
}

// Every name in the tree under `iface`.
void allNames(QAccessibleInterface* iface, QStringList& out)
{
    if (!iface)
        return;
    out << accessibleName(iface);
    for (QAccessibleInterface* child : accessibleChildren(iface))
        allNames(child, out);
}

// The index of the first event of `type` named `name`, or -1.
qsizetype told(const AccessibleEvents& events, QAccessible::Event type, const QString& name)
{
    for (qsizetype i = 0; i < events.events().size(); ++i)
        if (events.events()[i].type == type && events.events()[i].name == name)
            return i;
    return -1;
}

} // namespace

class SpokenTruthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movedEventIsToldByItsNewTime();
    void overnightEventNamesBothEnds();
    void dueChipsSayTheirDayNotTheirFlag();
    void markdownBlocksHaveTheirOwnPlaces();
    void feedbackNameFieldIsNamed();
    void updateWindowNamesCarryNoIsolates();
    void noDrawnMarkIsSaid();
};

void SpokenTruthTest::movedEventIsToldByItsNewTime()
{
    SpokenWeek w;
    QVERIFY(w.open([](ModelTestBed& bed) {
        bed.addTimed(ModelTestBed::Primary, u"資料作成"_s, at(wednesday, 10, 30), at(wednesday, 12));
    }));
    AccessibleEvents events;
    w.model().setSelected(Selected(w.model().weekEvents().first()));
    // The screen reader has read the block, the keyboard on it.
    w.grid()->hourArea()->setFocus(Qt::TabFocusReason);
    QCOMPARE(namesWith(accessibleOf(w.grid()->hourArea()), u"資料作成"_s),
             QStringList{u"資料作成、12月9日(水) 10:30–12:00"_s});
    QTest::qWait(20);
    events.clear();

    // Alt+↓: the block is renamed, then spoken under its new name.
    QTest::keyClick(w.grid()->hourArea(), Qt::Key_Down, Qt::AltModifier);
    const QString moved = u"資料作成、12月9日(水) 10:45–12:15"_s;
    QVERIFY(waitUntil([&] { return told(events, QAccessible::Focus, moved) >= 0; }));
    const qsizetype renamed = told(events, QAccessible::NameChanged, moved);
    QVERIFY(renamed >= 0);
    QVERIFY(renamed < told(events, QAccessible::Focus, moved));

    // Written, the notice appears as an alert that names it.
    w.bed->clock.advance(std::chrono::milliseconds(700));
    const QString notice = u"「資料作成」を 12月9日(水) 10:45 に動かしました"_s;
    QVERIFY(waitUntil([&] { return told(events, QAccessible::ObjectShow, notice) >= 0; }));
    QCOMPARE(events.events()[told(events, QAccessible::ObjectShow, notice)].role, QAccessible::AlertMessage);
    auto* bar = w.view->findChild<ChangeNoticeBar*>();
    QCOMPARE(accessibleOf(bar)->role(), QAccessible::AlertMessage);
    QCOMPARE(accessibleName(accessibleOf(bar)), notice);

    // Deleted with the key, the next notice appears the same way.
    QTest::keyClick(&w.window, Qt::Key_Delete);
    const QString gone = u"「資料作成」を削除しました"_s;
    QVERIFY(waitUntil([&] { return told(events, QAccessible::ObjectShow, gone) >= 0; }));
    QCOMPARE(accessibleName(accessibleOf(bar)), gone);
    w.bed->settle();
}

void SpokenTruthTest::overnightEventNamesBothEnds()
{
    SpokenWeek w;
    QVERIFY(w.open([](ModelTestBed& bed) {
        bed.addTimed(ModelTestBed::Primary, u"夜間作業"_s, at(wednesday, 15), at(wednesday.addDays(1), 11));
    }));
    AccessibleEvents listening;
    QAccessibleInterface* hours = accessibleOf(w.grid()->hourArea());
    // Each day's piece says where the event starts and where it ends.
    const QString both = u"夜間作業、12月9日(水) 15:00–12月10日(木) 11:00"_s;
    QCOMPARE(namesWith(hours, u"夜間作業"_s), (QStringList{both, both}));
}

void SpokenTruthTest::dueChipsSayTheirDayNotTheirFlag()
{
    SpokenWeek w;
    QVERIFY(w.open([](ModelTestBed&) {}, true));
    QVERIFY(waitUntil([&] { return !w.grid()->dueBand()->findChildren<DueChip*>().isEmpty(); }));
    QStringList names;
    for (DueChip* chip : w.grid()->dueBand()->findChildren<DueChip*>())
        if (chip->isVisible())
            names << accessibleName(accessibleOf(chip));
    // The issue due yesterday stands on its day and on today: each chip
    // says which.
    QVERIFY2(names.contains(u"tessaly#4 通知の時刻がずれる、12月8日(火)"_s), qPrintable(names.join(u'\n')));
    QVERIFY2(names.contains(u"tessaly#4 通知の時刻がずれる、12月9日(水)"_s), qPrintable(names.join(u'\n')));
    // A milestone's flag is drawn: what it means is said.
    QVERIFY2(names.contains(u"widgets マイルストーン Sprint 7、12月12日(土)"_s), qPrintable(names.join(u'\n')));
    for (const QString& name : names)
        QVERIFY2(!name.contains(u"⚑"_s), qPrintable(name));
}

void SpokenTruthTest::markdownBlocksHaveTheirOwnPlaces()
{
    QWidget window;
    auto* view = new MarkdownView(u"# やること\n\n- 締め切りを出す\n- マイルストーン\n\n1. 先に読む\n\n本文の段落"_s,
                                  std::nullopt);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    column->addStretch(1);
    window.resize(480, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(waitUntil([&] { return view->complete(); }));

    AccessibleEvents listening;
    const QList<QAccessibleInterface*> items = accessibleChildren(accessibleOf(view));
    QStringList names;
    QList<QRect> places;
    for (QAccessibleInterface* item : items) {
        names << accessibleName(item);
        places << item->rect();
    }
    // The bullet is drawn; a number is read.
    QCOMPARE(names, (QStringList{u"やること"_s, u"締め切りを出す"_s, u"マイルストーン"_s, u"1. 先に読む"_s,
                                 u"本文の段落"_s}));
    // One under the other, none the whole text's.
    const QRect whole(view->mapToGlobal(QPoint()), view->size());
    for (qsizetype i = 0; i < places.size(); ++i) {
        QVERIFY2(!places[i].isEmpty() && whole.contains(places[i]), qPrintable(names[i]));
        QVERIFY2(places[i].height() < whole.height() / 2, qPrintable(names[i]));
        if (i > 0)
            QVERIFY2(places[i].top() >= places[i - 1].bottom(), qPrintable(names[i]));
    }
}

void SpokenTruthTest::feedbackNameFieldIsNamed()
{
    FeedbackWorld world;
    MorvikFeedbackForm form(world.client());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(accessibleName(accessibleOf(form.nameField())), u"送る人（任意）"_s);
}

void SpokenTruthTest::updateWindowNamesCarryNoIsolates()
{
    UpdateWorld w;
    QVERIFY(w.listening);
    AppInfo::setForTesting({{u"CFBundleIdentifier"_s, UpdateWorld::identifier},
                            {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"1.0.0"_s},
                            {u"CFBundleVersion"_s, 10}});
    w.publish(w.sign(w.release(11, w.archive(11).bytes())));
    QVERIFY(w.checkAndWait());
    QCOMPARE(w.updater().state().kind, UpdateState::Kind::Available);
    MorvikUpdateView view(w.updater());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QStringList names;
    allNames(accessibleOf(&view), names);
    const QString title = u"Tessaly 1.1.0 があります"_s;
    QVERIFY2(names.contains(title), qPrintable(names.join(u'\n')));
    for (const QString& name : names)
        for (const QChar c : name)
            QVERIFY2(c.unicode() < 0x2066 || c.unicode() > 0x2069, qPrintable(name));
}

namespace {

// What a screen reader would say of `iface` and everything under it that
// holds a mark drawn for the eye alone.
void saidMarks(QAccessibleInterface* iface, QStringList& out)
{
    if (!iface)
        return;
    static const QString marks = u"⚑•◦▸▾✓✔＋★☆✕"_s;
    for (const QString& said : {iface->text(QAccessible::Name), iface->text(QAccessible::Description)})
        if (std::any_of(said.cbegin(), said.cend(), [](QChar c) { return marks.contains(c); }))
            out << said;
    for (QAccessibleInterface* child : accessibleChildren(iface))
        saidMarks(child, out);
}

} // namespace

void SpokenTruthTest::noDrawnMarkIsSaid()
{
    AccessibleEvents listening;
    MainWindowScene m;
    QVERIFY(m.open(
        MainTab::github(), [](ModelTestBed&) {}, true));
    auto* rows = m.view->findChild<IssueRows*>();
    QVERIFY(waitUntil([&] { return rows && rows->accessibleItemCount() > 8; }));
    QStringList said;
    saidMarks(accessibleOf(&m.window), said);
    QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
    // The words stay: the milestone is said as one.
    QVERIFY(findAccessible(accessibleOf(rows), u"Fix the login page、widgets#1 bug p1 マイルストーン Sprint 7、期日 12/9"_s));

    // A milestone's own list: its title too, where the list heads it.
    QAccessibleInterface* sidebar = accessibleOf(m.view->sidebar());
    QAccessibleInterface* sprint = findAccessible(sidebar, [](QAccessibleInterface* i) {
        return i->text(QAccessible::Name).startsWith(u"Sprint 7"_s);
    });
    QVERIFY(sprint);
    QVERIFY(doAccessibleAction(sprint, pressAction()));
    auto* list = m.view->findChild<IssueListView*>();
    QVERIFY(waitUntil([&] { return list->titleLabel()->text().contains(u"Sprint 7"_s); }));
    QCOMPARE(accessibleName(accessibleOf(list->titleLabel())), u"マイルストーン Sprint 7"_s);
    saidMarks(accessibleOf(&m.window), said);
    QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));

    // The calendar tab: the toolbar's new event button says what it makes.
    QTest::keyClick(&m.window, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(waitUntil([&] { return m.view->findChild<WeekGrid*>() && m.view->findChild<WeekGrid*>()->isVisible(); }));
    saidMarks(accessibleOf(&m.window), said);
    QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
}

TESSALY_TEST_MAIN(SpokenTruthTest)
#include "SpokenTruthTest.moc"
