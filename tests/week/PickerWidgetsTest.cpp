/*
 * Drives the month picker, the day and time chips and the combined start and end picker with
 * simulated clicks and keys, then checks their signals, texts and popovers. A test typically
 * builds its widget on the stack, puts it in a Host window and attaches signal spies before it
 * acts. The chips report a choice by signal and leave it to their owner to set the new value,
 * while the combined picker updates its own dates and chips. The tests share a fixed clock, the
 * weekStart setting and the application-wide appearance and active popup, so these are reset
 * around or within the tests.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/ChipLabel.h"
#include "week/DayChip.h"
#include "week/MonthPicker.h"
#include "week/TimeChip.h"
#include "week/WhenPicker.h"
#include "week/WhenRules.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include "design/IconButton.h"
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using tessaly::test::commitText;
using namespace Qt::StringLiterals;

namespace {

// The year comes last so that it can be left out, as can the time: pickerAt(5, 8) is midnight on 8
// May 2026, which is also the form in which a picked day is reported.
QDateTime pickerAt(int month, int day, int hour = 0, int minute = 0, int year = 2026)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// A shown window holding one widget, as the chips sit in the editor. The
// widget belongs to the test and is handed back when the host goes.
class Host {
public:
    // Adding the child to the layout makes the window its parent. Declare the Host after the
    // widget, so that it is destroyed first and can give the widget back. The window is shown
    // here, because isVisible() on a child is false until its window is.
    explicit Host(QWidget* child) : m_child(child)
    {
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(child);
        layout->addStretch(1);
        m_window.resize(520, 200);
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window))
            qWarning("host window not exposed");
    }
    // Runs before m_window is destroyed. A child still parented to the window would be deleted
    // with it, and a widget on the test's stack must not be deleted that way.
    ~Host()
    {
        if (m_child)
            m_child->setParent(nullptr);
    }
    QWidget* window() { return &m_window; }

private:
    QWidget m_window;
    // Becomes null if the widget is destroyed before the Host, so the destructor does not touch a
    // dead widget.
    QPointer<QWidget> m_child;
};

// Sends the click to the widget itself, even while a popup is open. A null pos means the centre,
// and QPoint(0, 0) counts as null, so the exact top left corner cannot be asked for.
void click(QWidget* w, QPoint pos = {})
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos.isNull() ? w->rect().center() : pos);
}

// A click that goes through the window system, as a real one does: while a
// popup is open the press reaches the popup first, wherever it lands, and
// events run between the press and the release.
void clickInWindow(QWidget* w, QPoint pos = {})
{
    QWidget* top = w->window();
    // The events go to the window, so the point has to be in the window's coordinates and not in
    // the widget's.
    const QPoint pickerAt = w->mapTo(top, pos.isNull() ? w->rect().center() : pos);
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, pickerAt);
    // Lets a popup that closes on the press finish doing so before the release arrives.
    QTest::qWait(20);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, pickerAt);
    QTest::qWait(20);
}

// Text as an input method commits it (QTest::keyClicks takes ASCII only).
QListWidgetItem* rowOf(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    // Null when no row has exactly this text. The callers use the result unchecked, so they may
    // ask only for rows that are in the list.
    return found.isEmpty() ? nullptr : found.first();
}

void clickRow(QListWidget* list, QListWidgetItem* item)
{
    // Scrolling comes first: visualItemRect() is relative to the viewport, and a row scrolled out
    // of sight would give a point outside it. The click then goes to the viewport, which is the
    // part of a list that receives the mouse.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

} // namespace

class PickerWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void chipFaceTakesClicksAnywhere();
    void monthPickerOpensOnTheSelectedMonth();
    void monthPickerPicksTheStartOfADay();
    void monthPickerRefusesDaysBeforeFrom();
    void monthPickerFollowsTheWeekStartSetting();
    void appearanceRecoloursWithoutRebuilding();
    void dayChipPopoverOpensPicksAndCloses();
    void dayChipClosesOnASecondPressAndOnEsc();
    void timeChipListIsCentredOnTheCurrentTime();
    void chipDeletedWithItsPopoverOpen_data();
    void chipDeletedWithItsPopoverOpen();
    void timeChipRowPicks();
    void typedTimePicksAndEmptiesTheField();
    void refusedTextStaysAndNothingChanges();
    void fullWidthTimeIsRead();
    void whenPickerTimedForm();
    void whenPickerStartTimeKeepsTheLength();
    void whenPickerEndDayChipComesAndGoes();
    void whenPickerAllDayForm();

private:
    // Today is 20 May 2026, 9:00, for the widgets that take a clock, whatever the real date is.
    test::ManualClock m_clock{pickerAt(5, 20, 9)};
};

void PickerWidgetsTest::init()
{
    // Without a stored value weeks start on Sunday, and tests that expect certain cells in certain
    // places count on that.
    UserDefaults::standard().remove(u"weekStart"_s);
}

void PickerWidgetsTest::cleanup()
{
    // A popup left open would take the clicks meant for the next test. The wait of 0 then runs the
    // events that are already queued.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QTest::qWait(0);
}

void PickerWidgetsTest::chipFaceTakesClicksAnywhere()
{
    ChipLabel plain(u"9:05"_s);
    ChipLabel noted(u"9:05"_s, u"1時間30分"_s);
    QCOMPARE(plain.sizeHint().height(), 28);
    QVERIFY(noted.sizeHint().width() > plain.sizeHint().width());
    // The constructor's third argument sets this; left out, it is false.
    QVERIFY(!noted.isActive());

    Host host(&noted);
    QSignalSpy clicked(&noted, &QAbstractButton::clicked);
    // One pixel inside the top left corner, and the next click one pixel inside the bottom right:
    // the far edge pixel is at width - 1. The label and note cover neither corner, so the whole
    // face has to react.
    click(&noted, QPoint(1, 1));
    click(&noted, QPoint(noted.width() - 2, noted.height() - 2));
    QCOMPARE(clicked.size(), 2);
}

void PickerWidgetsTest::monthPickerOpensOnTheSelectedMonth()
{
    // Today is 20 May 2026; the selected day is in January.
    MonthPicker picker(pickerAt(1, 14, 15), std::nullopt, m_clock);
    // month() is the first day of the month shown, whatever day and time were selected.
    QCOMPARE(picker.month(), QDate(2026, 1, 1));
    QCOMPARE(picker.sizeHint().width(), 210);
    QVERIFY(picker.cellRect(QDate(2026, 1, 14)).isValid());
    // 28 December 2025 opens the grid on weekStart 1.
    QCOMPARE(picker.cellRect(QDate(2025, 12, 28)).topLeft(), picker.cellRect(QDate(2026, 1, 4)).topLeft()
                                                                  - QPoint(0, 32));

    Host host(&picker);
    click(picker.previousButton());
    QCOMPARE(picker.month(), QDate(2025, 12, 1));
    QCOMPARE(picker.previousButton()->toolTip(), u"前の月"_s);
    // Two steps forward from December 2025 pass January and end in February, so both buttons cross
    // the turn of the year.
    click(picker.nextButton());
    click(picker.nextButton());
    QCOMPARE(picker.month(), QDate(2026, 2, 1));
    QCOMPARE(picker.nextButton()->toolTip(), u"次の月"_s);
}

void PickerWidgetsTest::monthPickerPicksTheStartOfADay()
{
    MonthPicker picker(pickerAt(5, 8, 10), std::nullopt, m_clock);
    Host host(&picker);
    QSignalSpy picked(&picker, &MonthPicker::picked);
    // A day of the next month in the grid can be picked too.
    click(&picker, picker.cellRect(QDate(2026, 6, 2)).center());
    // This lands only if May is still shown after 2 June was picked: the grid for June starts on
    // 31 May and has no cell for the 11th.
    click(&picker, picker.cellRect(QDate(2026, 5, 11)).center());
    QCOMPARE(picked.size(), 2);
    // The picked value is midnight; the 10:00 of the selected time is not carried over.
    QCOMPARE(picked[0][0].toDateTime(), pickerAt(6, 2));
    QCOMPARE(picked[1][0].toDateTime(), pickerAt(5, 11));
    // The picker itself does not move its mark.
    QCOMPARE(picker.selected(), pickerAt(5, 8, 10));
    // Between the cells (the header) nothing is picked.
    click(&picker, QPoint(20, 10));
    QCOMPARE(picked.size(), 2);
}

void PickerWidgetsTest::monthPickerRefusesDaysBeforeFrom()
{
    MonthPicker picker(pickerAt(5, 12), pickerAt(5, 10, 15), m_clock);
    Host host(&picker);
    QSignalSpy picked(&picker, &MonthPicker::picked);
    click(&picker, picker.cellRect(QDate(2026, 5, 9)).center());
    // A day of the month before is refused in the same way, although its cell is in the grid for
    // May.
    click(&picker, picker.cellRect(QDate(2026, 4, 30)).center());
    QCOMPARE(picked.size(), 0);
    // The limit is 10 May at 15:00, and the day is still accepted although the signal carries its
    // midnight. The comparison goes by day and not by time.
    click(&picker, picker.cellRect(QDate(2026, 5, 10)).center());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked[0][0].toDateTime(), pickerAt(5, 10));
}

void PickerWidgetsTest::monthPickerFollowsTheWeekStartSetting()
{
    UserDefaults::standard().setValue(u"weekStart"_s, 2);
    MonthPicker picker(pickerAt(5, 8), std::nullopt, m_clock);
    QCOMPARE(picker.firstWeekday(), 2);
    // Mondays in the first column: 27 April 2026 opens the grid.
    QCOMPARE(picker.cellRect(QDate(2026, 4, 27)).left(), 0);

    // The setting changes while the picker exists, and both the weekday and the cell positions
    // must follow without a new picker.
    UserDefaults::standard().setValue(u"weekStart"_s, 1);
    QCOMPARE(picker.firstWeekday(), 1);
    QCOMPARE(picker.cellRect(QDate(2026, 4, 26)).left(), 0);

    // A value outside the week counts as Sunday instead of breaking the grid.
    UserDefaults::standard().setValue(u"weekStart"_s, -4);
    QCOMPARE(picker.firstWeekday(), 1);
    QCOMPARE(picker.cellRect(QDate(2026, 4, 26)).left(), 0);
    // 12 lies past the other end of the week, above 7.
    UserDefaults::standard().setValue(u"weekStart"_s, 12);
    QCOMPARE(picker.firstWeekday(), 1);
    picker.grab(); // paints the weekday row without indexing outside it
}

void PickerWidgetsTest::appearanceRecoloursWithoutRebuilding()
{
    MonthPicker picker(pickerAt(5, 12), std::nullopt, m_clock);
    ChipLabel chip(u"10:00"_s, std::nullopt, true);
    // No layout gives this chip a size, so it is set by hand; otherwise the point on its outline
    // would not be measured from the chip's real width.
    chip.resize(chip.sizeHint());
    // Inside the selected day's fill, beside its digits; on the chip's outline.
    const QPoint inFill = picker.cellRect(QDate(2026, 5, 12)).topLeft() + QPoint(4, 13);
    const QPoint onOutline(chip.width() / 2, 0);
    for (const auto mode : {OrbanaAppearance::Mode::Dark, OrbanaAppearance::Mode::Light}) {
        // The mode is forced on the shared instance and the same two widgets are drawn again, so
        // colours kept from construction would fail in one of the two rounds.
        OrbanaAppearance::instance()->setForced(mode);
        const auto palette = OrbanaToolsDesign::palette(mode == OrbanaAppearance::Mode::Dark);
        // The fill has to match the accent colour exactly, while the outline pixel need only come
        // within 40 of it on the green channel.
        QCOMPARE(picker.grab().toImage().pixelColor(inFill).rgb(), palette.accent.rgb());
        const QColor outline = chip.grab().toImage().pixelColor(onOutline);
        QVERIFY(qAbs(outline.green() - palette.accent.green()) < 40);
    }
    // The forced mode belongs to the whole application and would outlast this test, so it is taken
    // back.
    OrbanaAppearance::instance()->setForced(std::nullopt);
}

void PickerWidgetsTest::dayChipPopoverOpensPicksAndCloses()
{
    DayChip chip(pickerAt(5, 8, 10), std::nullopt, m_clock);
    QCOMPARE(chip.text(), u"5月8日(金)"_s);
    Host host(&chip);
    QSignalSpy picked(&chip, &DayChip::picked);

    click(&chip);
    QVERIFY(chip.isOpen());
    QVERIFY(chip.isActive());
    MonthPicker* picker = chip.monthPicker();
    QVERIFY(picker);
    QVERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget(), picker->window());
    // A popup's geometry is in screen coordinates, so the chip's bottom edge is mapped to them as
    // well. The popover must start at that edge or below it.
    QVERIFY(picker->window()->geometry().top() >= chip.mapToGlobal(QPoint(0, chip.height())).y());
    QCOMPARE(picker->month(), QDate(2026, 5, 1));

    click(picker, picker->cellRect(QDate(2026, 5, 11)).center());
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked[0][0].toDateTime(), pickerAt(5, 11));
    QVERIFY(!chip.isOpen());
    QVERIFY(!chip.isActive());
    // The chip counts as closed at once, but the popup may need the event loop to go away, so this
    // check is retried.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The owner sets the new day; the chip shows it.
    chip.setDay(picked[0][0].toDateTime());
    QCOMPARE(chip.text(), u"5月11日(月)"_s);
}

void PickerWidgetsTest::dayChipClosesOnASecondPressAndOnEsc()
{
    DayChip chip(pickerAt(5, 8), std::nullopt, m_clock);
    Host host(&chip);
    QSignalSpy picked(&chip, &DayChip::picked);

    // Goes through the window, because the question is what happens when the popup sees the press
    // before the chip does. A click sent to the chip alone would skip that.
    clickInWindow(&chip);
    QVERIFY(chip.isOpen());
    // The press on the chip closes the popover and does not reopen it.
    clickInWindow(&chip);
    QVERIFY(!chip.isOpen());
    // A reopening that was merely queued would show up after this, hence the second check.
    QTest::qWait(0);
    QVERIFY(!chip.isOpen());
    QVERIFY(!QApplication::activePopupWidget());

    click(&chip);
    QVERIFY(chip.isOpen());
    // The key goes to the popup and not to the chip, since the popup is what has the keyboard
    // while it is open.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QVERIFY(!chip.isOpen());

    // A click elsewhere in the window closes it as well; nothing is picked.
    click(&chip);
    QVERIFY(chip.isOpen());
    // Five pixels inside the bottom right corner lies in the stretch below the chip, so the press
    // hits neither the chip nor a day.
    clickInWindow(host.window(), QPoint(host.window()->width() - 5, host.window()->height() - 5));
    QVERIFY(!chip.isOpen());
    QCOMPARE(picked.size(), 0);

    // Each opening shows the selected day's month again.
    click(&chip);
    // Leaves the picker on June. The two clicks that follow close and reopen the popover, which
    // must be back on May, the month of the selected day.
    click(chip.monthPicker()->nextButton());
    QCOMPARE(chip.monthPicker()->month(), QDate(2026, 6, 1));
    click(&chip);
    click(&chip);
    QCOMPARE(chip.monthPicker()->month(), QDate(2026, 5, 1));
}

void PickerWidgetsTest::timeChipListIsCentredOnTheCurrentTime()
{
    // times() gives the quarter hours of the day: 24 * 4 = 96 rows from 0:00 to 23:45. 10:05 is
    // not one of them, yet the chip still shows it.
    TimeChip chip(pickerAt(5, 8, 10, 5), WhenRules::times(pickerAt(5, 8, 10, 5)), std::nullopt);
    QCOMPARE(chip.text(), u"10:05"_s);
    Host host(&chip);
    click(&chip);
    QVERIFY(chip.isOpen());
    QListWidget* list = chip.list();
    QVERIFY(list);
    QCOMPARE(list->count(), 96);
    QCOMPARE(list->item(0)->text(), u"0:00"_s);
    QCOMPARE(list->item(95)->text(), u"23:45"_s);
    QCOMPARE(chip.field()->placeholderText(), u"10:30 のように入れる"_s);
    QCOMPARE(chip.field()->window()->size(), QSize(202, 302));

    // 10:05 lies between the rows: no row is marked, 10:00 is centred.
    for (int i = 0; i < list->count(); ++i)
        QVERIFY(!list->item(i)->data(Qt::UserRole + 2).toBool());
    // 10:00 is row 10 * 4 = 40, far enough down that the list has to scroll to show it. Its middle
    // may be off the middle of the viewport by up to one row.
    const QRect centred = list->visualItemRect(rowOf(list, u"10:00"_s));
    QVERIFY(list->viewport()->rect().contains(centred));
    QVERIFY(qAbs(centred.center().y() - list->viewport()->height() / 2) <= centred.height());
    QVERIFY(list->verticalScrollBar()->value() > 0);
}

void PickerWidgetsTest::chipDeletedWithItsPopoverOpen_data()
{
    QTest::addColumn<bool>("time");
    // Both kinds of chip run through the same test by way of their common base, ChipLabel.
    QTest::newRow("day chip") << false;
    QTest::newRow("time chip") << true;
}

void PickerWidgetsTest::chipDeletedWithItsPopoverOpen()
{
    // The editor that holds the chips can go away while a popover is open:
    // the popover goes with its chip, and nothing reaches the chip after.
    QFETCH(bool, time);
    // The chip is created on the heap and deleted halfway through the test, while the window
    // around it lives on.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    ChipLabel* chip = nullptr;
    if (time)
        chip = new TimeChip(pickerAt(5, 8, 10), WhenRules::times(pickerAt(5, 8, 10)), std::nullopt);
    else
        chip = new DayChip(pickerAt(5, 8), std::nullopt, m_clock);
    layout->addWidget(chip);
    window.resize(520, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    click(chip);
    QVERIFY(chip->isActive());
    // A QPointer becomes null when its widget is destroyed, so it can tell a deleted popover from
    // a hidden one.
    const QPointer<QWidget> popover = QApplication::activePopupWidget();
    QVERIFY(popover);
    delete chip;
    // Checked before any events run: the popover must be destroyed along with the chip and not
    // left for a later deletion.
    QVERIFY(!popover);
    QTest::qWait(0);
    QVERIFY(!QApplication::activePopupWidget());
}

void PickerWidgetsTest::timeChipRowPicks()
{
    const QDateTime start = pickerAt(5, 8, 10);
    // The end choices run from 15 minutes to 24 hours after the start. For a start at 10:00 row 0
    // is 10:15 and row 95 is 10:00 the next day, since 96 * 15 minutes is 24 hours.
    TimeChip chip(pickerAt(5, 8, 11, 30), WhenRules::endChoices(start), u"1時間30分"_s);
    Host host(&chip);
    QSignalSpy picked(&chip, &TimeChip::picked);
    click(&chip);
    QListWidget* list = chip.list();
    // The current row is marked; with a note each row shows its length.
    QListWidgetItem* current = rowOf(list, u"11:30"_s);
    // UserRole + 2 holds the mark of the current row and UserRole + 1 the length shown beside the
    // time. 11:30 is 90 minutes after the start and carries the same text as the chip's note.
    QVERIFY(current->data(Qt::UserRole + 2).toBool());
    QCOMPARE(current->data(Qt::UserRole + 1).toString(), u"1時間30分"_s);
    QCOMPARE(list->item(0)->data(Qt::UserRole + 1).toString(), u"15分"_s);
    QCOMPARE(list->item(95)->data(Qt::UserRole + 1).toString(), u"24時間"_s);

    // The 96 rows span exactly one day, so a clock time occurs once and looking a row up by its
    // text is unambiguous.
    clickRow(list, rowOf(list, u"12:45"_s));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked[0][0].toDateTime(), pickerAt(5, 8, 12, 45));
    QVERIFY(!chip.isOpen());
    QVERIFY(!chip.isActive());
}

void PickerWidgetsTest::typedTimePicksAndEmptiesTheField()
{
    TimeChip chip(pickerAt(5, 8, 10), WhenRules::times(pickerAt(5, 8, 10)), std::nullopt);
    Host host(&chip);
    QSignalSpy picked(&chip, &TimeChip::picked);
    click(&chip);
    // The field has the focus as soon as the popover opens, so a time can be typed without
    // clicking first.
    QVERIFY(chip.field()->hasFocus());
    // Three digits without a colon are read as 9:30, and the result falls on the chip's own day, 8
    // May.
    QTest::keyClicks(chip.field(), u"930"_s);
    QTest::keyClick(chip.field(), Qt::Key_Return);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked[0][0].toDateTime(), pickerAt(5, 8, 9, 30));
    QVERIFY(!chip.isOpen());
    // An accepted text is dropped, so the next opening starts with an empty field. A refused one
    // is kept.
    QCOMPARE(chip.typed(), QString());
    click(&chip);
    QCOMPARE(chip.field()->text(), QString());
}

void PickerWidgetsTest::refusedTextStaysAndNothingChanges()
{
    TimeChip chip(pickerAt(5, 8, 10), WhenRules::times(pickerAt(5, 8, 10)), std::nullopt);
    Host host(&chip);
    QSignalSpy picked(&chip, &TimeChip::picked);
    click(&chip);
    // 24:00 is not a time of day here, so Return picks nothing and the popover stays open for a
    // correction.
    QTest::keyClicks(chip.field(), u"2400"_s);
    QTest::keyClick(chip.field(), Qt::Key_Return);
    QVERIFY(chip.isOpen());
    QCOMPARE(chip.field()->text(), u"2400"_s);
    QCOMPARE(picked.size(), 0);

    // Closing and reopening keeps the text in the field.
    QTest::keyClick(chip.field(), Qt::Key_Escape);
    QVERIFY(!chip.isOpen());
    // typed() gives the refused text even while the popover is closed.
    QCOMPARE(chip.typed(), u"2400"_s);
    click(&chip);
    QCOMPARE(chip.field()->text(), u"2400"_s);
    // The keys would otherwise be added to the 2400 that is still in the field.
    chip.field()->clear();
    QTest::keyClicks(chip.field(), u"10:ab"_s);
    QTest::keyClick(chip.field(), Qt::Key_Return);
    QVERIFY(chip.isOpen());
    QCOMPARE(picked.size(), 0);
}

void PickerWidgetsTest::fullWidthTimeIsRead()
{
    TimeChip chip(pickerAt(5, 8, 10), WhenRules::endChoices(pickerAt(5, 8, 10)), u"1時間"_s);
    Host host(&chip);
    QSignalSpy picked(&chip, &TimeChip::picked);
    click(&chip);
    // keyClicks() takes ASCII only, so the full-width digits and colon are committed the way an
    // input method would do it. They must read the same as 10:30.
    commitText(chip.field(), u"１０：３０"_s);
    QTest::keyClick(chip.field(), Qt::Key_Return);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked[0][0].toDateTime(), pickerAt(5, 8, 10, 30));
}

void PickerWidgetsTest::whenPickerTimedForm()
{
    WhenPicker picker(pickerAt(5, 8, 10), pickerAt(5, 8, 11, 30), false, m_clock);
    Host host(&picker);
    QVERIFY(picker.startDayChip()->isVisible());
    QVERIFY(picker.startTimeChip()->isVisible());
    QVERIFY(picker.endTimeChip()->isVisible());
    // The end is on the start's day, so the timed form has no need to show a second date.
    QVERIFY(!picker.endDayChip()->isVisible());
    QCOMPARE(picker.startDayChip()->text(), u"5月8日(金)"_s);
    QCOMPARE(picker.startTimeChip()->text(), u"10:00"_s);
    QCOMPARE(picker.startTimeChip()->note(), std::nullopt);
    QCOMPARE(picker.endTimeChip()->text(), u"11:30"_s);
    QCOMPARE(picker.endTimeChip()->note(), u"1時間30分"_s);
    // Start choices: the quarter hours of the start's day, 00:00 to 23:45;
    // end choices: 15 minutes to 24 hours after the start, by quarter hours.
    QList<QDateTime> starts, ends;
    // One loop builds both lists in steps of 900 seconds: k = 0 gives 0:00 and 10:15, and k = 95
    // gives 23:45 and 10:00 on 9 May.
    for (int k = 0; k < 96; ++k) {
        starts.append(pickerAt(5, 8).addSecs(k * 900));
        ends.append(pickerAt(5, 8, 10).addSecs((k + 1) * 900));
    }
    QCOMPARE(picker.startTimeChip()->choices(), starts);
    QCOMPARE(picker.endTimeChip()->choices(), ends);
    QCOMPARE(picker.endTimeChip()->choices().last(), pickerAt(5, 9, 10));
    // Chips sit left to right in one row.
    QVERIFY(picker.startDayChip()->x() < picker.startTimeChip()->x());
    QVERIFY(picker.startTimeChip()->x() < picker.endTimeChip()->x());

    // Picking another start day moves both dates, still 10:00-11:30.
    QList<QString> order;
    // Both handlers write to one list, because two separate spies could not show which signal came
    // first.
    connect(&picker, &WhenPicker::endEdited, this, [&](const QDateTime& end) {
        order << u"end "_s + end.toString(Qt::ISODate);
    });
    connect(&picker, &WhenPicker::startEdited, this, [&](const QDateTime& start) {
        order << u"start "_s + start.toString(Qt::ISODate);
    });
    click(picker.startDayChip());
    MonthPicker* month = picker.startDayChip()->monthPicker();
    click(month, month->cellRect(QDate(2026, 5, 12)).center());
    // The end is reported before the start, so a listener that applies them in turn does not pass
    // through a start on 12 May with an end still on 8 May. The extra parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    QCOMPARE(order, (QList<QString>{u"end 2026-05-12T11:30:00"_s, u"start 2026-05-12T10:00:00"_s}));
    QCOMPARE(picker.start(), pickerAt(5, 12, 10));
    QCOMPARE(picker.end(), pickerAt(5, 12, 11, 30));
    QCOMPARE(picker.startDayChip()->text(), u"5月12日(火)"_s);
}

void PickerWidgetsTest::whenPickerStartTimeKeepsTheLength()
{
    WhenPicker picker(pickerAt(5, 8, 10), pickerAt(5, 8, 11, 30), false, m_clock);
    Host host(&picker);
    QSignalSpy starts(&picker, &WhenPicker::startEdited);
    QSignalSpy ends(&picker, &WhenPicker::endEdited);
    click(picker.startTimeChip());
    clickRow(picker.startTimeChip()->list(), rowOf(picker.startTimeChip()->list(), u"14:15"_s));
    QCOMPARE(picker.start(), pickerAt(5, 8, 14, 15));
    // The length of 90 minutes is kept: 14:15 plus 1:30 is 15:45. The end choices are rebuilt from
    // the new start, so the first is 14:30.
    QCOMPARE(picker.end(), pickerAt(5, 8, 15, 45));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(ends.size(), 1);
    QCOMPARE(picker.endTimeChip()->text(), u"15:45"_s);
    QCOMPARE(picker.endTimeChip()->choices().first(), pickerAt(5, 8, 14, 30));

    // Typing an end time only moves the end.
    click(picker.endTimeChip());
    QTest::keyClicks(picker.endTimeChip()->field(), u"1700"_s);
    QTest::keyClick(picker.endTimeChip()->field(), Qt::Key_Return);
    QCOMPARE(picker.end(), pickerAt(5, 8, 17));
    QCOMPARE(starts.size(), 1);
    QCOMPARE(ends.size(), 2);
    // From 14:15 to 17:00 is 2 hours 45 minutes; the note follows the new end while the start
    // stays put.
    QCOMPARE(picker.endTimeChip()->note(), u"2時間45分"_s);

    // Setting the dates from outside does not signal.
    picker.setStart(pickerAt(5, 9, 8));
    picker.setEnd(pickerAt(5, 9, 9));
    // The counts are the same as before the two setters, although the chips below already show the
    // new times.
    QCOMPARE(starts.size(), 1);
    QCOMPARE(ends.size(), 2);
    QCOMPARE(picker.startTimeChip()->text(), u"8:00"_s);
    QCOMPARE(picker.endTimeChip()->note(), u"1時間"_s);
}

void PickerWidgetsTest::whenPickerEndDayChipComesAndGoes()
{
    WhenPicker picker(pickerAt(5, 8, 10), pickerAt(5, 8, 11), false, m_clock);
    Host host(&picker);
    QVERIFY(!picker.endDayChip()->isVisible());

    // An end typed before the first end choice lands on the next day.
    click(picker.endTimeChip());
    // The first end choice is 10:15, so 1:00 on 8 May would lie before the start. It becomes 1:00
    // on 9 May, 15 hours after 10:00, and the end day chip appears to show the other date.
    QTest::keyClicks(picker.endTimeChip()->field(), u"0100"_s);
    QTest::keyClick(picker.endTimeChip()->field(), Qt::Key_Return);
    QCOMPARE(picker.end(), pickerAt(5, 9, 1));
    QVERIFY(picker.endDayChip()->isVisible());
    QCOMPARE(picker.endDayChip()->text(), u"5月9日(土)"_s);
    QCOMPARE(picker.endTimeChip()->note(), u"15時間"_s);

    // On the end day chip the days before the start are refused.
    click(picker.endDayChip());
    MonthPicker* month = picker.endDayChip()->monthPicker();
    // The limit is the start itself, time included, though the picker refuses by day: the 7th is
    // refused and the 8th can be picked.
    QCOMPARE(month->from(), std::optional<QDateTime>(pickerAt(5, 8, 10)));
    click(month, month->cellRect(QDate(2026, 5, 7)).center());
    // A refused day leaves the popover open, so the next click can use the same picker.
    QVERIFY(picker.endDayChip()->isOpen());
    QCOMPARE(picker.end(), pickerAt(5, 9, 1));
    click(month, month->cellRect(QDate(2026, 5, 11)).center());
    // Only the date moves; the 1:00 typed earlier is kept.
    QCOMPARE(picker.end(), pickerAt(5, 11, 1));

    // Back onto the start's day: 01:00 would be before the start, so 10:15,
    // and the end day chip goes away.
    click(picker.endDayChip());
    // Asked for again after the reopening, so the test does not depend on the picker staying the
    // same object.
    month = picker.endDayChip()->monthPicker();
    click(month, month->cellRect(QDate(2026, 5, 8)).center());
    // 10:15 is the start plus 15 minutes, the shortest end that the choices offer.
    QCOMPARE(picker.end(), pickerAt(5, 8, 10, 15));
    // The chip hides itself in answer to a pick made in its own popover, so the popover has to go
    // too and must not stay behind without a visible chip.
    QVERIFY(!picker.endDayChip()->isVisible());
    QVERIFY(!picker.endDayChip()->isOpen());
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void PickerWidgetsTest::whenPickerAllDayForm()
{
    WhenPicker picker(pickerAt(5, 3), pickerAt(5, 5), true, m_clock);
    Host host(&picker);
    QVERIFY(picker.startDayChip()->isVisible());
    QVERIFY(!picker.startTimeChip()->isVisible());
    QVERIFY(!picker.endTimeChip()->isVisible());
    // The all-day form shows the end day even without a time, as the two dates are all it has.
    QVERIFY(picker.endDayChip()->isVisible());
    QVERIFY(picker.startDayChip()->x() < picker.endDayChip()->x());

    click(picker.startDayChip());
    MonthPicker* month = picker.startDayChip()->monthPicker();
    click(month, month->cellRect(QDate(2026, 5, 10)).center());
    QCOMPARE(picker.start(), pickerAt(5, 10));
    // The start moves by seven days, from the 3rd to the 10th, and the end moves with it from the
    // 5th to the 12th.
    QCOMPARE(picker.end(), pickerAt(5, 12));

    click(picker.endDayChip());
    month = picker.endDayChip()->monthPicker();
    click(month, month->cellRect(QDate(2026, 5, 9)).center());
    QCOMPARE(picker.end(), pickerAt(5, 12)); // refused
    click(month, month->cellRect(QDate(2026, 5, 10)).center());
    // For all-day events the end is the last day itself, so start and end on the same date make
    // one day and not an empty span.
    QCOMPARE(picker.end(), pickerAt(5, 10)); // a one-day event

    // Switching forms keeps the dates; the timed form on the same day hides
    // the end day chip.
    picker.setAllDay(false);
    QCOMPARE(picker.start(), pickerAt(5, 10));
    QCOMPARE(picker.end(), pickerAt(5, 10));
    QVERIFY(picker.startTimeChip()->isVisible());
    QVERIFY(!picker.endDayChip()->isVisible());
    // Start and end are both midnight on 10 May. There is no length between them, so the chip has
    // no note.
    QCOMPARE(picker.endTimeChip()->note(), std::nullopt);
}

// As this file defines its Q_OBJECT class itself, the matching .moc include has to stay below the
// class.
TESSALY_TEST_MAIN(PickerWidgetsTest)
#include "PickerWidgetsTest.moc"
