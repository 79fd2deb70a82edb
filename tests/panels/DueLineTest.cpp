/*
 * Checks how DueLine words, colours and edits a due day against a manual clock, so that being
 * overdue does not depend on the machine's date. A table drives the wording tests, while the
 * calendar tests open the line and record what its callback receives: a day when one is picked, an
 * empty optional when the day is removed. A pick goes to the callback and leaves the line's own
 * text alone; the text changes when the owner calls setDue. Light mode is forced once, before the
 * tests run.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "panels/DueLine.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/ToolTips.h"
#include "week/MonthPicker.h"

#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;


// Today is Wednesday 2026-12-09 (Asia/Tokyo), 9:00.
class DueLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void texts_data();
    void texts();
    void calendarPicksAndCloses();
    void removeOnlyWithADay();
    void chevronKeepsItsPlace();
    void followsTheOwner();

private:
    ManualClock m_clock{QDateTime(QDate(2026, 12, 9), QTime(9, 0))};
};

void DueLineTest::texts_data()
{
    QTest::addColumn<std::optional<QString>>("due");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("overdue");
    const QString change = u"押すと期日を変えられます"_s;
    QTest::newRow("none") << std::optional<QString>() << u"期日なし（押すと付けられます）"_s << u"muted"_s
                          << u"押すと期日を付けられます"_s << false;
    QTest::newRow("today") << std::optional(u"2026-12-09"_s) << u"期日 12月9日(水)"_s << u"primary"_s << change << false;
    QTest::newRow("yesterday") << std::optional(u"2026-12-08"_s) << u"期日 12月8日(火)（過ぎています）"_s << u"red"_s
                               << change << true;
    // The year is not part of the text, so 2027-01-04 reads as 1月4日 just like a day of the current
    // year would.
    QTest::newRow("next year") << std::optional(u"2027-01-04"_s) << u"期日 1月4日(月)"_s << u"primary"_s << change
                               << false;
    // The text falls back to the one for no day, but the help still speaks of changing, because
    // the help depends on a value being there and not on its being readable.
    QTest::newRow("unreadable") << std::optional(u"soon"_s) << u"期日なし（押すと付けられます）"_s << u"muted"_s << change
                                << false;
}

void DueLineTest::texts()
{
    QFETCH(std::optional<QString>, due);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(QString, help);
    QFETCH(bool, overdue);
    DueLine line(due, false, {}, m_clock);
    QCOMPARE(line.text(), text);
    QCOMPARE(line.help(), help);
    QCOMPARE(line.toolTip(), help);
    QCOMPARE(line.overdue(), overdue);
    // A colour name other than red or muted falls through to primary, so a misspelt name in the
    // table is compared with primary.
    const QColor expected = colour == u"red"_s     ? OrbanaToolsDesign::red()
                            : colour == u"muted"_s ? OrbanaToolsDesign::muted()
                                                   : OrbanaToolsDesign::primary();
    QCOMPARE(line.textColour(), expected);
}

void DueLineTest::calendarPicksAndCloses()
{
    QList<std::optional<QDateTime>> picks;
    DueLine line(std::nullopt, false, [&](std::optional<QDateTime> day) { picks << day; }, m_clock);
    line.resize(line.sizeHint());
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QTest::mouseClick(&line, Qt::LeftButton);
    QVERIFY(line.isOpen());
    QVERIFY(line.picker());
    // Without a day the calendar selects today.
    QCOMPARE(line.picker()->selected().date(), QDate(2026, 12, 9));
    // There is nothing to remove yet, so the button must be missing altogether, not just disabled.
    QVERIFY(!line.removeButton());
    Q_EMIT line.picker()->picked(QDate(2026, 12, 24).startOfDay());
    QCOMPARE(picks.size(), 1);
    QCOMPARE(picks[0]->date(), QDate(2026, 12, 24));
    // Closing may take a few turns of the event loop, so this retries instead of checking once.
    QTRY_VERIFY(!line.isOpen());
    // The line waits for its owner: the text is still the old one.
    QCOMPARE(line.text(), u"期日なし（押すと付けられます）"_s);
}

void DueLineTest::removeOnlyWithADay()
{
    QList<std::optional<QDateTime>> picks;
    DueLine line(u"soon"_s, false, [&](std::optional<QDateTime> day) { picks << day; }, m_clock);
    line.resize(line.sizeHint());
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    line.toggle();
    // An unreadable day: today is selected, and the day can still be removed.
    QCOMPARE(line.picker()->selected().date(), QDate(2026, 12, 9));
    auto* remove = qobject_cast<QPushButton*>(line.removeButton());
    QVERIFY(remove);
    QCOMPARE(remove->text(), u"期日を外す"_s);
    remove->click();
    QCOMPARE(picks.size(), 1);
    QVERIFY(!picks[0]);
    QTRY_VERIFY(!line.isOpen());
}

void DueLineTest::chevronKeepsItsPlace()
{
    DueLine line(u"2026-12-10"_s, false, {}, m_clock);
    // Measured before the pointer arrives: the hint has to include the chevron's room already, or
    // the line would change size on hover.
    const QSize before = line.sizeHint();
    QVERIFY(!line.showsChevron());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&line, &enter);
    QVERIFY(line.showsChevron());
    QCOMPARE(line.sizeHint(), before);
}

void DueLineTest::followsTheOwner()
{
    DueLine line(std::nullopt, false, {}, m_clock);
    line.setDue(u"2026-12-01"_s);
    QCOMPARE(line.text(), u"期日 12月1日(火)（過ぎています）"_s);
    line.setSaving(true);
    // The saving state has to survive the line being shown, so it is read only after the window is
    // exposed.
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QVERIFY(line.saving());
}

TESSALY_TEST_MAIN(DueLineTest)
#include "DueLineTest.moc"
