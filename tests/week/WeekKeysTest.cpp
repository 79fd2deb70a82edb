// The week by the keyboard alone: the day titles are one Tab stop and the
// events (all-day chips and timed blocks together) another; the arrows walk
// the events and select them as they go (← and → to the nearest day's event
// nearest in time, ↑ and ↓ through the day, the all-day chips first), Space
// and Return act as a click, a click leaves the focus on the event clicked,
// and the keyboard's event wears the focus ring and is the screen reader's
// focus.

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "model/ModelTestBed.h"
#include "support/AccessibleTree.h"
#include "support/Pixels.h"
#include "support/TestHome.h"
#include "week/AllDayBand.h"
#include "week/HourArea.h"
#include "week/WeekGrid.h"
#include "week/WeekHeader.h"
#include "week/WeekKeys.h"
#include "github/GitHubModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(tessaly::RovingFocus::Key)

namespace {

using Key = RovingFocus::Key;

// The bed's week (Sunday 6 to Saturday 12 December 2026, today Wednesday 9
// at 9:00) with: 合宿 all day Monday and Tuesday, リリース all day
// Wednesday; 朝会 9:00 (a meeting), 定例 10:00 and 振り返り 16:00 on Wednesday, 1on1
// 10:30 and 夕会 17:00 on Thursday, nothing on Friday, ランチ 12:00 on
// Saturday.
struct KeyWeek {
    ModelTestBed bed;
    std::unique_ptr<GitHubModel> github;
    QWidget window;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    WeekGrid* grid = nullptr;

    bool open()
    {
        const QDate monday = wednesday.addDays(-2);
        bed.addAllDay(ModelTestBed::Primary, u"合宿"_s, monday, monday.addDays(2));
        bed.addAllDay(ModelTestBed::Primary, u"リリース"_s, wednesday, wednesday.addDays(1));
        // (with a meeting: its block has a menu)
        bed.google.calendar().addEvent(
            ModelTestBed::Primary,
            {{u"summary"_s, u"朝会"_s},
             {u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s},
             {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 9))}}},
             {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(at(wednesday, 9, 30))}}}});
        bed.addTimed(ModelTestBed::Primary, u"定例"_s, at(wednesday, 10), at(wednesday, 11));
        bed.addTimed(ModelTestBed::Primary, u"振り返り"_s, at(wednesday, 16), at(wednesday, 17));
        bed.addTimed(ModelTestBed::Primary, u"1on1"_s, at(wednesday.addDays(1), 10, 30), at(wednesday.addDays(1), 11));
        bed.addTimed(ModelTestBed::Primary, u"夕会"_s, at(wednesday.addDays(1), 17), at(wednesday.addDays(1), 17, 30));
        bed.addTimed(ModelTestBed::Primary, u"ランチ"_s, at(wednesday.addDays(3), 12), at(wednesday.addDays(3), 13));
        bed.makeModel();
        github = std::make_unique<GitHubModel>(bed.clock);
        FocusWatch::install();
        before = new QPushButton(u"前"_s);
        after = new QPushButton(u"後"_s);
        grid = new WeekGrid(*bed.model, *github);
        grid->setReduceMotion(true);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(grid, 1);
        column->addWidget(after);
        window.resize(1180, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        before->setFocus(Qt::TabFocusReason);
        return before->hasFocus();
    }

    CalendarModel& model() { return *bed.model; }

    QString selected() const
    {
        const auto& s = bed.model->selected();
        return s && s->event() ? s->event()->title : QString();
    }

    // The keyboard's event: its title and the day of its column.
    QString place() const
    {
        const std::optional<WeekKeys::Place> p = grid->keyPlace();
        if (!p)
            return {};
        const QList<AllDayBand::Day>& band = grid->allDayBand()->days();
        for (const CalendarEvent& e : band.value(p->day).events)
            if (e.id == p->id)
                return e.title + u'/' + QString::number(band[p->day].start.date().day());
        const QList<HourArea::Day>& hours = grid->hourArea()->days();
        for (const CalendarEvent& e : hours.value(p->day).events)
            if (e.id == p->id)
                return e.title + u'/' + QString::number(hours[p->day].start.date().day());
        return {};
    }

    QString idOf(const QString& title) const
    {
        for (const CalendarEvent& e : bed.model->weekEvents())
            if (e.title == title)
                return e.id;
        return {};
    }

    // From the button before the grid, past the day titles, to the events.
    bool tabToTheEvents()
    {
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        return focus() == grid->allDayBand() || focus() == grid->hourArea();
    }

    QWidget* focus() const { return QApplication::focusWidget(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : &window, Qt::Key(key), modifiers);
    }

    // Where the keyboard's event is drawn, in the widget that has the focus.
    QRect placeRect() const
    {
        const std::optional<WeekKeys::Place> p = grid->keyPlace();
        if (!p)
            return {};
        if (focus() == grid->allDayBand())
            return grid->allDayBand()->chipRect(p->day, p->id).value_or(QRectF()).toAlignedRect();
        return grid->hourArea()->blockFrame(p->day, p->id).value_or(QRectF()).toAlignedRect();
    }
};

// What the screen reader was told last has the focus.
QString lastFocus(const AccessibleEvents& screenReader)
{
    return screenReader.named(QAccessible::Focus).value(screenReader.named(QAccessible::Focus).size() - 1);
}

QString focusedItemName(QWidget* widget)
{
    QAccessibleInterface* focused = findAccessible(accessibleOf(widget), [](QAccessibleInterface* i) {
        return !i->object() && i->state().focused;
    });
    return accessibleName(focused);
}

} // namespace

class WeekKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void steps_data();
    void steps();
    void tabStopsOnceOnTheTitlesAndOnceOnTheEvents();
    void arrowsWalkAndSelectTheEvents();
    void returnAndSpaceActAsAClick();
    void aClickLeavesTheFocusOnTheEvent();
    void theTitlesTakeTheArrows();
    void theWindowsKeysPass();
    void theKeyboardStaysOnAnEvent();
};

void WeekKeysTest::steps_data()
{
    QTest::addColumn<QString>("from"); // "day/id"
    QTest::addColumn<RovingFocus::Key>("key");
    QTest::addColumn<QString>("to"); // "" for nowhere

    // Monday: all-day a; Tuesday: all-day a, 9:00 b, 13:00 c; Wednesday:
    // nothing; Thursday: 8:00 d, 12:00 e, 18:00 f; Friday: all-day g, 11:00 h.
    QTest::newRow("down through the day") << u"2/b"_s << Key::Down << u"2/c"_s;
    QTest::newRow("down at the last") << u"2/c"_s << Key::Down << QString();
    QTest::newRow("up from the first block to the chip") << u"2/b"_s << Key::Up << u"2/a"_s;
    QTest::newRow("up at the first") << u"2/a"_s << Key::Up << QString();
    QTest::newRow("right skips the empty day, nearest in time") << u"2/b"_s << Key::Right << u"4/d"_s;
    QTest::newRow("right, the later one nearer") << u"2/c"_s << Key::Right << u"4/e"_s;
    QTest::newRow("from a chip to the next day's chip") << u"1/a"_s << Key::Right << u"2/a"_s;
    QTest::newRow("from a chip to the earliest block") << u"2/a"_s << Key::Right << u"4/d"_s;
    QTest::newRow("right, a block nearer than the chip") << u"4/d"_s << Key::Right << u"5/h"_s;
    QTest::newRow("left") << u"4/f"_s << Key::Left << u"2/c"_s;
    QTest::newRow("left at the first day") << u"1/a"_s << Key::Left << QString();
    QTest::newRow("right at the last day with items") << u"5/g"_s << Key::Right << QString();
    QTest::newRow("home") << u"4/f"_s << Key::Home << u"4/d"_s;
    QTest::newRow("end") << u"4/d"_s << Key::End << u"4/f"_s;
    QTest::newRow("page keys are not the items'") << u"4/d"_s << Key::PageDown << QString();
}

void WeekKeysTest::steps()
{
    QFETCH(QString, from);
    QFETCH(RovingFocus::Key, key);
    QFETCH(QString, to);
    // Blocks given out of time order: the keys go by time.
    const WeekKeys keys({{},
                         {{u"a"_s}, {}},
                         {{u"a"_s}, {{u"c"_s, 13 * 60}, {u"b"_s, 9 * 60}}},
                         {},
                         {{}, {{u"f"_s, 18 * 60}, {u"d"_s, 8 * 60}, {u"e"_s, 12 * 60}}},
                         {{u"g"_s}, {{u"h"_s, 11 * 60}}},
                         {}});
    const QStringList parts = from.split(u'/');
    const std::optional<WeekKeys::Place> step = keys.step({parts[0].toInt(), parts[1]}, key);
    QCOMPARE(step ? QString::number(step->day) + u'/' + step->id : QString(), to);
}

void WeekKeysTest::tabStopsOnceOnTheTitlesAndOnceOnTheEvents()
{
    KeyWeek w;
    QVERIFY(w.open());
    QList<QWidget*> stops;
    for (int i = 0; i < 6 && w.focus() != w.after; ++i) {
        w.key(Qt::Key_Tab);
        stops << w.focus();
    }
    // Today's first event, its chip: the all-day band holds the stop.
    QCOMPARE(stops, (QList<QWidget*>{w.grid->header(), w.grid->allDayBand(), w.after}));
    w.key(Qt::Key_Backtab);
    QCOMPARE(w.focus(), w.grid->allDayBand());
    QCOMPARE(w.place(), u"リリース/9"_s);
    // Nothing is selected by Tab alone.
    QCOMPARE(w.selected(), QString());

    // Once the keyboard is on a block, the hours hold the stop instead.
    w.key(Qt::Key_Down);
    QCOMPARE(w.focus(), w.grid->hourArea());
    w.before->setFocus(Qt::TabFocusReason);
    w.key(Qt::Key_Tab);
    w.key(Qt::Key_Tab);
    QCOMPARE(w.focus(), w.grid->hourArea());
    QCOMPARE(w.place(), u"朝会/9"_s);
    w.key(Qt::Key_Tab);
    QCOMPARE(w.focus(), w.after);
    w.bed.settle();
}

void WeekKeysTest::arrowsWalkAndSelectTheEvents()
{
    AccessibleEvents screenReader;
    KeyWeek w;
    QVERIFY(w.open());
    QVERIFY(w.tabToTheEvents());
    QCOMPARE(w.focus(), w.grid->allDayBand());
    // The ring and the screen reader's focus are on the keyboard's chip.
    QVERIFY(FocusRing::shown(w.grid->allDayBand()));
    QVERIFY(ringedAt(*w.grid->allDayBand(), w.placeRect()));
    QCOMPARE(focusedItemName(w.grid->allDayBand()), u"リリース、12月9日(水) 終日"_s);
    // (spoken once Qt has told of the band itself)
    QTRY_COMPARE(lastFocus(screenReader), u"リリース、12月9日(水) 終日"_s);

    struct Step {
        int key;
        QString place;
        QString spoken;
    };
    const QList<Step> walk{
        {Qt::Key_Down, u"朝会/9"_s, u"朝会、12月9日(水) 9:00–9:30・会議"_s},
        {Qt::Key_Down, u"定例/9"_s, u"定例、12月9日(水) 10:00–11:00"_s},
        {Qt::Key_Right, u"1on1/10"_s, u"1on1、12月10日(木) 10:30–11:00"_s},
        // Friday has nothing: Saturday's, nearest to 10:30.
        {Qt::Key_Right, u"ランチ/12"_s, u"ランチ、12月12日(土) 12:00–13:00"_s},
        {Qt::Key_Right, u"ランチ/12"_s, QString()}, // the last day: it stays
        {Qt::Key_Left, u"1on1/10"_s, u"1on1、12月10日(木) 10:30–11:00"_s},
        {Qt::Key_Left, u"定例/9"_s, u"定例、12月9日(水) 10:00–11:00"_s},
        {Qt::Key_Up, u"朝会/9"_s, u"朝会、12月9日(水) 9:00–9:30・会議"_s},
        {Qt::Key_Up, u"リリース/9"_s, u"リリース、12月9日(水) 終日"_s},
        // The same event in Tuesday's cell: the keys are there.
        {Qt::Key_Left, u"合宿/8"_s, u"合宿、12月8日(火) 終日"_s},
        {Qt::Key_End, u"合宿/8"_s, QString()},
        {Qt::Key_Left, u"合宿/7"_s, u"合宿、12月7日(月) 終日"_s},
    };
    for (const Step& step : walk) {
        screenReader.clear();
        w.key(step.key);
        const QString title = step.place.section(u'/', 0, 0);
        QCOMPARE(w.place(), step.place);
        QCOMPARE(w.selected(), title);
        QWidget* holder = title == u"リリース"_s || title == u"合宿"_s ? static_cast<QWidget*>(w.grid->allDayBand())
                                                                       : static_cast<QWidget*>(w.grid->hourArea());
        QCOMPARE(w.focus(), holder);
        QVERIFY(FocusRing::shown(holder));
        QVERIFY2(ringedAt(*holder, w.placeRect()), qPrintable(step.place));
        if (!step.spoken.isEmpty()) {
            QCOMPARE(focusedItemName(holder), step.spoken);
            QTRY_COMPARE(lastFocus(screenReader), step.spoken);
        }
    }
    // One focused item in the week: the chip, none of the blocks.
    QCOMPARE(focusedItemName(w.grid->hourArea()), QString());
    w.bed.settle();
}

void WeekKeysTest::returnAndSpaceActAsAClick()
{
    KeyWeek w;
    QVERIFY(w.open());
    QVERIFY(w.tabToTheEvents());
    QCOMPARE(w.selected(), QString());
    w.key(Qt::Key_Return);
    QCOMPARE(w.selected(), u"リリース"_s);
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    QCOMPARE(w.selected(), u"定例"_s);
    // Cleared elsewhere (the panel's close): Space selects it again.
    w.model().setSelected(std::nullopt);
    w.key(Qt::Key_Space);
    QCOMPARE(w.selected(), u"定例"_s);
    QCOMPARE(w.focus(), w.grid->hourArea());
    w.bed.settle();
}

void WeekKeysTest::aClickLeavesTheFocusOnTheEvent()
{
    AccessibleEvents screenReader;
    KeyWeek w;
    QVERIFY(w.open());
    HourArea* area = w.grid->hourArea();
    const QRectF frame = area->blockFrame(3, w.idOf(u"振り返り"_s)).value_or(QRectF());
    QVERIFY(!frame.isEmpty());
    w.grid->scrollArea()->ensureVisible(int(frame.center().x()), int(frame.center().y()));
    QTest::mouseClick(area, Qt::LeftButton, {}, frame.center().toPoint());
    QCOMPARE(w.selected(), u"振り返り"_s);
    QCOMPARE(w.focus(), area);
    QCOMPARE(w.place(), u"振り返り/9"_s);
    QCOMPARE(focusedItemName(area), u"振り返り、12月9日(水) 16:00–17:00"_s);
    QTRY_COMPARE(lastFocus(screenReader), u"振り返り、12月9日(水) 16:00–17:00"_s);
    // A click shows no ring; the keys go on from the event clicked, and show it.
    QVERIFY(!FocusRing::shown(area));
    QVERIFY(!ringedAt(*area, w.placeRect()));
    w.key(Qt::Key_Up);
    QCOMPARE(w.place(), u"定例/9"_s);
    QVERIFY(ringedAt(*area, w.placeRect()));

    // A click on a chip of the second day of an event: the keys are there.
    AllDayBand* band = w.grid->allDayBand();
    const std::optional<QRectF> chip = band->chipRect(2, w.idOf(u"合宿"_s));
    QVERIFY(chip);
    QTest::mouseClick(band, Qt::LeftButton, {}, chip->center().toPoint());
    QCOMPARE(w.focus(), band);
    QCOMPARE(w.place(), u"合宿/8"_s);
    QCOMPARE(focusedItemName(band), u"合宿、12月8日(火) 終日"_s);

    // Pressed by a screen reader while the focus is away, as a click: the
    // focus comes to the event, and goes nowhere else on the way.
    w.after->setFocus(Qt::TabFocusReason);
    QList<QWidget*> moves;
    const QMetaObject::Connection watch = connect(qApp, &QApplication::focusChanged, this,
                                                  [&](QWidget*, QWidget* now) { moves << now; });
    QVERIFY(doAccessibleAction(findAccessible(accessibleOf(area), u"1on1、12月10日(木) 10:30–11:00"_s), pressAction()));
    disconnect(watch);
    QCOMPARE(moves, QList<QWidget*>{area});
    QCOMPARE(w.selected(), u"1on1"_s);
    QCOMPARE(w.place(), u"1on1/10"_s);
    w.bed.settle();
}

void WeekKeysTest::theTitlesTakeTheArrows()
{
    AccessibleEvents screenReader;
    KeyWeek w;
    QVERIFY(w.open());
    w.key(Qt::Key_Tab);
    WeekHeader* header = w.grid->header();
    QCOMPARE(w.focus(), header);
    // Today's title first.
    QCOMPARE(header->keyboardIndex(), 3);
    QVERIFY(ringedAt(*header, header->cellRect(3).toAlignedRect().adjusted(2, 2, -2, -2)));
    QCOMPARE(focusedItemName(header), u"2026年12月9日 水曜日、今日"_s);
    w.key(Qt::Key_Right);
    QCOMPARE(header->keyboardIndex(), 4);
    QTRY_COMPARE(lastFocus(screenReader), u"2026年12月10日 木曜日"_s);
    QVERIFY(ringedAt(*header, header->cellRect(4).toAlignedRect().adjusted(2, 2, -2, -2)));
    w.key(Qt::Key_End);
    w.key(Qt::Key_Right);
    QCOMPARE(header->keyboardIndex(), 6);
    // Return as a click: the week table goes to that day.
    w.key(Qt::Key_Return);
    QCOMPARE(w.model().anchor().date(), wednesday.addDays(3));
    w.key(Qt::Key_Home);
    w.key(Qt::Key_Space);
    QCOMPARE(w.model().anchor().date(), wednesday.addDays(-3));
    w.bed.settle();
}

void WeekKeysTest::theWindowsKeysPass()
{
    KeyWeek w;
    QVERIFY(w.open());
    QVERIFY(w.tabToTheEvents());
    w.key(Qt::Key_Down);
    QCOMPARE(w.selected(), u"朝会"_s);
    // The modified arrows are not the events': a shortcut of the window
    // takes each.
    QStringList fired;
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Right), QKeySequence(Qt::ALT | Qt::Key_Down)}) {
        auto* shortcut = new QShortcut(keys, &w.window);
        connect(shortcut, &QShortcut::activated, this, [&fired, keys] { fired << keys.toString(); });
    }
    w.key(Qt::Key_Right, Qt::ControlModifier);
    w.key(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(fired, (QStringList{u"Ctrl+Right"_s, u"Alt+Down"_s}));
    QCOMPARE(w.selected(), u"朝会"_s);
    QCOMPARE(w.place(), u"朝会/9"_s);
    // The menu key (a context menu from the keyboard) opens the menu of
    // the keyboard's event, at the event.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(w.focus(), &menuKey);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QRect block(w.grid->hourArea()->mapToGlobal(w.placeRect().topLeft()), w.placeRect().size());
    QVERIFY(block.contains(menu->pos()));
    menu->close();
    // Page Down scrolls the hours.
    QScrollBar* bar = w.grid->scrollArea()->verticalScrollBar();
    const int top = bar->value();
    w.key(Qt::Key_PageDown);
    QVERIFY(bar->value() > top);
    w.bed.settle();
}

void WeekKeysTest::theKeyboardStaysOnAnEvent()
{
    AccessibleEvents screenReader;
    KeyWeek w;
    QVERIFY(w.open());
    QVERIFY(w.tabToTheEvents());
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    QCOMPARE(w.place(), u"定例/9"_s);
    // Another week (Ctrl+→ at the window) with the keyboard here: an empty
    // week keeps no place; back again, the keyboard is on the selected
    // event, ringed and spoken.
    w.model().move(1);
    w.bed.settle();
    QCOMPARE(w.place(), QString());
    QCOMPARE(w.focus(), w.grid->hourArea());
    w.model().move(-1);
    w.bed.settle();
    QCOMPARE(w.place(), u"定例/9"_s);
    QVERIFY(ringedAt(*w.grid->hourArea(), w.placeRect()));
    QTRY_COMPARE(lastFocus(screenReader), u"定例、12月9日(水) 10:00–11:00"_s);

    // Its event deleted (what Delete does): the first event of the same
    // day, the all-day chip, takes the keyboard and its focus.
    w.model().deleteSelected();
    QVERIFY(waitUntil([&] { return w.idOf(u"定例"_s).isEmpty(); }));
    w.bed.settle();
    QCOMPARE(w.place(), u"リリース/9"_s);
    QCOMPARE(w.focus(), w.grid->allDayBand());
    QVERIFY(ringedAt(*w.grid->allDayBand(), w.placeRect()));
    QTRY_COMPARE(lastFocus(screenReader), u"リリース、12月9日(水) 終日"_s);
}

TESSALY_TEST_MAIN(WeekKeysTest)
#include "WeekKeysTest.moc"
