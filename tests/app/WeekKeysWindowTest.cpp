// The week's events by the keyboard in the main window: Tab reaches them,
// and the window's own keys act on the event the keyboard selected (Alt and
// the arrows move it, Ctrl+← and Ctrl+→ step the weeks, Delete deletes it)
// while the focus stays on it; a press on an event by a screen reader, or a
// click, from a control of the right panel moves the focus to the event
// alone (not through the toolbar and the panel's close button first).

#include "app/MainView.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "panels/RightPanel.h"
#include "support/AccessibleTree.h"
#include "support/TestHome.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"

#include <QApplication>
#include <QScrollArea>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

struct KeysScene {
    ModelTestBed bed;
    GitHubModel github{bed.clock};
    QWidget window;
    MainView* view = nullptr;

    bool open()
    {
        bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 10));
        bed.addTimed(ModelTestBed::Primary, u"レビュー"_s, at(wednesday, 14), at(wednesday, 15));
        bed.makeModel();
        view = new MainView(*bed.model, github, &window);
        window.resize(1180, 760);
        view->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    WeekGrid* grid() const { return view->findChild<WeekGrid*>(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : &window, Qt::Key(key), modifiers);
    }

    // Tabs until the focus is in `area` (or gives up).
    bool tabInto(QWidget* area)
    {
        for (int i = 0; i < 80; ++i) {
            key(Qt::Key_Tab);
            if (focus() && (focus() == area || area->isAncestorOf(focus())))
                return true;
        }
        return false;
    }

    std::optional<CalendarEvent> event(const QString& title) const
    {
        for (const CalendarEvent& e : bed.model->weekEvents())
            if (e.title == title)
                return e;
        return std::nullopt;
    }

    QString selected() const
    {
        const auto& s = bed.model->selected();
        return s && s->event() ? s->event()->title : QString();
    }
};

} // namespace

class WeekKeysWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowsKeysActOnTheKeyboardsEvent();
    void aPressFromTheRightPanelGoesStraightToTheEvent();
};

void WeekKeysWindowTest::theWindowsKeysActOnTheKeyboardsEvent()
{
    KeysScene s;
    QVERIFY(s.open());
    HourArea* area = s.grid()->hourArea();
    QVERIFY(s.tabInto(area));
    // Today's first event; Return selects it, as a click.
    s.key(Qt::Key_Return);
    QCOMPARE(s.selected(), u"朝会"_s);

    // Alt+↓: a quarter of an hour later; the keyboard stays on it.
    s.key(Qt::Key_Down, Qt::AltModifier);
    QVERIFY(waitUntil([&] { return s.event(u"朝会"_s)->start == at(wednesday, 9, 15); }));
    QCOMPARE(s.focus(), area);
    QCOMPARE(s.grid()->keyPlace()->id, s.event(u"朝会"_s)->id);

    // Ctrl+→ and Ctrl+←: a week on and back.
    const QDateTime anchor = s.bed.model->anchor();
    s.key(Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(s.bed.model->anchor(), anchor.addDays(7));
    s.bed.settle();
    s.key(Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(s.bed.model->anchor(), anchor);
    s.bed.settle();
    QCOMPARE(s.focus(), area);
    QCOMPARE(s.grid()->keyPlace()->id, s.event(u"朝会"_s)->id);

    // Delete: the event goes, and the keyboard goes on to the day's next.
    s.key(Qt::Key_Delete);
    QVERIFY(waitUntil([&] { return !s.event(u"朝会"_s); }));
    s.bed.settle();
    QCOMPARE(s.focus(), area);
    QCOMPARE(s.grid()->keyPlace()->id, s.event(u"レビュー"_s)->id);
}

void WeekKeysWindowTest::aPressFromTheRightPanelGoesStraightToTheEvent()
{
    AccessibleEvents screenReader;
    KeysScene s;
    QVERIFY(s.open());
    auto* panel = s.view->findChild<RightPanel*>();
    QVERIFY(panel);
    QVERIFY(s.tabInto(panel));
    HourArea* area = s.grid()->hourArea();
    QList<QWidget*> moves;
    const QMetaObject::Connection watch =
        connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) { moves << now; });
    QAccessibleInterface* item = findAccessible(accessibleOf(area), [](QAccessibleInterface* i) {
        return i->text(QAccessible::Name).startsWith(u"レビュー、"_s);
    });
    QVERIFY(doAccessibleAction(item, pressAction()));
    QCOMPARE(s.selected(), u"レビュー"_s);
    QCOMPARE(moves, QList<QWidget*>{area});

    // A click likewise.
    QVERIFY(s.tabInto(panel));
    moves.clear();
    const QRectF frame = *area->blockFrame(3, s.event(u"朝会"_s)->id);
    s.grid()->scrollArea()->ensureVisible(int(frame.center().x()), int(frame.center().y()));
    QTest::mouseClick(area, Qt::LeftButton, {}, frame.center().toPoint());
    disconnect(watch);
    QCOMPARE(s.selected(), u"朝会"_s);
    QCOMPARE(moves, QList<QWidget*>{area});
    s.bed.settle();
}

TESSALY_TEST_MAIN(WeekKeysWindowTest)
#include "WeekKeysWindowTest.moc"
