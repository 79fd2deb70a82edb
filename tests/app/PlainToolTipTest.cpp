// Tooltips show texts from outside (calendar names, guests' addresses, event
// and issue titles) as they are written, never as markup.

#include "app/SearchResultsPanel.h"
#include "design/OrbanaAppearance.h"
#include "design/PlainToolTip.h"
#include "github/Deadline.h"
#include "issues/views/DueChip.h"
#include "panels/EventListRow.h"
#include "panels/GuestList.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/ToolTips.h"

#include <QApplication>
#include <QToolTip>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using ToolTipOf = std::function<QString(const QString&)>;
// Test table columns hold their values through Qt's meta-type system, so the callable type is
// registered with it. The macro specialises a Qt template and has to stay at global scope.
Q_DECLARE_METATYPE(ToolTipOf)

namespace {

CalendarEvent eventNamed(const QString& title, const QString& calendarName)
{
    CalendarEvent e;
    e.id = u"cal/e1"_s;
    e.calendarID = u"cal"_s;
    e.title = title;
    e.calendarName = calendarName;
    // 9:00 UTC is 18:00 in Japan, the hour written by hand in the search result's label below;
    // change both together.
    e.start = QDateTime(QDate(2026, 12, 9), QTime(9, 0), Qt::UTC);
    e.end = e.start.addSecs(3600);
    return e;
}

} // namespace

// Both table tests compare what toolTipAsShown() reads from a tooltip with the raw text, so a
// tooltip string may be escaped as long as the reader sees the original characters.
class PlainToolTipTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test and pins the appearance, so that the desktop's own setting
    // plays no part.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void textsStayAsWritten_data();
    void textsStayAsWritten();
    void outsideTextsInToolTips_data();
    void outsideTextsInToolTips();
    void shownAtOnce();
};

void PlainToolTipTest::textsStayAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unchanged"); // passed on as it is
    QTest::newRow("plain") << u"仕事"_s << true;
    QTest::newRow("two lines") << u"定例\n9:00–10:00"_s << true;
    QTest::newRow("ampersand") << u"A & B"_s << true;
    // Has both angle brackets but forms no tag, so brackets alone must not cause a change.
    QTest::newRow("comparison") << u"1 < 2 > 0"_s << true;
    QTest::newRow("bold tag") << u"<b>太字</b>"_s << false;
    QTest::newRow("script") << u"<script>alert(1)</script>"_s << false;
    QTest::newRow("image") << u"<img src=\"https://example.com/x.png\">"_s << false;
    QTest::newRow("tag and two lines") << u"<i>題</i>\n期日：2026-12-10"_s << false;
    // Markup folds a run of blanks into one; here all three must still be seen.
    QTest::newRow("tag and blanks") << u"<u>a</u>   b"_s << false;
    // The five characters of the entity must show as typed, so escaping the angle brackets alone
    // would not do: the reader would see a single "&".
    QTest::newRow("entity") << u"<p>&amp;</p>"_s << false;
}

void PlainToolTipTest::textsStayAsWritten()
{
    QFETCH(QString, text);
    QFETCH(bool, unchanged);
    const QString tip = PlainToolTip::of(text);
    QCOMPARE(toolTipAsShown(tip), text);
    // Without this, escaping every text would pass too; plain rows must come back identical,
    // tagged ones as a different string.
    QCOMPARE(tip == text, unchanged);

    QWidget widget;
    PlainToolTip::set(&widget, text);
    QCOMPARE(toolTipAsShown(widget.toolTip()), text);
}

void PlainToolTipTest::outsideTextsInToolTips_data()
{
    QTest::addColumn<ToolTipOf>("toolTipOf"); // the widget's tooltip for an outside text
    QTest::addColumn<QString>("prefix");      // what the tooltip shows before it
    QTest::addColumn<QString>("suffix");      // and after it

    // The lambda is wrapped explicitly because the value streamed into a row must have exactly the
    // column's type.
    QTest::newRow("calendar name of an event row") << ToolTipOf([](const QString& text) {
        return EventListRow(eventNamed(u"定例"_s, text), false).toolTip();
    }) << QString() << QString();
    QTest::newRow("guest's address") << ToolTipOf([](const QString& text) {
        GuestList guests({EventAttendee{u"佐藤"_s, text, u"accepted"_s, false, false}});
        return guests.rowTooltip(0);
    }) << QString() << QString();
    QTest::newRow("event title of a search result") << ToolTipOf([](const QString& text) {
        return SearchResultRow(eventNamed(text, u"仕事"_s), u"12月9日(水) 18:00・仕事"_s).toolTip();
    }) << QString() << QString();
    QTest::newRow("issue title of a due chip") << ToolTipOf([](const QString& text) {
        GitHubIssue issue;
        issue.id = u"I_kwDOissue42"_s;
        issue.repo = u"acme/widgets"_s;
        issue.number = 42;
        issue.title = text;
        issue.url = u"https://github.com/acme/widgets/issues/42"_s;
        issue.due = u"2026-12-10"_s;
        // Declared before the chip so that it outlives it; the day is the one before the due date.
        ManualClock clock(QDateTime(QDate(2026, 12, 9), QTime(9, 0)));
        // The title stands between the application's own words: "<b>仕事</b>" must show as
        // "widgets#42 <b>仕事</b>", then the due line.
        return DueChip({}, Deadline(issue), true, false, std::nullopt, {}, clock).toolTip();
    }) << u"widgets#42 "_s << u"\n期日：2026-12-10（押すと詳細、2回押すと GitHub で開く）"_s;
}

void PlainToolTipTest::outsideTextsInToolTips()
{
    QFETCH(ToolTipOf, toolTipOf);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    for (const QString& text : {u"<b>仕事</b>"_s, u"<img src=\"x.png\">a@example.com"_s, u"<h1>大事</h1>"_s,
                                u"ふつうの名前"_s}) {
        const QString tip = toolTipOf(text);
        QCOMPARE(toolTipAsShown(tip), prefix + text + suffix);
    }
}

void PlainToolTipTest::shownAtOnce()
{
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    // The window must be on screen before a point in it is mapped to global coordinates.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QString text = u"<b>設計</b>\n9:00–10:00"_s;
    PlainToolTip::show(widget.mapToGlobal(QPoint(10, 10)), text, &widget, widget.rect());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(toolTipAsShown(QToolTip::text()), text);
    // The tooltip belongs to the whole application, so it is taken down here.
    QToolTip::hideText();
}

TESSALY_TEST_MAIN(PlainToolTipTest)
#include "PlainToolTipTest.moc"
