/*
 * Checks how deadlines are put into the sections overdue, today, the next seven days and later,
 * measured from a given "now". An issue's due day is a plain date compared with the local day of
 * that moment, while a milestone's due time counts by its UTC day. Compact grouping drops the
 * later section. Grouping only splits the items: within a section they keep the order they came
 * in.
 */
#include "issues/DueSections.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

Deadline issueDue(const QString& day, const QString& id = u"I_1"_s)
{
    GitHubIssue i;
    i.id = id;
    i.repo = u"acme/widgets"_s;
    i.number = 1;
    i.title = u"t"_s;
    i.due = day;
    return Deadline(i);
}

Deadline milestoneDue(const QDateTime& dueOn, const QString& id = u"MI_1"_s)
{
    GitHubMilestone m;
    m.id = id;
    m.repo = u"acme/widgets"_s;
    m.title = u"v1"_s;
    m.dueOn = dueOn;
    return Deadline(m);
}

// Without a time spec, QDateTime takes the system's local time, which is what "now" means to the
// grouping.
QDateTime local(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// The title of the one section that holds the one item; "" when none does.
QString sectionOf(const Deadline& item, const QDateTime& now, bool compact)
{
    // With a single item there is at most one section, so the first title says where the item
    // went, and no section gives an empty string.
    const auto sections = DueSections::group({item}, now, compact);
    return sections.isEmpty() ? QString() : sections.first().title;
}

} // namespace

class DueSectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void issueDays_data();
    void issueDays();
    void milestoneDaysAreUtcDays_data();
    void milestoneDaysAreUtcDays();
    void orderIsKeptAndEmptySectionsLeftOut();
};

// The rows sit on both sides of each boundary: day +7 is the last of the next seven days and day
// +8 the first of the later ones. An empty compactSection means the item is left out of the
// compact list.
void DueSectionsTest::issueDays_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("compactSection");

    const QDateTime morning = local(2026, 12, 9, 9);
    QTest::newRow("yesterday") << morning << u"2026-12-08"_s << u"期日を過ぎた"_s << u"期日を過ぎた"_s;
    QTest::newRow("last year") << morning << u"2025-12-31"_s << u"期日を過ぎた"_s << u"期日を過ぎた"_s;
    QTest::newRow("today") << morning << u"2026-12-09"_s << u"今日"_s << u"今日"_s;
    QTest::newRow("tomorrow") << morning << u"2026-12-10"_s << u"この先7日"_s << u"この先7日"_s;
    QTest::newRow("seven days on") << morning << u"2026-12-16"_s << u"この先7日"_s << u"この先7日"_s;
    QTest::newRow("eight days on") << morning << u"2026-12-17"_s << u"その先"_s << QString();
    QTest::newRow("next year") << morning << u"2027-03-01"_s << u"その先"_s << QString();
    // Just after and just before midnight the local day decides.
    QTest::newRow("00:00 today") << local(2026, 12, 9, 0, 0) << u"2026-12-09"_s << u"今日"_s << u"今日"_s;
    QTest::newRow("23:59 today") << local(2026, 12, 9, 23, 59) << u"2026-12-09"_s << u"今日"_s << u"今日"_s;
    QTest::newRow("23:59 seven days on") << local(2026, 12, 9, 23, 59) << u"2026-12-16"_s << u"この先7日"_s
                                         << u"この先7日"_s;
    // Across the turn of the year.
    QTest::newRow("year end, seven on") << local(2026, 12, 28, 12) << u"2027-01-04"_s << u"この先7日"_s << u"この先7日"_s;
    QTest::newRow("year end, eight on") << local(2026, 12, 28, 12) << u"2027-01-05"_s << u"その先"_s << QString();
}

void DueSectionsTest::issueDays()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, day);
    QFETCH(QString, section);
    QFETCH(QString, compactSection);
    QCOMPARE(sectionOf(issueDue(day), now, false), section);
    QCOMPARE(sectionOf(issueDue(day), now, true), compactSection);
}

void DueSectionsTest::milestoneDaysAreUtcDays_data()
{
    QTest::addColumn<QDateTime>("dueOn");
    QTest::addColumn<QString>("section");

    // Today is 2026-12-09 in Tokyo (UTC+9), 9:00.
    QTest::newRow("UTC 12-08 20:00 (Tokyo 12-09)") << QDateTime(QDate(2026, 12, 8), QTime(20, 0), Qt::UTC)
                                                   << u"期日を過ぎた"_s;
    QTest::newRow("UTC 12-09 20:00 (Tokyo 12-10)") << QDateTime(QDate(2026, 12, 9), QTime(20, 0), Qt::UTC)
                                                   << u"今日"_s;
    // Tokyo is already on the 17th, eight days on, yet the UTC day is the 16th, which is still day
    // seven. One hour later the UTC day changes and so does the section.
    QTest::newRow("UTC 12-16 23:00") << QDateTime(QDate(2026, 12, 16), QTime(23, 0), Qt::UTC) << u"この先7日"_s;
    QTest::newRow("UTC 12-17 00:00") << QDateTime(QDate(2026, 12, 17), QTime(0, 0), Qt::UTC) << u"その先"_s;
}

void DueSectionsTest::milestoneDaysAreUtcDays()
{
    QFETCH(QDateTime, dueOn);
    QFETCH(QString, section);
    QCOMPARE(sectionOf(milestoneDue(dueOn), local(2026, 12, 9, 9), false), section);
}

void DueSectionsTest::orderIsKeptAndEmptySectionsLeftOut()
{
    // Overdue and later days alternate, and the 19th comes after the 20th, so sorting by day
    // within a section would show.
    const QList<Deadline> items{issueDue(u"2026-12-01"_s, u"a"_s), issueDue(u"2026-12-20"_s, u"b"_s),
                                issueDue(u"2026-12-05"_s, u"c"_s), issueDue(u"2026-12-20"_s, u"d"_s),
                                issueDue(u"2026-12-19"_s, u"e"_s)};
    const auto sections = DueSections::group(items, local(2026, 12, 9, 9), false);
    QCOMPARE(sections.size(), 2);
    QCOMPARE(sections[0].title, u"期日を過ぎた"_s);
    QCOMPARE(sections[0].items, (QList<Deadline>{items[0], items[2]}));
    QCOMPARE(sections[1].title, u"その先"_s);
    QCOMPARE(sections[1].items, (QList<Deadline>{items[1], items[3], items[4]}));
    // Compact drops the later section, which leaves just the overdue one.
    QVERIFY(DueSections::group(items, local(2026, 12, 9, 9), true).size() == 1);
    QVERIFY(DueSections::group({}, local(2026, 12, 9, 9), false).isEmpty());
}

TESSALY_TEST_MAIN(DueSectionsTest)
#include "DueSectionsTest.moc"
