// Where the keyboard focus goes when a due item or an issue is pressed (by
// a screen reader, a click or the keys) while the right panel swaps what it
// shows: it stays on the week's due chip pressed, goes straight to the
// detail that takes the place of a pressed due row of the right panel (and
// back to the row when the detail closes), and stays in the issue list;
// never through the toolbar first. The week's due band is one Tab stop
// whose chips the arrows walk.

#include "app/MainTab.h"
#include "app/MainWindowScene.h"
#include "design/IconButton.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "issues/views/DueChip.h"
#include "issues/views/DuesList.h"
#include "panels/DetailPanel.h"
#include "panels/IssueDetail.h"
#include "panels/RightPanel.h"
#include "support/AccessibleTree.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "week/DueBand.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The main window with the fake GitHub's demo account signed in (its due
// items on 8, 9, 11 and 12 December; today is Wednesday 9 December).
struct PressScene : MainWindowScene {
    bool open(const QString& tab)
    {
        return MainWindowScene::open(
            tab,
            [](ModelTestBed& events) {
                events.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
            },
            true);
    }

    RightPanel* panel() const { return qobject_cast<RightPanel*>(view->rightPanel()); }
    DetailPanel* detail() const { return qobject_cast<DetailPanel*>(panel()->detailPanel()); }
    DueBand* band() const { return view->findChild<WeekGrid*>()->dueBand(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : &window, Qt::Key(key), modifiers);
    }

    // Tabs until `match` takes the focus (or gives up).
    bool tabTo(const std::function<bool(QWidget*)>& match)
    {
        for (int i = 0; i < 100; ++i) {
            if (focus() && match(focus()))
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
    bool tabTo(QWidget* target)
    {
        return tabTo([target](QWidget* w) { return w == target; });
    }

    bool bandChip(QWidget* w) const { return qobject_cast<DueChip*>(w) && band()->isAncestorOf(w); }
    // The band's shown chip of that name.
    DueChip* chipNamed(const QString& name) const
    {
        for (int d = 0; d < 7; ++d)
            for (DueChip* chip : band()->chips(d))
                if (accessibleName(accessibleOf(chip)) == name)
                    return chip;
        return nullptr;
    }
    QString selectedID()
    {
        const auto& s = model().selected();
        return s && s->deadline() ? s->deadline()->id() : QString();
    }
};

// The widgets the focus moves to while it is followed.
class FocusMoves {
public:
    FocusMoves()
        : m_watch(QObject::connect(qApp, &QApplication::focusChanged,
                                   [this](QWidget*, QWidget* now) { m_moves << now; }))
    {
    }
    ~FocusMoves() { QObject::disconnect(m_watch); }
    FocusMoves(const FocusMoves&) = delete;
    FocusMoves& operator=(const FocusMoves&) = delete;

    // The moves so far, forgotten.
    QList<QWidget*> take() { return std::exchange(m_moves, {}); }

private:
    QList<QWidget*> m_moves;
    QMetaObject::Connection m_watch;
};

const QString dueYesterday = u"tessaly#4 通知の時刻がずれる、12月8日(火)"_s;
const QString dueYesterdayToday = u"tessaly#4 通知の時刻がずれる、12月9日(水)"_s;
const QString dueToday = u"widgets#1 Fix the login page、12月9日(水)"_s;
const QString dueFriday = u"tessaly#1 週表示で終日予定が重なる、12月11日(金)"_s;
const QString sprintSaturday = u"widgets マイルストーン Sprint 7、12月12日(土)"_s;

} // namespace

class PressFocusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dueBandIsOneStopWalkedByTheArrows();
    void pressedBandChipKeepsTheFocus();
    void pressedDueRowHandsTheFocusToItsDetail_data();
    void pressedDueRowHandsTheFocusToItsDetail();
    void pressedIssueRowKeepsTheFocus();
};

void PressFocusTest::dueBandIsOneStopWalkedByTheArrows()
{
    PressScene s;
    QVERIFY(s.open(MainTab::calendar()));
    QVERIFY(waitUntil([&] { return s.chipNamed(sprintSaturday); }));
    const auto name = [&] { return accessibleName(accessibleOf(s.focus())); };

    // Tab reaches the week's first chip, in its ring; the next Tab leaves
    // the band.
    QVERIFY(s.tabTo([&](QWidget* w) { return s.bandChip(w); }));
    QCOMPARE(name(), dueYesterday);
    QVERIFY(FocusRing::shown(s.focus()));
    s.key(Qt::Key_Tab);
    QVERIFY2(!s.bandChip(s.focus()), qPrintable(name()));

    // The arrows: the next day at the same place, down the day, the next
    // day that has chips, the week's ends.
    s.key(Qt::Key_Backtab);
    QCOMPARE(name(), dueYesterday);
    s.key(Qt::Key_Right);
    QCOMPARE(name(), dueYesterdayToday);
    s.key(Qt::Key_Down);
    QCOMPARE(name(), dueToday);
    s.key(Qt::Key_Down); // the day's last: it stays
    QCOMPARE(name(), dueToday);
    s.key(Qt::Key_Right);
    QCOMPARE(name(), dueFriday);
    QVERIFY(FocusRing::shown(s.focus()));
    QCOMPARE(accessibleStates(accessibleOf(s.focus())).contains(u"focused"_s), true);
    s.key(Qt::Key_End);
    QCOMPARE(name(), sprintSaturday);
    s.key(Qt::Key_Home);
    QCOMPARE(name(), dueYesterday);
    s.key(Qt::Key_Right);
    s.key(Qt::Key_Down);
    QCOMPARE(name(), dueToday);

    // Return selects it; the keyboard stays there, and Tab comes back to it.
    auto* chip = qobject_cast<DueChip*>(s.focus());
    FocusMoves moves;
    s.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return s.panel()->state() == RightPanel::State::Detail; }));
    QCOMPARE(s.selectedID(), chip->deadline().id());
    QCOMPARE(moves.take(), QList<QWidget*>{});
    QCOMPARE(name(), dueToday);
    s.key(Qt::Key_Tab);
    s.key(Qt::Key_Backtab);
    QCOMPARE(name(), dueToday);
}

void PressFocusTest::pressedBandChipKeepsTheFocus()
{
    AccessibleEvents screenReader;
    PressScene s;
    QVERIFY(s.open(MainTab::calendar()));
    QVERIFY(waitUntil([&] { return s.chipNamed(dueFriday); }));

    // A screen reader's press, the focus on the right panel's button.
    QVERIFY(s.tabTo([&](QWidget* w) { return s.panel()->isAncestorOf(w); }));
    FocusMoves moves;
    DueChip* friday = s.chipNamed(dueFriday);
    QVERIFY(doAccessibleAction(accessibleOf(friday), pressAction()));
    QVERIFY(waitUntil([&] { return s.panel()->state() == RightPanel::State::Detail; }));
    QCOMPARE(s.selectedID(), friday->deadline().id());
    QCOMPARE(moves.take(), QList<QWidget*>{friday});

    // A click likewise, from the detail's close button; no ring.
    QVERIFY(s.tabTo(s.detail()->closeButton()));
    moves.take();
    DueChip* saturday = s.chipNamed(sprintSaturday);
    QTest::mouseClick(saturday, Qt::LeftButton);
    QCOMPARE(s.selectedID(), saturday->deadline().id());
    QCOMPARE(moves.take(), QList<QWidget*>{saturday});
    QVERIFY(!FocusRing::shown(saturday));
    // Tab comes back to the chip clicked.
    s.key(Qt::Key_Tab);
    s.key(Qt::Key_Backtab);
    QCOMPARE(s.focus(), saturday);
}

void PressFocusTest::pressedDueRowHandsTheFocusToItsDetail_data()
{
    QTest::addColumn<bool>("byScreenReader");
    QTest::newRow("screen reader") << true;
    QTest::newRow("Space") << false;
}

void PressFocusTest::pressedDueRowHandsTheFocusToItsDetail()
{
    QFETCH(bool, byScreenReader);
    AccessibleEvents screenReader;
    PressScene s;
    QVERIFY(s.open(MainTab::calendar()));
    DuesList* dues = s.panel()->findChild<DuesList*>();
    QVERIFY(dues);
    QVERIFY(waitUntil([&] { return dues->chips().size() >= 3; }));
    DueChip* row = dues->chips().at(2);
    QVERIFY(s.tabTo(row));

    // The detail takes the row's place, and the keyboard with it: its
    // first control, the close button.
    FocusMoves moves;
    if (byScreenReader)
        QVERIFY(doAccessibleAction(accessibleOf(row), pressAction()));
    else
        s.key(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return s.panel()->state() == RightPanel::State::Detail; }));
    QCOMPARE(s.selectedID(), row->deadline().id());
    QCOMPARE(moves.take(), QList<QWidget*>{s.detail()->closeButton()});
    QVERIFY(FocusRing::shown(s.detail()->closeButton()));

    // Escape: the list again, the keyboard on the row.
    s.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return s.panel()->state() == RightPanel::State::Overview; }));
    QCOMPARE(moves.take(), QList<QWidget*>{row});
}

void PressFocusTest::pressedIssueRowKeepsTheFocus()
{
    AccessibleEvents screenReader;
    PressScene s;
    QVERIFY(s.open(MainTab::github()));
    IssueRows* rows = s.view->findChild<IssueListView*>()->rows();
    const auto issueRow = [&](const QString& title) {
        return findAccessible(accessibleOf(rows), [&](QAccessibleInterface* i) {
            return i->role() == QAccessible::ListItem && i->text(QAccessible::Name).startsWith(title + u"、"_s);
        });
    };
    QVERIFY(waitUntil([&] { return issueRow(u"Dark mode"_s); }));

    // One selected, the keyboard then on the detail's close button.
    QVERIFY(doAccessibleAction(issueRow(u"通知の時刻がずれる"_s), pressAction()));
    QVERIFY(waitUntil([&] { return s.panel()->state() == RightPanel::State::Detail; }));
    QVERIFY(s.tabTo(s.detail()->closeButton()));

    // Another pressed: the list has the keyboard, and nothing else on the
    // way.
    FocusMoves moves;
    QVERIFY(doAccessibleAction(issueRow(u"Dark mode"_s), pressAction()));
    const auto shows = [&](const QString& title) {
        return s.detail()->issueDetail() && s.detail()->issueDetail()->issue().title == title;
    };
    QVERIFY(waitUntil([&] { return shows(u"Dark mode"_s); }));
    QCOMPARE(moves.take(), QList<QWidget*>{rows});
    // A click likewise.
    QVERIFY(s.tabTo(s.detail()->closeButton()));
    moves.take();
    QAccessibleInterface* first = issueRow(u"通知の時刻がずれる"_s);
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->mapFromGlobal(first->rect().center()));
    QVERIFY(waitUntil([&] { return shows(u"通知の時刻がずれる"_s); }));
    QCOMPARE(moves.take(), QList<QWidget*>{rows});
}

TESSALY_TEST_MAIN(PressFocusTest)
#include "PressFocusTest.moc"
