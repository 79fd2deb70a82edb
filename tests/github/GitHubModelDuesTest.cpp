/*
 * Checks how GitHubModel turns its issues and milestones into due days, overdue entries and
 * project counts. All cases but the last write a cache file and hold back the sync, so the
 * expected values rest on that file alone; the last one syncs the fake's demo data. A milestone
 * counts on the UTC day of its instant, while the day asked for, and today, are local days, here
 * Tokyo's. The cases share one harness, which init() starts and cleanup() stops around each of
 * them.
 */
#include "GitHubModelHarness.h"

#include "github/StoredForm.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
// An issue in the shape of the cache file. Its due day is a plain day string without a time, and
// `due` and `projects` are left out altogether when not given, so the model meets missing keys and
// not nulls or empty lists.
QJsonObject dueIssue(const QString& id, const QString& repo, int number, const QString& title,
                  std::optional<QString> due, QStringList projects = {})
{
    QJsonObject o{{"id"_L1, id}, {"repo"_L1, repo}, {"number"_L1, number}, {"title"_L1, title},
                  {"url"_L1, u"https://github.com/"_s + repo}, {"updatedAt"_L1, 0.0}};
    if (due)
        o.insert("due"_L1, *due);
    if (!projects.isEmpty())
        o.insert("projects"_L1, QJsonArray::fromStringList(projects));
    return o;
}

// Unlike an issue's day, `dueOn` is stored as an instant in seconds, and dues() has to derive the
// day from it.
QJsonObject milestone(const QString& id, const QString& title, std::optional<QDateTime> dueOn)
{
    QJsonObject o{{"id"_L1, id}, {"repo"_L1, u"acme/widgets"_s}, {"title"_L1, title},
                  {"url"_L1, u"https://github.com/acme/widgets"_s}, {"openIssues"_L1, 1}};
    if (dueOn)
        o.insert("dueOn"_L1, StoredForm::seconds(*dueOn));
    return o;
}

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::UTC);
}
} // namespace

class GitHubModelDuesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void duesAreSortedByDayThenKey();
    void duesOfOneDay_data();
    void duesOfOneDay();
    void overdueIsBeforeToday();
    void duesAreKeptUntilTheListsChange();
    void projectsAreCountedByTitle();
    void demoDataThroughASync();

private:
    // A ready model showing `issues` and `milestones` from its cache file;
    // its sync stays unanswered.
    std::unique_ptr<GitHubModel> showing(const QJsonArray& issues, const QJsonArray& milestones = {})
    {
        h.writeCache(QJsonObject{{"syncedAt"_L1, 0.0}, {"syncedRepos"_L1, QJsonArray()},
                                 {"issues"_L1, issues}, {"milestones"_L1, milestones}});
        // Set before the model exists, because the sync starts by itself once the file is shown.
        // An answer arriving during the case could replace the lists written above.
        h.fake->delayMs = 60000;
        h.signIn();
        auto m = h.model();
        // The file is read on a worker thread; the sync starts once it is shown.
        if (!h.cacheRead())
            qWarning("the cache file was not read");
        return m;
    }
    static QStringList ids(const QList<Deadline>& dues)
    {
        QStringList out;
        for (const Deadline& d : dues)
            out.append(d.id());
        return out;
    }

    GitHubModelHarness h;
};

void GitHubModelDuesTest::init()
{
    QVERIFY(h.start());
}

// The models are locals of the cases, so they are gone before the harness stops.
void GitHubModelDuesTest::cleanup()
{
    h.stop();
}

void GitHubModelDuesTest::duesAreSortedByDayThenKey()
{
    auto m = showing(
        QJsonArray{
            dueIssue(u"I_nine"_s, u"acme/widgets"_s, 9, u"Alpha"_s, u"2025-03-07"_s),
            dueIssue(u"I_none"_s, u"acme/widgets"_s, 1, u"No day"_s, std::nullopt),
            dueIssue(u"I_ten"_s, u"acme/widgets"_s, 10, u"Zeta"_s, u"2025-03-07"_s),
            dueIssue(u"I_early"_s, u"acme/widgets"_s, 50, u"Early"_s, u"2025-03-06"_s),
            // Same label and canonically equivalent titles: list order stays.
            dueIssue(u"I_composed"_s, u"acme/cafe"_s, 1, u"Caf\u00e9"_s, u"2025-03-08"_s),
            dueIssue(u"I_decomposed"_s, u"other/cafe"_s, 1, u"Cafe\u0301"_s, u"2025-03-08"_s),
            // By scalar value, U+FF01 comes before U+1F600.
            dueIssue(u"I_emoji"_s, u"acme/marks"_s, 1, u"\U0001F600"_s, u"2025-03-09"_s),
            dueIssue(u"I_bang"_s, u"other/marks"_s, 1, u"\uFF01"_s, u"2025-03-09"_s),
        },
        QJsonArray{
            milestone(u"MI_release"_s, u"Release"_s, utc(7, 0)),
            milestone(u"MI_none"_s, u"Someday"_s, std::nullopt),
            // 08:30 on the 7th in Tokyo, but the 6th in UTC.
            milestone(u"MI_late"_s, u"Late"_s, utc(6, 23, 30)),
        });
    const QList<Deadline> dues = m->dues();
    // Within a day the label is compared as text: "widgets#10" comes before "widgets#9" although
    // its title is Zeta, and a milestone's flag sorts after both. Equal labels fall back to the
    // title. Comparing UTF-16 units would put the emoji first, since its surrogate 0xD83D is below
    // 0xFF01. Entries without a day are left out.
    QCOMPARE(ids(dues), (QStringList{u"I_early"_s, u"MI_late"_s, u"I_ten"_s, u"I_nine"_s, u"MI_release"_s,
                                     u"I_composed"_s, u"I_decomposed"_s, u"I_bang"_s, u"I_emoji"_s}));
    QCOMPARE(dues[2].label(), u"widgets#10"_s);
    QCOMPARE(dues[4].label(), u"\u2691 widgets"_s);
    QCOMPARE(dues[4].due(), std::optional(u"2025-03-07"_s));
}

void GitHubModelDuesTest::duesOfOneDay_data()
{
    QTest::addColumn<QDateTime>("on");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("start of the 7th") << QDateTime(QDate(2025, 3, 7), QTime(0, 0)) << QStringList{u"I_b"_s, u"MI_7"_s};
    QTest::newRow("late on the 7th") << QDateTime(QDate(2025, 3, 7), QTime(23, 59)) << QStringList{u"I_b"_s, u"MI_7"_s};
    // 2025-03-06 20:00 UTC is the 7th in Tokyo.
    QTest::newRow("an instant in UTC") << utc(6, 20) << QStringList{u"I_b"_s, u"MI_7"_s};
    QTest::newRow("the 6th") << QDateTime(QDate(2025, 3, 6), QTime(12, 0)) << QStringList{u"I_a"_s};
    QTest::newRow("a day without dues") << QDateTime(QDate(2025, 3, 8), QTime(12, 0)) << QStringList();
}

void GitHubModelDuesTest::duesOfOneDay()
{
    QFETCH(QDateTime, on);
    QFETCH(QStringList, expected);
    auto m = showing(QJsonArray{dueIssue(u"I_a"_s, u"acme/widgets"_s, 1, u"A"_s, u"2025-03-06"_s),
                                dueIssue(u"I_b"_s, u"acme/widgets"_s, 2, u"B"_s, u"2025-03-07"_s)},
                     QJsonArray{milestone(u"MI_7"_s, u"Release"_s, utc(7, 0))});
    QCOMPARE(ids(m->dues(on)), expected);
}

void GitHubModelDuesTest::overdueIsBeforeToday()
{
    auto m = showing(QJsonArray{dueIssue(u"I_5"_s, u"acme/widgets"_s, 1, u"A"_s, u"2025-03-05"_s),
                                dueIssue(u"I_6"_s, u"acme/widgets"_s, 2, u"B"_s, u"2025-03-06"_s),
                                dueIssue(u"I_7"_s, u"acme/widgets"_s, 3, u"C"_s, u"2025-03-07"_s)},
                     QJsonArray{milestone(u"MI_6"_s, u"Release"_s, utc(6, 12))});
    h.clock->setNow(QDateTime(QDate(2025, 3, 7), QTime(0, 30)));
    // Overdue means strictly before the local day: at 00:30 on the 7th the issue due that day is
    // not in the list, and at midnight of the 8th it joins as the fourth.
    QCOMPARE(ids(m->overdue()), (QStringList{u"I_5"_s, u"I_6"_s, u"MI_6"_s}));
    // The day moves on without anything being recomputed.
    h.clock->setNow(QDateTime(QDate(2025, 3, 8), QTime(0, 0)));
    QCOMPARE(m->overdue().size(), 4);
    h.clock->setNow(QDateTime(QDate(2025, 3, 5), QTime(23, 59)));
    QVERIFY(m->overdue().isEmpty());
}

void GitHubModelDuesTest::duesAreKeptUntilTheListsChange()
{
    auto m = showing(QJsonArray{dueIssue(u"I_a"_s, u"acme/widgets"_s, 1, u"A"_s, u"2025-03-06"_s)});
    const QList<Deadline> first = m->dues();
    // Served from the memo: the very same list.
    QVERIFY(m->dues().constData() == first.constData());
    // Two empty lists could share a null pointer, so the comparison above proves something only
    // because there is an entry. `first` keeps its buffer alive, so a rebuilt list could not land
    // on the same address.
    QCOMPARE(first.size(), 1);
}

void GitHubModelDuesTest::projectsAreCountedByTitle()
{
    auto m = showing(QJsonArray{
        dueIssue(u"I_1"_s, u"acme/widgets"_s, 1, u"A"_s, std::nullopt, {u"Roadmap"_s}),
        dueIssue(u"I_2"_s, u"acme/widgets"_s, 2, u"B"_s, std::nullopt, {u"Roadmap"_s, u"Docs"_s}),
        dueIssue(u"I_3"_s, u"acme/widgets"_s, 3, u"C"_s, std::nullopt),
        dueIssue(u"I_4"_s, u"acme/widgets"_s, 4, u"D"_s, std::nullopt, {u"Caf\u00e9"_s, u"Cafe\u0301"_s}),
    });
    const QList<GitHubModel::Project> projects = m->projects();
    // I_2 counts under both of its projects. I_4 carries one title in two Unicode forms, and both
    // count, which makes 2 from a single issue. The result is ordered by title.
    QCOMPARE(projects, (QList<GitHubModel::Project>{{u"Caf\u00e9"_s, 2}, {u"Docs"_s, 1}, {u"Roadmap"_s, 2}}));
}

void GitHubModelDuesTest::demoDataThroughASync()
{
    const QDate today = h.clock->now().date();
    // Seeded with the day of the harness clock, which the model also goes by, and before the sync
    // that reads it.
    h.fake->seedDemo(today);
    auto m = h.syncedModel();
    QVERIFY(!m->problem());
    QStringList titles;
    for (const Deadline& d : m->overdue())
        titles.append(d.issue() ? d.issue()->title : d.milestone()->title);
    QCOMPARE(titles, QStringList{u"通知の時刻がずれる"_s});
    titles.clear();
    // The loop reads issue() without a check, so the demo data must have no milestone due today.
    for (const Deadline& d : m->dues(h.clock->now()))
        titles.append(d.label() + u' ' + d.issue()->title);
    QCOMPARE(titles, QStringList{u"widgets#1 Fix the login page"_s});
    // Issues with due days (one with CRLF line ends) and milestones with due dates.
    QCOMPARE(m->dues().size(), 6 + 3);
    QCOMPARE(m->projects(), (QList<GitHubModel::Project>{{u"ロードマップ"_s, 2}}));
}

TESSALY_TEST_MAIN(GitHubModelDuesTest)
#include "GitHubModelDuesTest.moc"
