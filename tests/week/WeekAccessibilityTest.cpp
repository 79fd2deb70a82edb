// The week as a screen reader reads it: every event block, all-day chip,
// due chip and day title is an accessible child named by what it shows,
// with its role, states and actions; pressing it does what a click does;
// a selection, a move by the keys and a new week are spoken.

#include "design/OrbanaAppearance.h"
#include "fakes/FakeGitHub.h"
#include "github/GitHubAuth.h"
#include "github/GitHubModel.h"
#include "model/ModelTestBed.h"
#include "support/AccessibleTree.h"
#include "support/TestHome.h"
#include "week/AllDayBand.h"
#include "week/DayChip.h"
#include "week/EventEditor.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"
#include "week/DueBand.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"
#include "week/WeekHeader.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The bed's week: Sunday 6 to Saturday 12 December 2026, today Wednesday 9
// at 9:00 (Asia/Tokyo).
const QDate spokenSunday = thisSunday();

QString spokenDueMarker(const QDate& day)
{
    return u"直すこと\n\n<!-- tessaly-due: "_s + day.toString(Qt::ISODate) + u" -->"_s;
}

// Both models against the fakes and the grid: a timed event with a place,
// an all-day event over two days, a holiday on Saturday (its calendar
// shown), an overdue issue and one due on Friday.
struct SpokenWeek {
    ModelTestBed bed;
    FakeGitHub github;
    std::unique_ptr<GitHubModel> githubModel;
    std::unique_ptr<WeekGrid> grid;

    bool start()
    {
        bed.google.calendar().addEvent(
            ModelTestBed::Primary,
            {{u"summary"_s, u"定例"_s},
             {u"location"_s, u"会議室A"_s},
             {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 10))}}},
             {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 11))}}}});
        bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(wednesday.addDays(1), 9), at(wednesday.addDays(1), 9, 30));
        bed.addAllDay(ModelTestBed::Primary, u"合宿"_s, spokenSunday.addDays(1), spokenSunday.addDays(3));
        bed.addAllDay(ModelTestBed::Holidays, u"勤労の日"_s, spokenSunday.addDays(6), spokenSunday.addDays(7));
        github.addRepo(u"acme/widgets"_s);
        github.addIssue(u"acme/widgets"_s, u"昨日まで"_s, spokenDueMarker(wednesday.addDays(-1)));
        github.addIssue(u"acme/widgets"_s, u"金曜まで"_s, spokenDueMarker(wednesday.addDays(2)));
        if (!bed.listening() || !github.listen())
            return false;
        github.useForApp();
        Keychain::write(GitHubAuth::tokenAccount, github.token);
        bed.makeModel();
        for (const CalendarInfo& c : bed.model->calendars())
            if (c.id == ModelTestBed::Holidays)
                bed.model->setVisible(c, true);
        bed.settle();
        githubModel = std::make_unique<GitHubModel>(bed.clock);
        if (!waitUntil([&] { return !githubModel->loading(); }))
            return false;
        grid = std::make_unique<WeekGrid>(*bed.model, *githubModel);
        grid->setReduceMotion(true);
        grid->resize(1180, 700);
        grid->show();
        if (!QTest::qWaitForWindowExposed(grid.get()))
            return false;
        // The first due chip took the keyboard as the window came: the
        // table reads the chips as they are without it.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        return true;
    }

    ~SpokenWeek()
    {
        grid.reset();
        githubModel.reset();
    }

    CalendarModel& model() { return *bed.model; }

    const CalendarEvent* event(const QString& title)
    {
        for (const CalendarEvent& e : model().weekEvents())
            if (e.title == title)
                return &e;
        return nullptr;
    }
};

QString selectedTitle(const CalendarModel& model)
{
    if (!model.selected())
        return {};
    if (const CalendarEvent* e = model.selected()->event())
        return e->title;
    const Deadline* d = model.selected()->deadline();
    return d->issue() ? d->issue()->title : d->milestone()->title;
}

} // namespace

class WeekAccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void whatTheWeekDraws_data();
    void whatTheWeekDraws();
    void theScrollAreaIsNoTabStop();
    void aSelectionIsSpoken();
    void aMoveByKeysIsSpoken();
    void aNewWeekIsSpoken();
    void dueChipsTakeTheKeyboard();
    void editorFieldsAreNamedByTheirLabels();
};

void WeekAccessibilityTest::whatTheWeekDraws_data()
{
    QTest::addColumn<QString>("part"); // hours, allDay, header, dues
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("selects"); // what pressing selects ("" for none)
    QTest::addColumn<QDate>("goesTo");    // the week pressing a title shows

    const QStringList block{pressAction(), QAccessibleActionInterface::showMenuAction()};
    // A chip is a widget of its own: it also takes the keyboard when asked.
    const QStringList chip = block + QStringList{QAccessibleActionInterface::setFocusAction()};
    QTest::newRow("event with a place") << u"hours"_s << u"定例、12月9日(水) 10:00–11:00、会議室A"_s
                                        << int(QAccessible::Button) << u"focusable selectable"_s << block
                                        << u"自分"_s << u"定例"_s << QDate();
    QTest::newRow("event without one") << u"hours"_s << u"朝会、12月10日(木) 9:00–9:30"_s << int(QAccessible::Button)
                                       << u"focusable selectable"_s << block << u"自分"_s << u"朝会"_s << QDate();
    QTest::newRow("all-day chip, first day") << u"allDay"_s << u"合宿、12月7日(月) 終日"_s
                                             << int(QAccessible::Button) << u"focusable selectable"_s << block
                                             << u"自分"_s << u"合宿"_s << QDate();
    QTest::newRow("all-day chip, second day") << u"allDay"_s << u"合宿、12月8日(火) 終日"_s
                                              << int(QAccessible::Button) << u"focusable selectable"_s << block
                                              << u"自分"_s << u"合宿"_s << QDate();
    QTest::newRow("today's title") << u"header"_s << u"2026年12月9日 水曜日、今日"_s
                                   << int(QAccessible::ColumnHeader) << u"focusable"_s << QStringList{pressAction()}
                                   << QString() << QString() << wednesday;
    QTest::newRow("a holiday's title") << u"header"_s << u"2026年12月12日 土曜日、勤労の日"_s
                                       << int(QAccessible::ColumnHeader) << u"focusable"_s
                                       << QStringList{pressAction()} << QString() << QString() << spokenSunday.addDays(6);
    QTest::newRow("a plain title") << u"header"_s << u"2026年12月7日 月曜日"_s << int(QAccessible::ColumnHeader)
                                   << u"focusable"_s << QStringList{pressAction()} << QString() << QString() << spokenSunday.addDays(1);
    // Said with the day it stands on: an overdue item stands on today too.
    QTest::newRow("overdue due chip") << u"dues"_s << u"widgets#1 昨日まで、12月8日(火)"_s << int(QAccessible::Button)
                                      << u"focusable selectable"_s << chip
                                      << u"期日：2026-12-08（過ぎています）、押すと詳細、2回押すと GitHub で開く"_s
                                      << u"昨日まで"_s << QDate();
    QTest::newRow("overdue due chip on today") << u"dues"_s << u"widgets#1 昨日まで、12月9日(水)"_s
                                               << int(QAccessible::Button) << u"focusable selectable"_s << chip
                                               << u"期日：2026-12-08（過ぎています）、押すと詳細、2回押すと GitHub で開く"_s
                                               << u"昨日まで"_s << QDate();
    QTest::newRow("due chip") << u"dues"_s << u"widgets#2 金曜まで、12月11日(金)"_s << int(QAccessible::Button)
                              << u"focusable selectable"_s << chip
                              << u"期日：2026-12-11、押すと詳細、2回押すと GitHub で開く"_s << u"金曜まで"_s << QDate();
}

void WeekAccessibilityTest::whatTheWeekDraws()
{
    QFETCH(QString, part);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, states);
    QFETCH(QStringList, actions);
    QFETCH(QString, description);
    QFETCH(QString, selects);
    QFETCH(QDate, goesTo);

    AccessibleEvents screenReader;
    SpokenWeek w;
    QVERIFY(w.start());
    QWidget* widget = part == u"hours"_s    ? static_cast<QWidget*>(w.grid->hourArea())
                      : part == u"allDay"_s ? static_cast<QWidget*>(w.grid->allDayBand())
                      : part == u"header"_s ? static_cast<QWidget*>(w.grid->header())
                                            : static_cast<QWidget*>(w.grid->dueBand());
    QAccessibleInterface* found = findAccessible(accessibleOf(widget), name);
    QVERIFY2(found, qPrintable(name));
    QCOMPARE(int(found->role()), role);
    QCOMPARE(accessibleStates(found), states);
    QCOMPARE(accessibleActions(found), actions);
    QCOMPARE(found->text(QAccessible::Description), description);
    // It stands where it is drawn, inside its widget.
    QVERIFY(!found->rect().isEmpty());
    QVERIFY(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(found->rect()));

    // Pressing it does what a click does.
    QVERIFY(doAccessibleAction(found, pressAction()));
    if (!selects.isEmpty()) {
        QCOMPARE(selectedTitle(w.model()), selects);
        QVERIFY(found->state().selected);
    } else {
        QCOMPARE(w.model().anchor().date(), goesTo);
    }
}

void WeekAccessibilityTest::theScrollAreaIsNoTabStop()
{
    SpokenWeek w;
    QVERIFY(w.start());
    QCOMPARE(w.grid->scrollArea()->focusPolicy(), Qt::ClickFocus);
}

void WeekAccessibilityTest::aSelectionIsSpoken()
{
    AccessibleEvents screenReader;
    SpokenWeek w;
    QVERIFY(w.start());
    // Made elsewhere (a search result, the model) while the keyboard is not
    // in the week: the selection is told, and nothing is spoken as focused.
    w.model().setSelected(Selected(*w.event(u"定例"_s)));
    QCOMPARE(screenReader.named(QAccessible::Focus), QStringList());
    QCOMPARE(screenReader.named(QAccessible::SelectionAdd),
             QStringList{u"定例、12月9日(水) 10:00–11:00、会議室A"_s});
    // With the keyboard in the events, the selection is where it is.
    w.grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.grid.get()));
    w.grid->hourArea()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(screenReader.named(QAccessible::Focus), QStringList{u"定例、12月9日(水) 10:00–11:00、会議室A"_s});
    screenReader.clear();
    w.model().setSelected(Selected(*w.event(u"合宿"_s)));
    QCOMPARE(screenReader.named(QAccessible::SelectionRemove),
             QStringList{u"定例、12月9日(水) 10:00–11:00、会議室A"_s});
    QCOMPARE(screenReader.named(QAccessible::SelectionAdd), QStringList{u"合宿、12月7日(月) 終日"_s});
    QCOMPARE(accessibleOf(w.grid->allDayBand())->focusChild()->text(QAccessible::Name), u"合宿、12月7日(月) 終日"_s);
}

void WeekAccessibilityTest::aMoveByKeysIsSpoken()
{
    AccessibleEvents screenReader;
    SpokenWeek w;
    QVERIFY(w.start());
    w.model().setSelected(Selected(*w.event(u"定例"_s)));
    // The keyboard on the event.
    w.grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.grid.get()));
    w.grid->hourArea()->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    screenReader.clear();
    // What Alt+↓ does: 15 minutes later, at once on screen.
    w.model().moveSelected(15, 0);
    QTRY_COMPARE(screenReader.named(QAccessible::Focus),
                 QStringList{u"定例、12月9日(水) 10:15–11:15、会議室A"_s});
    screenReader.clear();
    // Alt+→: a day later, in the next column.
    w.model().moveSelected(0, 1);
    QTRY_COMPARE(screenReader.named(QAccessible::Focus),
                 QStringList{u"定例、12月10日(木) 10:15–11:15、会議室A"_s});
    w.bed.settle();
}

void WeekAccessibilityTest::aNewWeekIsSpoken()
{
    AccessibleEvents screenReader;
    SpokenWeek w;
    QVERIFY(w.start());
    // The keyboard in the week's day titles.
    w.grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.grid.get()));
    w.grid->header()->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    screenReader.clear();
    // Nothing selected: the new week's first day.
    w.model().move(1);
    w.bed.settle();
    QCOMPARE(screenReader.named(QAccessible::Focus).value(0), u"2026年12月13日 日曜日"_s);
    w.model().move(-1);
    w.bed.settle();
    // Back in this week: the day the keyboard is on (today), once; an event
    // selected meanwhile is not spoken, the keyboard not being on it.
    w.model().setSelected(Selected(*w.event(u"朝会"_s)));
    w.model().move(1);
    w.bed.settle();
    screenReader.clear();
    w.model().move(-1);
    w.bed.settle();
    QCOMPARE(screenReader.named(QAccessible::Focus), QStringList{u"2026年12月9日 水曜日、今日"_s});
}

void WeekAccessibilityTest::dueChipsTakeTheKeyboard()
{
    SpokenWeek w;
    QVERIFY(w.start());
    const int friday = int(spokenSunday.daysTo(wednesday.addDays(2)));
    DueChip* chip = w.grid->dueBand()->chips(friday).value(0);
    QVERIFY(chip);
    chip->setFocus(Qt::TabFocusReason);
    QVERIFY(chip->hasFocus());
    // The band's one Tab stop is the chip the keyboard is on.
    QVERIFY(chip->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(chip, Qt::Key_Space);
    QCOMPARE(selectedTitle(w.model()), u"金曜まで"_s);
}

void WeekAccessibilityTest::editorFieldsAreNamedByTheirLabels()
{
    AccessibleEvents screenReader;
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    model.newEvent(at(wednesday, 19), at(wednesday, 20));
    QWidget window;
    auto* editor = new EventEditor(model, &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(editor);
    window.resize(320, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(accessibleName(accessibleOf(editor->titleField())), u"題名"_s);
    QCOMPARE(accessibleName(accessibleOf(editor->locationField())), u"場所"_s);
    QCOMPARE(accessibleName(accessibleOf(editor->notesField())), u"説明"_s);
    // The chips say which end of the event they set.
    WhenPicker* when = editor->whenPicker();
    QCOMPARE(accessibleName(accessibleOf(when->startDayChip())), u"開始日 12月9日(水)"_s);
    QCOMPARE(accessibleName(accessibleOf(when->startTimeChip())), u"開始時刻 19:00"_s);
    QCOMPARE(accessibleName(accessibleOf(when->endTimeChip())), u"終了時刻 20:00（1時間）"_s);
    // Moved by a pick, they say so still.
    when->setEnd(at(wednesday, 21));
    QCOMPARE(accessibleName(accessibleOf(when->endTimeChip())), u"終了時刻 21:00（2時間）"_s);
    when->setAllDay(true);
    QCOMPARE(accessibleName(accessibleOf(when->endDayChip())), u"終了日 12月9日(水)"_s);
    bed.settle();
}

TESSALY_TEST_MAIN(WeekAccessibilityTest)
#include "WeekAccessibilityTest.moc"
