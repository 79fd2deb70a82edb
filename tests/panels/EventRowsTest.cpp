/*
 * Checks the widgets and menu that present events: the next-event card, the list rows, their
 * context menu, section labels, the deadlines placeholder and the window accessor. Events are
 * built for 9 December 2026, and the card also gets a clock set by hand. Results are read back
 * through accessors, rendered pixels or triggered actions. Joining a meeting has two effects, an
 * opened URL and a hand-off call, and a Recorder collects both. The appearance and the URL handler
 * are process-wide, so the first is forced to light before any test and the second is reset after
 * each.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SectionLabel.h"
#include "design/WrapLabel.h"
#include "panels/DeadlinesPlaceholder.h"
#include "panels/EventListRow.h"
#include "panels/NextEventCard.h"
#include "panels/WindowAccessor.h"
#include "platform/UrlOpener.h"
#include "support/ManualClock.h"
#include "support/OpenedUrls.h"
#include "support/TestHome.h"
#include "week/EventMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Local (Asia/Tokyo) wall-clock times of one fixed day.
QDateTime timeAt(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 9), QTime(hour, minute, second));
}

// The id goes into both the event id and the title, so a failed comparison shows which event was
// picked. Times come in as local and are stored as UTC, so the widgets have to convert them back
// to show 9:00.
CalendarEvent rowTimed(const QString& id, const QDateTime& start, const QDateTime& end)
{
    CalendarEvent e;
    e.id = u"primary/"_s + id;
    e.calendarID = u"primary"_s;
    e.title = u"予定 "_s + id;
    e.start = start.toUTC();
    e.end = end.toUTC();
    e.calendarName = u"仕事"_s;
    return e;
}

// Takes the event by value, so the caller's event stays without a meeting and calls can be nested
// around rowTimed.
CalendarEvent rowWithMeeting(CalendarEvent e, const QString& url)
{
    e.meetingURL = QUrl(url);
    return e;
}

// Runs from midnight on the 9th to midnight on the 10th: the end is the day after the last one, as
// for stored all-day events.
CalendarEvent allDayRow(const QString& id)
{
    CalendarEvent e = rowTimed(id, QDateTime(QDate(2026, 12, 9), QTime()), QDateTime(QDate(2026, 12, 10), QTime()));
    e.isAllDay = true;
    return e;
}

struct HandOffCall {
    QString title;
    QDateTime start;
    QDateTime end;
};

// Records every URL opened and every hand-off for one test.
struct Recorder : test::OpenedUrls {
    QList<HandOffCall> handOffs;

    // The callback captures this, so the Recorder must outlive every widget or menu given these
    // actions. The tests declare it first, which means it is destroyed last.
    EventActions actions()
    {
        return EventActions{[this](const QString& title, const QDateTime& start, const QDateTime& end) {
            handOffs << HandOffCall{title, start, end};
        }};
    }
};

// Compares each channel on its own and ignores alpha. The small tolerance absorbs rounding from
// blending and painting.
bool nearColour(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Expected result of painting a colour at some opacity on an opaque ground. For the red channel of
// #4285F4 at 0.45 on white: 66 × 0.45 + 255 × 0.55 = 169.95, so about 170.
QColor over(const QColor& top, qreal alpha, const QColor& ground)
{
    return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

} // namespace

class EventRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected colours come from the light palette, so the desktop's own setting must not
    // decide which one the widgets use.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    // Qt Test calls this after each test function and each data row, so a handler left by one does
    // not receive URLs opened by the next.
    void cleanup() { UrlOpener::setHandlerForTesting({}); }

    void cardStates_data();
    void cardStates();
    void cardMovesOnAtTheMinute();
    void cardJoinOpensTheMeetingThenHandsOff();
    void rowTextsAndTooltip();
    void rowBarAndDimming_data();
    void rowBarAndDimming();
    void rowTitleWraps();
    void rowMenuIsTheEventMenu();
    void menuItems_data();
    void menuItems();
    void menuItemsActOnTheirEvent();
    void sectionLabel();
    void placeholderTexts();
    void windowAccessorReportsItsWindowLater();
};

// The card takes the first event in list order that is neither all-day nor over; an event is over
// once its end equals now. Before the start it counts down to the start, afterwards to the end,
// and part minutes are rounded up.
void EventRowsTest::cardStates_data()
{
    QTest::addColumn<QList<CalendarEvent>>("events");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("timeLine");
    QTest::addColumn<QString>("join"); // caption; empty: no button

    const QDateTime nine = timeAt(9, 0);
    // Starts 30 seconds after the clock's time, so the remaining half minute must read as 1 and
    // not 0. The time line drops the seconds, and the blanks and line break around the place must
    // be trimmed.
    CalendarEvent placed = rowTimed(u"a"_s, timeAt(9, 0, 30), timeAt(10, 0));
    placed.location = u"  第2会議室\n"_s;
    QTest::newRow("no events") << QList<CalendarEvent>{} << nine << QString() << QString() << QString() << QString();
    // The second event ends at exactly 9:00, the clock's time, and already counts as over.
    QTest::newRow("only all-day and ended")
        << QList<CalendarEvent>{allDayRow(u"x"_s), rowTimed(u"y"_s, timeAt(8, 0), timeAt(9, 0))} << nine << QString() << QString()
        << QString() << QString();
    QTest::newRow("starts in 30 seconds, with a place")
        << QList<CalendarEvent>{placed} << nine << u"次の予定・あと1分"_s << u"予定 a"_s << u"9:00–10:00・第2会議室"_s
        << QString();
    // 120 minutes are shown as hours alone, with no zero minutes after them.
    QTest::newRow("starts in exactly two hours")
        << QList<CalendarEvent>{rowTimed(u"b"_s, timeAt(11, 0), timeAt(12, 0))} << nine << u"次の予定・あと2時間"_s
        << u"予定 b"_s << u"11:00–12:00"_s << QString();
    // 61 seconds is just over one minute, so rounding up gives 2; rounding to the nearest would
    // give 1.
    QTest::newRow("starts in 61 seconds")
        << QList<CalendarEvent>{rowTimed(u"b"_s, timeAt(9, 1, 1), timeAt(12, 0))} << nine << u"次の予定・あと2分"_s
        << u"予定 b"_s << u"9:01–12:00"_s << QString();
    QTest::newRow("running, ends in 50 minutes")
        << QList<CalendarEvent>{rowWithMeeting(rowTimed(u"c"_s, timeAt(8, 50), timeAt(9, 50)), u"https://acme.zoom.us/j/1"_s)}
        << nine << u"いま・あと50分で終わる"_s << u"予定 c"_s << u"8:50–9:50"_s << u"Zoom に参加"_s;
    QTest::newRow("start equals now counts as started")
        << QList<CalendarEvent>{rowWithMeeting(rowTimed(u"d"_s, nine, timeAt(10, 0)), u"https://meet.google.com/abc"_s)}
        << nine << u"いま・あと1時間で終わる"_s << u"予定 d"_s << u"9:00–10:00"_s << u"Meet に参加"_s;
    // Event f would end at 9:15, but e comes first and is still running until 11:00, so the card
    // shows two hours left.
    QTest::newRow("first in order wins, even if the second ends sooner")
        << QList<CalendarEvent>{allDayRow(u"x"_s), rowTimed(u"e"_s, timeAt(8, 0), timeAt(11, 0)), rowTimed(u"f"_s, timeAt(8, 30), timeAt(9, 15))}
        << nine << u"いま・あと2時間で終わる"_s << u"予定 e"_s << u"8:00–11:00"_s << QString();
    // The host is neither Zoom nor Meet, so the button gets the general caption.
    QTest::newRow("ended event is passed over")
        << QList<CalendarEvent>{rowTimed(u"g"_s, timeAt(8, 0), nine), rowWithMeeting(rowTimed(u"h"_s, timeAt(9, 30), timeAt(10, 0)),
                                                                        u"https://example.com/room"_s)}
        << nine << u"次の予定・あと30分"_s << u"予定 h"_s << u"9:30–10:00"_s << u"会議に参加"_s;
}

void EventRowsTest::cardStates()
{
    QFETCH(QList<CalendarEvent>, events);
    QFETCH(QDateTime, now);
    QFETCH(QString, headline);
    QFETCH(QString, title);
    QFETCH(QString, timeLine);
    QFETCH(QString, join);

    test::ManualClock clock(now);
    NextEventCard card(events, clock);
    card.resize(300, card.heightForWidth(300));
    // Children of a hidden widget report isVisible() as false, so the visibility checks below need
    // the card shown.
    card.show();
    QCOMPARE(card.shown().has_value(), !headline.isEmpty());
    QCOMPARE(card.headline(), headline);
    QCOMPARE(card.title(), title);
    QCOMPARE(card.timeLine(), timeLine);
    QCOMPARE(card.joinButton() != nullptr, !join.isEmpty());
    if (card.joinButton()) {
        QCOMPARE(card.joinButton()->text(), join);
        QVERIFY(card.joinButton()->isVisible());
    }
    // The empty card holds only its one line.
    const auto empty = card.findChild<WrapLabel*>();
    // The empty-state label must exist in every row. When there is an event it is hidden, not
    // removed.
    QVERIFY(empty);
    QCOMPARE(empty->text(), u"今日のこのあとの予定はありません"_s);
    QCOMPARE(empty->isVisible(), headline.isEmpty());
    QCOMPARE(NextEventCard::emptyText(), u"今日のこのあとの予定はありません"_s);
}

void EventRowsTest::cardMovesOnAtTheMinute()
{
    // Ten milliseconds before 9:01; the card looks again just after it.
    test::ManualClock clock(timeAt(9, 0, 59).addMSecs(990));
    const QList<CalendarEvent> events{rowTimed(u"a"_s, timeAt(9, 3), timeAt(9, 5)), rowTimed(u"b"_s, timeAt(9, 10), timeAt(10, 0))};
    NextEventCard card(events, clock);
    // From 9:00:59.990 to 9:03 is 120.01 seconds, which rounds up to 3 minutes. At 9:01 it is
    // exactly 120 seconds, hence 2.
    QCOMPARE(card.headline(), u"次の予定・あと3分"_s);

    // Setting the clock does not refresh the card by itself here; the new headline has to come
    // from the card's own timer. That timer runs in real time, so the test starts 10 ms before the
    // minute and waits up to a second.
    clock.setNow(timeAt(9, 1));
    QTRY_COMPARE_WITH_TIMEOUT(card.headline(), u"次の予定・あと2分"_s, 1000);

    // From here refresh is called by hand, because waiting for the next timer would take up to a
    // real minute. At 9:03 the start equals now, so the headline switches to time left until 9:05.
    clock.setNow(timeAt(9, 3));
    card.refresh();
    QCOMPARE(card.headline(), u"いま・あと2分で終わる"_s);

    // Once the first has ended, the next one takes the card.
    clock.setNow(timeAt(9, 5));
    card.refresh();
    QCOMPARE(card.title(), u"予定 b"_s);
    QCOMPARE(card.headline(), u"次の予定・あと5分"_s);

    card.setEvents({});
    QVERIFY(!card.shown());
}

void EventRowsTest::cardJoinOpensTheMeetingThenHandsOff()
{
    Recorder recorder;
    test::ManualClock clock(timeAt(9, 0));
    const CalendarEvent e = rowWithMeeting(rowTimed(u"a"_s, timeAt(9, 5), timeAt(9, 35)), u"https://acme.zoom.us/j/77"_s);
    NextEventCard card({e}, clock, recorder.actions());
    QVERIFY(card.joinButton());
    QTest::mouseClick(card.joinButton(), Qt::LeftButton);
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(u"https://acme.zoom.us/j/77"_s)});
    // One click must give exactly one hand-off, carrying the title, start and end of the event on
    // the card.
    QCOMPARE(recorder.handOffs.size(), 1);
    QCOMPARE(recorder.handOffs[0].title, e.title);
    QCOMPARE(recorder.handOffs[0].start, e.start);
    QCOMPARE(recorder.handOffs[0].end, e.end);
}

void EventRowsTest::rowTextsAndTooltip()
{
    const EventListRow morning(rowTimed(u"a"_s, timeAt(9, 5), timeAt(14, 30)), false);
    // The hour has no leading zero but the minutes do: 9:05, not 09:05 or 9:5.
    QCOMPARE(morning.timeLine(), u"9:05–14:30"_s);
    QCOMPARE(morning.toolTip(), u"仕事"_s);
    const EventListRow whole(allDayRow(u"b"_s), true);
    QCOMPARE(whole.timeLine(), u"終日"_s);
    QCOMPARE(whole.toolTip(), u"仕事"_s);
}

// Only a # with six hex digits is taken as the event's colour, and other text falls back to the
// accent. QColor itself would accept both #48F and blue, so handing it the text unchecked would
// break the last two rows.
void EventRowsTest::rowBarAndDimming_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<QColor>("bar");
    const QColor blue = QColor::fromRgb(0x42, 0x85, 0xF4);
    const QColor accent = OrbanaToolsDesign::palette(false).accent;
    QTest::newRow("event colour") << u"#4285F4"_s << false << blue;
    QTest::newRow("event colour, dimmed") << u"#4285F4"_s << true << over(blue, 0.45, Qt::white);
    QTest::newRow("three hex digits: accent") << u"#48F"_s << false << accent;
    QTest::newRow("not a colour, dimmed: accent") << u"blue"_s << true << over(accent, 0.45, Qt::white);
}

void EventRowsTest::rowBarAndDimming()
{
    QFETCH(QString, hex);
    QFETCH(bool, dimmed);
    QFETCH(QColor, bar);
    CalendarEvent e = rowTimed(u"a"_s, timeAt(9, 0), timeAt(10, 0));
    e.colorHex = hex;
    EventListRow row(e, dimmed);
    row.resize(280, row.heightForWidth(280));
    QCOMPARE(row.opacity(), dimmed ? 0.45 : 1.0);

    QImage image(row.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Draws without DrawWindowBackground, so the white fill stays as the ground. The dimmed
    // colours are worked out against white and would be off on any other ground.
    row.render(&image, {}, {}, QWidget::DrawChildren);
    // The bar: 3 pixels wide at 14 from the leading edge, inside the padding.
    const QColor shown = image.pixelColor(15, row.height() / 2);
    QVERIFY2(nearColour(shown, bar), qPrintable(shown.name() + u" != "_s + bar.name()));
    // Same column but near the top: the bar must stop short of the row's edge and leave the
    // padding white.
    QVERIFY(nearColour(image.pixelColor(15, 4), Qt::white));
    // The hairline over the bottom edge is never dimmed.
    QVERIFY(nearColour(image.pixelColor(100, row.height() - 1), OrbanaToolsDesign::divider()));
}

void EventRowsTest::rowTitleWraps()
{
    CalendarEvent e = rowTimed(u"a"_s, timeAt(9, 0), timeAt(10, 0));
    e.title = u"とても長い題名の予定がここにあって一行には収まりません"_s;
    const EventListRow row(e, false);
    const QStringList lines = row.titleLines(200);
    QVERIFY(lines.size() > 1);
    // Joining the wrapped lines must give back the whole title, so nothing is cut off or replaced
    // by an ellipsis.
    QCOMPARE(lines.join(QString()), e.title);
    QVERIFY(row.heightForWidth(200) > row.heightForWidth(1000));
}

void EventRowsTest::rowMenuIsTheEventMenu()
{
    Recorder recorder;
    const CalendarEvent e = rowWithMeeting(rowTimed(u"a"_s, timeAt(9, 0), timeAt(10, 0)), u"https://meet.google.com/x"_s);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The layout hands both rows to the window as children, so they are deleted with it and need
    // no delete here.
    auto* row = new EventListRow(e, true, recorder.actions());
    auto* plain = new EventListRow(rowTimed(u"b"_s, timeAt(11, 0), timeAt(12, 0)), false, recorder.actions());
    column->addWidget(row);
    column->addWidget(plain);
    window.resize(300, 200);
    window.show();
    // The popup is looked up through the application, so the window has to be on screen before the
    // menu is asked for.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A dimmed row's menu works all the same.
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(20, 10), row->mapToGlobal(QPoint(20, 10)));
    // The menu has to open without blocking: sendEvent must return while it is still up, or the
    // lines below could not reach it.
    QApplication::sendEvent(row, &open);
    auto* menu = qobject_cast<EventMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->event().id, e.id);
    QCOMPARE(menu->actions().size(), 2);
    menu->actions().first()->trigger();
    // Triggering an action from code does not close the menu, so it is closed explicitly.
    menu->close();
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(u"https://meet.google.com/x"_s)});
    QCOMPARE(recorder.handOffs.size(), 1);
    // Waits until the first menu is really gone; otherwise the final check could find it and blame
    // the row without a meeting.
    QTRY_VERIFY(!QApplication::activePopupWidget());

    // No meeting: no menu at all.
    QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(20, 10), plain->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(plain, &none);
    QVERIFY(!QApplication::activePopupWidget());
}

// A menu has either no items or exactly two, join and copy. The host decides the join caption, and
// an unknown host still gets both items.
void EventRowsTest::menuItems_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("no meeting URL") << QString() << QStringList{};
    QTest::newRow("Zoom") << u"https://us02web.zoom.us/j/123?pwd=x"_s
                          << QStringList{u"Zoom に参加"_s, u"会議の URL をコピー"_s};
    QTest::newRow("Meet") << u"https://meet.google.com/abc-defg-hij"_s
                          << QStringList{u"Meet に参加"_s, u"会議の URL をコピー"_s};
    QTest::newRow("other") << u"https://teams.example.com/l/meetup"_s
                           << QStringList{u"会議に参加"_s, u"会議の URL をコピー"_s};
}

void EventRowsTest::menuItems()
{
    QFETCH(QString, url);
    QFETCH(QStringList, items);
    CalendarEvent e = rowTimed(u"a"_s, timeAt(9, 0), timeAt(10, 0));
    if (!url.isEmpty())
        e.meetingURL = QUrl(url);
    EventMenu menu(e, {});
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text();
    QCOMPARE(texts, items);
    // hasItems, the actions and the result of popup must agree, so a caller can ask first and not
    // end up with an empty menu.
    QCOMPARE(EventMenu::hasItems(e), !items.isEmpty());
    QCOMPARE(EventMenu::popup(e, {}, QPoint(10, 10)) != nullptr, !items.isEmpty());
    // A successful popup leaves its menu on screen. Left open, it would still be the active popup
    // for the next row or test.
    if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        open->close();
}

void EventRowsTest::menuItemsActOnTheirEvent()
{
    Recorder recorder;
    const CalendarEvent first = rowWithMeeting(rowTimed(u"a"_s, timeAt(9, 0), timeAt(10, 0)), u"https://acme.zoom.us/j/1"_s);
    const CalendarEvent second = rowWithMeeting(rowTimed(u"b"_s, timeAt(13, 0), timeAt(14, 0)), u"https://meet.google.com/b"_s);
    // Both menus exist before either is used, and the later one is triggered first. Each must act
    // on the event it was built with, not on whichever menu was made last.
    EventMenu a(first, recorder.actions());
    EventMenu b(second, recorder.actions());

    b.actions().at(0)->trigger();
    QCOMPARE(recorder.urls, QList<QUrl>{*second.meetingURL});
    QCOMPARE(recorder.handOffs.size(), 1);
    QCOMPARE(recorder.handOffs[0].title, second.title);
    QCOMPARE(recorder.handOffs[0].start, second.start);
    QCOMPARE(recorder.handOffs[0].end, second.end);

    // Puts known text on the clipboard first, so the check below passes only if the copy action
    // really replaced it.
    QGuiApplication::clipboard()->setText(u"before"_s);
    a.actions().at(1)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://acme.zoom.us/j/1"_s);
    // Copying opens nothing and hands nothing off.
    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(recorder.handOffs.size(), 1);

    // Without a bound hand-off, joining still opens the meeting.
    EventMenu bare(first, {});
    bare.actions().at(0)->trigger();
    QCOMPARE(recorder.urls.last(), *first.meetingURL);
}

void EventRowsTest::sectionLabel()
{
    SectionLabel label(u"今日の予定 <b>&</b>"_s);
    // Tags and ampersands must come back exactly as given, neither stripped nor escaped.
    QCOMPARE(label.text(), u"今日の予定 <b>&</b>"_s);
    // The font size is kept in points and the design in pixels at 96 dpi: 9 points × 96 / 72 = 12
    // pixels.
    QCOMPARE(label.font().pointSizeF() * 96 / 72, 12.0);
    QCOMPARE(label.font().weight(), QFont::DemiBold);
    QCOMPARE(label.contentsMargins(), QMargins(14, 14, 14, 6));
    const int line = int(std::ceil(QFontMetricsF(label.font()).height()));
    // Top margin 14, one text line, bottom margin 6. The line height is rounded up, so a
    // fractional font height does not clip the text.
    QCOMPARE(label.heightForWidth(400), 14 + line + 6);

    // Drawn in the muted colour: some pixel of the text is (nearly) muted.
    label.resize(400, label.heightForWidth(400));
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image, {}, {}, QWidget::DrawChildren);
    const QColor muted = OrbanaToolsDesign::muted();
    bool found = false;
    // Looks only inside the margins and stops at the first hit. The tolerance is 8, not 3, because
    // smoothed glyph edges mix with the ground and thin strokes may not reach the full colour.
    for (int y = 14; y < 14 + line && !found; ++y)
        for (int x = 14; x < 120 && !found; ++x)
            found = nearColour(image.pixelColor(x, y), muted, 8);
    QVERIFY(found);
    // This point lies inside the margins, so it shows that the label paints no background of its
    // own.
    QVERIFY(nearColour(image.pixelColor(5, 5), Qt::white));
}

void EventRowsTest::placeholderTexts()
{
    DeadlinesPlaceholder placeholder;
    QCOMPARE(placeholder.heading()->text(), u"締め切り"_s);
    QCOMPARE(placeholder.hint()->text(),
             u"GitHub につなぐと、期日を付けたイシューとマイルストーンがここに出ます（いつもの画面の右の欄からつなぎます）。"_s);
    QCOMPARE(placeholder.hint()->contentsMargins(), QMargins(12, 0, 12, 8));
    QCOMPARE(placeholder.hint()->font().pointSizeF() * 96 / 72, 11.5);
    // The hint wraps in a narrow panel instead of widening it.
    QVERIFY(placeholder.hint()->lines(240).size() > 1);
    // The minimum width must stay below 240 too, because a long unwrapped line would otherwise
    // force the panel wider.
    QVERIFY(placeholder.minimumSizeHint().width() < 240);
}

void EventRowsTest::windowAccessorReportsItsWindowLater()
{
    QWidget window;
    QList<QWidget*> reported;
    // Created without a parent, so it belongs to no window until the layout adopts it below.
    auto* accessor = new WindowAccessor([&](QWidget* w) { reported << w; });
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(accessor);
    // Not yet: the report waits for the next turn of the event loop.
    QVERIFY(reported.isEmpty());
    QTRY_COMPARE(reported, QList<QWidget*>{&window});
    // One more turn of the event loop, to show that the report is made once and not repeated.
    QCoreApplication::processEvents();
    QCOMPARE(reported.size(), 1);

    // Alone, it is in no window and reports nothing; deleted before its
    // turn, it reports nothing either.
    int calls = 0;
    WindowAccessor alone([&](QWidget*) { ++calls; });
    // Unlike the one before, this accessor does sit in a window and would have something to
    // report. Deleting it must cancel the waiting report, or the callback would run for a widget
    // that no longer exists.
    auto* gone = new WindowAccessor([&](QWidget*) { ++calls; }, &window);
    delete gone;
    // Gives any report still queued time to arrive; checking the count at once would prove
    // nothing.
    QTest::qWait(20);
    QCOMPARE(calls, 0);
}

TESSALY_TEST_MAIN(EventRowsTest)
#include "EventRowsTest.moc"
