/*
 * Checks which key presses become undo, delete or a move through the GitHub tab, and which are
 * left to the widget with the focus. It does so at two levels. A data table feeds hand-made facts
 * to the pure decision function, one row per key and situation, without any window. The remaining
 * tests build a real window with a calendar model and one event, install the shared monitor and
 * send key clicks, then look at the model, the fake Google calendar or the widget that should have
 * had the key. Those tests need the window to be active before the first key.
 */
#include "app/KeyMonitor.h"
#include "app/WidgetWindowFrame.h"
#include "model/ModelTestBed.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include "github/GitHubModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Action = KeyMonitor::Action;
using NavKey = KeyMonitor::NavKey;
using Decision = KeyMonitor::Decision;
using Facts = KeyMonitor::Facts;

// QTest carries the columns of a data table as metatypes; this is how both structs get from
// decide_data() to the QFETCH lines in decide().
Q_DECLARE_METATYPE(KeyMonitor::Facts)
Q_DECLARE_METATYPE(KeyMonitor::Decision)

namespace {

// On macOS Qt reports ⌘ as ControlModifier and ⌃ as MetaModifier, so the names here follow Qt and
// not the key caps.
constexpr auto Ctrl = Qt::ControlModifier; // ⌘
constexpr auto Meta = Qt::MetaModifier;    // ⌃
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;   // ⌥

// A key press in the main window on the calendar tab, with an undo step
// and an event selected.
Facts base(int key, Qt::KeyboardModifiers modifiers = {})
{
    // The fields not set here (keyWindow, sheet, mini, textEditing, githubTab) keep the defaults
    // of Facts. The undo and delete rows count on these defaults tripping no guard.
    Facts f;
    f.key = key;
    f.modifiers = modifiers;
    f.canUndo = true;
    f.eventSelected = true;
    f.mainWindow = true;
    f.navigator = true;
    return f;
}

// Takes the facts by value, so a row's change stays in that row.
Facts with(Facts f, const std::function<void(Facts&)>& change)
{
    change(f);
    return f;
}

// A default Decision means that the key is left alone and goes on to the focused widget.
const Decision pass{};
const Decision undo{Action::Undo};
const Decision del{Action::DeleteSelected};
Decision nav(NavKey k)
{
    return {Action::Navigate, k};
}

} // namespace

class KeyMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decide_data();
    void decide();

    void undoThroughTheWindow();
    void deleteThroughTheWindow_data();
    void deleteThroughTheWindow();
    void textFieldKeepsItsKeys();
    void dialogUpPassesEverything();
    void shortcutDoesNotStealUndo();
};

void KeyMonitorTest::decide_data()
{
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<Decision>("expected");

    // base() selects an event, so this clears it again: on the GitHub tab the rows start with no
    // event selected, and the one row that needs an event there sets it back.
    const auto github = [](Facts f) {
        f.githubTab = true;
        f.eventSelected = false;
        return f;
    };

    // Undo keys.
    QTest::newRow("Ctrl+Z undoes") << base(Qt::Key_Z, Ctrl) << undo;
    QTest::newRow("Meta+Z undoes") << base(Qt::Key_Z, Meta) << undo;
    QTest::newRow("Shift+Ctrl+T undoes") << base(Qt::Key_T, Shift | Ctrl) << undo;
    QTest::newRow("Shift+Meta+T undoes") << base(Qt::Key_T, Shift | Meta) << undo;
    // Keypad keys arrive with KeypadModifier added; it must not count as a further modifier, or
    // this press would no longer match plain Ctrl+Z.
    QTest::newRow("Ctrl+Z on the keypad undoes") << base(Qt::Key_Z, Ctrl | Qt::KeypadModifier) << undo;
    QTest::newRow("Ctrl+Z with nothing to undo passes")
        << with(base(Qt::Key_Z, Ctrl), [](Facts& f) { f.canUndo = false; }) << pass;
    QTest::newRow("Shift+Ctrl+Z passes") << base(Qt::Key_Z, Shift | Ctrl) << pass;
    QTest::newRow("Alt+Ctrl+Z passes") << base(Qt::Key_Z, Alt | Ctrl) << pass;
    // Either of the two modifiers undoes, but not both together.
    QTest::newRow("Ctrl+Meta+Z passes") << base(Qt::Key_Z, Ctrl | Meta) << pass;
    QTest::newRow("Ctrl+T passes") << base(Qt::Key_T, Ctrl) << pass;
    QTest::newRow("Shift+T passes") << base(Qt::Key_T, Shift) << pass;
    QTest::newRow("plain Z passes") << base(Qt::Key_Z) << pass;
    QTest::newRow("plain T passes") << base(Qt::Key_T) << pass;
    QTest::newRow("plain Z on the GitHub tab passes") << github(base(Qt::Key_Z)) << pass;

    // Delete keys.
    QTest::newRow("Backspace deletes") << base(Qt::Key_Backspace) << del;
    QTest::newRow("Delete deletes") << base(Qt::Key_Delete) << del;
    QTest::newRow("Ctrl+Backspace passes") << base(Qt::Key_Backspace, Ctrl) << pass;
    QTest::newRow("Alt+Delete passes") << base(Qt::Key_Delete, Alt) << pass;
    QTest::newRow("Delete with a due item selected passes")
        << with(base(Qt::Key_Delete), [](Facts& f) { f.eventSelected = false; }) << pass;
    // Only navigation depends on mainWindow: Delete and Ctrl+Z still act with it false, while Down
    // passes further below.
    QTest::newRow("Delete works in another window of the application")
        << with(base(Qt::Key_Delete), [](Facts& f) { f.mainWindow = false; }) << del;
    QTest::newRow("Ctrl+Z works in another window of the application")
        << with(base(Qt::Key_Z, Ctrl), [](Facts& f) { f.mainWindow = false; }) << undo;

    // GitHub keys.
    QTest::newRow("Up on the GitHub tab") << github(base(Qt::Key_Up)) << nav(NavKey::Up);
    QTest::newRow("Down on the GitHub tab") << github(base(Qt::Key_Down)) << nav(NavKey::Down);
    QTest::newRow("Left on the GitHub tab") << github(base(Qt::Key_Left)) << nav(NavKey::Left);
    QTest::newRow("Right on the GitHub tab") << github(base(Qt::Key_Right)) << nav(NavKey::Right);
    QTest::newRow("Return on the GitHub tab") << github(base(Qt::Key_Return)) << nav(NavKey::Enter);
    QTest::newRow("keypad Up on the GitHub tab") << github(base(Qt::Key_Up, Qt::KeypadModifier)) << nav(NavKey::Up);
    // Qt::Key_Enter is the keypad's key and differs from Qt::Key_Return, which does navigate.
    QTest::newRow("keypad Enter passes") << github(base(Qt::Key_Enter)) << pass;
    QTest::newRow("Alt+Down on the GitHub tab passes") << github(base(Qt::Key_Down, Alt)) << pass;
    QTest::newRow("Down on the calendar tab passes") << base(Qt::Key_Down) << pass;
    QTest::newRow("Down outside the main window passes")
        << with(github(base(Qt::Key_Down)), [](Facts& f) { f.mainWindow = false; }) << pass;
    QTest::newRow("Down without a navigator passes")
        << with(github(base(Qt::Key_Down)), [](Facts& f) { f.navigator = false; }) << pass;
    QTest::newRow("Delete on the GitHub tab with an event selected deletes")
        << with(github(base(Qt::Key_Delete)), [](Facts& f) { f.eventSelected = true; }) << del;
    QTest::newRow("letters on the GitHub tab pass") << github(base(Qt::Key_J)) << pass;

    // The guards come first.
    for (const auto& [name, guard] : std::initializer_list<std::pair<const char*, std::function<void(Facts&)>>>{
             {"inactive window", [](Facts& f) { f.keyWindow = false; }},
             {"dialog up", [](Facts& f) { f.sheet = true; }},
             {"mini mode", [](Facts& f) { f.mini = true; }},
             {"text editing", [](Facts& f) { f.textEditing = true; }},
         }) {
        // Without the guard these three presses give undo, delete and Down, so a pass can come
        // only from the guard. Four guards make twelve rows.
        QTest::addRow("%s: Ctrl+Z passes", name) << with(base(Qt::Key_Z, Ctrl), guard) << pass;
        QTest::addRow("%s: Delete passes", name) << with(base(Qt::Key_Delete), guard) << pass;
        QTest::addRow("%s: Down on the GitHub tab passes", name) << with(github(base(Qt::Key_Down)), guard) << pass;
    }
}

void KeyMonitorTest::decide()
{
    QFETCH(Facts, facts);
    QFETCH(Decision, expected);
    const Decision got = KeyMonitor::decide(facts);
    // The enums are compared as ints, and navKey only for Navigate, as it carries no meaning in
    // the other decisions.
    QCOMPARE(int(got.action), int(expected.action));
    if (expected.action == Action::Navigate)
        QCOMPARE(int(got.navKey), int(expected.navKey));
}

namespace {

// A calendar model with one event of the shown week in a window that the
// model knows as its main window.
struct KeyScene {
    // Members are destroyed in reverse order: the window goes first, with its child widgets, then
    // github, then bed.
    ModelTestBed bed;
    GitHubModel github;
    QWidget window;
    QWidget* focus;

    KeyScene()
    {
        // The event goes in before makeModel(): the tests call weekEvents().constFirst() without
        // waiting, and that needs a list that is not empty.
        bed.addTimed(ModelTestBed::Primary, u"打ち合わせ"_s, at(wednesday, 10), at(wednesday, 11));
        bed.makeModel();
        bed.model->setWindow(new WidgetWindowFrame(&window));
        // A bare widget does nothing with these keys itself, so whatever a press changes in the
        // model comes from the monitor.
        focus = new QWidget(&window);
        focus->setFocusPolicy(Qt::StrongFocus);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // The window may not be active yet. Qt then remembers this widget and gives it the focus
        // on activation, which is why the tests check active() before sending keys.
        focus->setFocus();
        KeyMonitor::shared().install(*bed.model, github);
    }

    // Left for each test to verify: a QVERIFY in the constructor would return from the constructor
    // only, and the test would run on.
    bool active() { return QTest::qWaitForWindowActive(&window); }

    void select()
    {
        bed.model->setSelected(Selected(bed.model->weekEvents().constFirst()));
    }
};

} // namespace

void KeyMonitorTest::undoThroughTheWindow()
{
    KeyScene s;
    QVERIFY(s.active());
    s.select();
    // A copy from before the move, so event.start stays 10:00 for the comparison after the undo.
    const CalendarEvent event = s.bed.model->weekEvents().constFirst();
    s.bed.model->move(event, event.start.addSecs(3600));
    // The undo step is not awaited in real time alone: the test clock goes 700 ms on, then the
    // stack is polled until it holds the step.
    s.bed.clock.advance(std::chrono::milliseconds(700));
    QVERIFY(waitUntil([&] { return !s.bed.model->undoStack().isEmpty(); }));
    s.bed.settle();

    QTest::keyClick(s.focus, Qt::Key_Z, Qt::ControlModifier);
    // The step leaves the stack during the key press itself, so there is no wait here; the event's
    // return from 11:00 to 10:00 is waited for.
    QVERIFY(s.bed.model->undoStack().isEmpty());
    QVERIFY(waitUntil([&] {
        return !s.bed.model->weekEvents().isEmpty() && s.bed.model->weekEvents().constFirst().start == event.start;
    }));
    s.bed.settle();
    // Nothing left to undo: the key goes on.
    QTest::keyClick(s.focus, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(s.bed.model->undoStack().isEmpty());
}

void KeyMonitorTest::deleteThroughTheWindow_data()
{
    QTest::addColumn<bool>("deletedElsewhere");
    QTest::newRow("at Google") << false;
    // Google answers 410: deleted, as the key asked.
    QTest::newRow("deleted on another device already") << true;
}

void KeyMonitorTest::deleteThroughTheWindow()
{
    QFETCH(bool, deletedElsewhere);
    KeyScene s;
    QVERIFY(s.active());
    if (deletedElsewhere) {
        // Cancels the event at the fake Google behind the model's back. The model still shows it,
        // so the size checks below expect 1 in both rows.
        const CalendarEvent event = s.bed.model->weekEvents().constFirst();
        QVERIFY(s.bed.google.calendar().changeEvent(event.calendarID, event.googleEventID(),
                                                    {{u"status"_s, u"cancelled"_s}}));
    }
    // Nothing selected: nothing happens.
    QTest::keyClick(s.focus, Qt::Key_Delete);
    s.bed.settle();
    QCOMPARE(s.bed.model->weekEvents().size(), 1);

    s.select();
    // The event is selected now, so only the modifier keeps it from being deleted.
    QTest::keyClick(s.focus, Qt::Key_Delete, Qt::ControlModifier);
    s.bed.settle();
    QCOMPARE(s.bed.model->weekEvents().size(), 1);

    QTest::keyClick(s.focus, Qt::Key_Backspace);
    QVERIFY(waitUntil([&] { return s.bed.model->weekEvents().isEmpty(); }));
    s.bed.settle();
    QVERIFY(s.bed.google.calendar().events(ModelTestBed::Primary).isEmpty());
    QVERIFY2(!s.bed.model->problem(), qPrintable(s.bed.model->problem() ? s.bed.model->problem()->message : QString()));
    // Both rows expect the same notice and no problem: an event already gone counts as deleted.
    QCOMPARE(s.bed.model->changeNotice(), std::optional<QString>(u"「打ち合わせ」を削除しました"_s));
}

void KeyMonitorTest::textFieldKeepsItsKeys()
{
    KeyScene s;
    auto* field = new QLineEdit(&s.window);
    field->show();
    QVERIFY(s.active());
    // With an event selected, Backspace would delete it if the monitor did not notice the text
    // field.
    s.select();
    field->setFocus();
    field->setText(u"abc"_s);
    // Cursor to the end without selecting, so Backspace takes just the "c".
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), u"ab"_s);
    s.bed.settle();
    QCOMPARE(s.bed.model->weekEvents().size(), 1);
}

void KeyMonitorTest::dialogUpPassesEverything()
{
    KeyScene s;
    QVERIFY(s.active());
    s.select();
    auto* box = new QMessageBox(QMessageBox::Question, u"t"_s, u"m"_s, QMessageBox::Cancel, &s.window);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the test can go on to send keys while the dialog
    // is up.
    box->open();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::keyClick(box, Qt::Key_Delete);
    s.bed.settle();
    QCOMPARE(s.bed.model->weekEvents().size(), 1);
    box->done(0);
    // The box is also a child of the scene's window; deleting it here takes it off the parent's
    // list, so it is not deleted twice.
    delete box;
}

void KeyMonitorTest::shortcutDoesNotStealUndo()
{
    KeyScene s;
    int fired = 0;
    auto* shortcut = new QShortcut(QKeySequence::Undo, &s.window);
    connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    QVERIFY(s.active());
    // Nothing to undo: the window's own shortcut gets the key.
    QTest::keyClick(s.focus, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fired, 1);

    // Moving the event from 10:00 to 10:30 gives the monitor something to undo; the same key must
    // then reach the model and leave fired at 1.
    const CalendarEvent event = s.bed.model->weekEvents().constFirst();
    s.bed.model->move(event, event.start.addSecs(1800));
    s.bed.clock.advance(std::chrono::milliseconds(700));
    QVERIFY(waitUntil([&] { return !s.bed.model->undoStack().isEmpty(); }));
    s.bed.settle();
    QTest::keyClick(s.focus, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fired, 1);
    QVERIFY(s.bed.model->undoStack().isEmpty());
    s.bed.settle();
}

TESSALY_TEST_MAIN(KeyMonitorTest)
#include "KeyMonitorTest.moc"
