// The event editor's chips by the keyboard alone, in the main window: Tab to
// a chip and Space or Return opens its popup with the keyboard inside it
// (the month on the chip's day, the time list's field, the reminder menu on
// its marked entry), in its ring; the arrows walk it, Return picks, and
// Escape closes only the popup and gives the keyboard back to its chip.

#include "app/MainTab.h"
#include "app/MainWindowScene.h"
#include "app/Toolbar.h"
#include "design/FocusRing.h"
#include "panels/RightPanel.h"
#include "support/AccessibleTree.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "week/DayChip.h"
#include "week/EventEditor.h"
#include "week/JaFormat.h"
#include "week/MonthPicker.h"
#include "week/ReminderPicker.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

QWidget* keyboardAt()
{
    // A popup takes the keys while it is open, wherever the focus was.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void keyIn(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = keyboardAt();
    QVERIFY2(at, "nothing takes the keys");
    QTest::keyClick(at, Qt::Key(key), modifiers);
}

// A menu's loop hands the activation to the menu and, on the offscreen
// platform, not back: the window that had it is active again (as on a
// display), with its focus where it was.
void backInTheWindow(QWidget& window)
{
    if (QApplication::activeWindow() != &window)
        window.activateWindow();
}

// Closing a popup leaves window system events behind on the offscreen
// platform (the activation going back and forth); handled while the next
// popup is open, they would close it as if the application had gone to
// the background. The window is settled active first, as on a display.
void settled(QWidget& window)
{
    backInTheWindow(window);
    QTest::qWait(50);
    backInTheWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The main window with the event editor of a new event, opened by the keys
// from the toolbar's button.
struct EditorByKeys : MainWindowScene {
    bool open()
    {
        if (!MainWindowScene::open(
                MainTab::calendar(),
                [](ModelTestBed& events) {
                    events.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday, 9), at(wednesday, 9, 30));
                },
                false))
            return false;
        QPushButton* newEvent = view->findChild<Toolbar*>()->newEventButton();
        for (int i = 0; i < 40 && QApplication::focusWidget() != newEvent; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        if (QApplication::focusWidget() != newEvent)
            return false;
        QTest::keyClick(newEvent, Qt::Key_Space);
        return waitUntil([this] { return editor() && editor()->isAncestorOf(QApplication::focusWidget()); });
    }

    EventEditor* editor() const
    {
        auto* panel = qobject_cast<RightPanel*>(view->rightPanel());
        return panel ? panel->editor() : nullptr;
    }

    // Tab until `target` has the focus.
    bool tabTo(QWidget* target)
    {
        for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
};

} // namespace

class ChipKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayChipsMonthTakesTheKeys_data();
    void dayChipsMonthTakesTheKeys();
    void escapeClosesTheMonthOnly();
    void timeChipsListTakesTheKeys();
    void reminderMenuOpensOnItsChoice();
};

void ChipKeysTest::dayChipsMonthTakesTheKeys_data()
{
    QTest::addColumn<int>("openKey");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

void ChipKeysTest::dayChipsMonthTakesTheKeys()
{
    QFETCH(int, openKey);
    EditorByKeys s;
    QVERIFY(s.open());
    DayChip* chip = s.editor()->whenPicker()->startDayChip();
    const QDate day = chip->day().date();
    QVERIFY(s.tabTo(chip));
    QVERIFY(FocusRing::shown(chip));

    keyIn(openKey);
    QVERIFY(chip->isOpen());
    MonthPicker* month = chip->monthPicker();
    QVERIFY(month);
    // The keyboard is on the chip's day, in its ring.
    QTRY_COMPARE(keyboardAt(), month);
    QVERIFY(month->hasFocus());
    QCOMPARE(month->keyboardDay(), day);
    QVERIFY(FocusRing::shown(month));

    // A day on, a week on, a month on: the chip's day has not changed yet.
    keyIn(Qt::Key_Right);
    keyIn(Qt::Key_Down);
    keyIn(Qt::Key_PageDown);
    const QDate target = day.addDays(8).addMonths(1);
    QCOMPARE(month->keyboardDay(), target);
    QVERIFY(chip->isOpen());
    QCOMPARE(chip->day().date(), day);

    // Return picks it: the event moves there, the month closes and the
    // keyboard is back on the chip, in its ring.
    keyIn(Qt::Key_Return);
    QVERIFY(!chip->isOpen());
    QCOMPARE(s.editor()->draft().start.toLocalTime().date(), target);
    QCOMPARE(chip->day().date(), target);
    QTRY_COMPARE(QApplication::focusWidget(), chip);
    QVERIFY(FocusRing::shown(chip));
    QVERIFY(s.editor());
}

void ChipKeysTest::escapeClosesTheMonthOnly()
{
    EditorByKeys s;
    QVERIFY(s.open());
    DayChip* chip = s.editor()->whenPicker()->startDayChip();
    const QDateTime start = s.editor()->draft().start;
    QVERIFY(s.tabTo(chip));
    keyIn(Qt::Key_Space);
    QTRY_COMPARE(keyboardAt(), chip->monthPicker());
    keyIn(Qt::Key_Left);

    // Escape: the month goes, the editor stays, nothing is picked, and the
    // keyboard is on the chip.
    keyIn(Qt::Key_Escape);
    QVERIFY(!chip->isOpen());
    QTRY_COMPARE(QApplication::focusWidget(), chip);
    QVERIFY(FocusRing::shown(chip));
    QVERIFY(s.editor());
    QCOMPARE(s.editor()->draft().start, start);
    // A second Escape is the editor's.
    keyIn(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !s.editor(); }));
}

void ChipKeysTest::timeChipsListTakesTheKeys()
{
    EditorByKeys s;
    QVERIFY(s.open());
    TimeChip* chip = s.editor()->whenPicker()->endTimeChip();
    const QDateTime start = s.editor()->draft().start;
    const QDateTime end = s.editor()->draft().end;
    QVERIFY(s.tabTo(chip));
    keyIn(Qt::Key_Space);
    QVERIFY(chip->isOpen());
    // The typing field first, in its ring.
    QTRY_COMPARE(keyboardAt(), chip->field());
    QVERIFY(FocusRing::shown(chip->field()));
    // No row of the list stands for the focus meanwhile.
    QCOMPARE(chip->list()->currentItem(), nullptr);

    // ↓ into the list, on the row of the chip's time; ↓ once more is 15
    // minutes later; Return picks it.
    keyIn(Qt::Key_Down);
    QListWidget* list = chip->list();
    QCOMPARE(keyboardAt(), list);
    QVERIFY(FocusRing::shown(list));
    QCOMPARE(list->currentItem()->text(), JaFormat::time(end));
    // Read as drawn: the time and the length it gives the event.
    QAccessibleInterface* row = findAccessible(accessibleOf(list), [&](QAccessibleInterface* i) {
        return i->role() == QAccessible::ListItem && i->state().focused;
    });
    QVERIFY(row);
    QCOMPARE(end.secsTo(start), -3600); // a new event lasts an hour
    QCOMPARE(accessibleName(row), JaFormat::time(end) + u"、1時間"_s);
    keyIn(Qt::Key_Down);
    QCOMPARE(list->currentItem()->text(), JaFormat::time(end.addSecs(15 * 60)));
    keyIn(Qt::Key_Return);
    QVERIFY(!chip->isOpen());
    QCOMPARE(s.editor()->draft().end, end.addSecs(15 * 60));
    QCOMPARE(s.editor()->draft().start, start);
    QTRY_COMPARE(QApplication::focusWidget(), chip);
    QVERIFY(FocusRing::shown(chip));

    // Opened again: ↑ from the list's top row goes back to the field;
    // Escape closes the list only.
    settled(s.window);
    keyIn(Qt::Key_Return);
    QTRY_COMPARE(keyboardAt(), chip->field());
    keyIn(Qt::Key_Down);
    QCOMPARE(keyboardAt(), chip->list());
    keyIn(Qt::Key_Home);
    QCOMPARE(chip->list()->currentRow(), 0);
    keyIn(Qt::Key_Up);
    QCOMPARE(keyboardAt(), chip->field());
    QCOMPARE(chip->list()->currentItem(), nullptr);
    // Tab goes into the list as ↓ does.
    keyIn(Qt::Key_Tab);
    QCOMPARE(keyboardAt(), chip->list());
    QTRY_VERIFY(chip->list()->currentItem());
    QCOMPARE(chip->list()->currentItem()->text(), JaFormat::time(end.addSecs(15 * 60)));
    keyIn(Qt::Key_Escape);
    QVERIFY(!chip->isOpen());
    QTRY_COMPARE(QApplication::focusWidget(), chip);
    QVERIFY(s.editor());
    QCOMPARE(s.editor()->draft().end, end.addSecs(15 * 60));
}

void ChipKeysTest::reminderMenuOpensOnItsChoice()
{
    EditorByKeys s;
    QVERIFY(s.open());
    ReminderPicker* reminder = s.editor()->reminderPicker();
    QMenu* menu = reminder->menu();
    QVERIFY(s.tabTo(reminder->button()));

    // The menu runs a loop of its own: what is seen in it is noted there.
    struct Seen {
        QString active;
        bool marked = false;
        QString afterDown;
    };
    // `moves` walk the menu, `last` ends it.
    const auto inMenu = [menu](Seen& seen, QList<int> moves, int last) {
        QTimer::singleShot(0, menu, [menu, &seen, moves, last] {
            if (!menu->isVisible())
                return;
            if (QAction* a = menu->activeAction()) {
                seen.active = a->text();
                seen.marked = a->isChecked();
            }
            for (int k : moves)
                QTest::keyClick(menu, Qt::Key(k));
            if (QAction* a = menu->activeAction())
                seen.afterDown = a->text();
            QTest::keyClick(menu, Qt::Key(last));
        });
    };

    // Space opens it on the marked entry; ↓ past the divider is "予定の時刻",
    // which Return picks.
    Seen first;
    inMenu(first, {Qt::Key_Down}, Qt::Key_Return);
    keyIn(Qt::Key_Space);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY2(first.active.startsWith(u"いつもの"_s), qPrintable(first.active));
    QVERIFY(first.marked);
    QCOMPARE(first.afterDown, u"予定の時刻"_s);
    QCOMPARE(s.editor()->draft().reminderMinutes, std::optional<QList<int>>(QList<int>{0}));
    backInTheWindow(s.window);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(reminder->button()));

    // Return opens it on the new choice; Escape closes the menu only.
    Seen second;
    inMenu(second, {}, Qt::Key_Escape);
    keyIn(Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(second.active, u"予定の時刻"_s);
    backInTheWindow(s.window);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(reminder->button()));
    QVERIFY(s.editor());
    QCOMPARE(s.editor()->draft().reminderMinutes, std::optional<QList<int>>(QList<int>{0}));
}

TESSALY_TEST_MAIN(ChipKeysTest)
#include "ChipKeysTest.moc"
