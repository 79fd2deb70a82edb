/*
 * Checks which issues a query finds and in what order they come back. A query is cut into pieces
 * at ASCII blanks, and an issue is kept when each piece occurs, in any case, in its title or its
 * repository and number. Results are sorted newest first, equal times keep the order of the list
 * given, and an optional limit cuts the sorted result.
 */
#include "issues/DueSearch.h"
#include "support/TestHome.h"

#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// The minute is the only part of the time that varies, so it alone decides the order among these
// issues.
GitHubIssue searchIssue(const QString& repo, int number, const QString& title, int minute)
{
    GitHubIssue i;
    i.id = repo + u'/' + QString::number(number);
    i.repo = repo;
    i.number = number;
    i.title = title;
    i.updatedAt = QDateTime(QDate(2026, 12, 9), QTime(9, minute), Qt::UTC);
    return i;
}

QStringList numbers(const QList<GitHubIssue>& issues)
{
    QStringList out;
    for (const GitHubIssue& i : issues)
        out << i.repo + u'#' + QString::number(i.number);
    return out;
}

// The last two titles differ in the space after the first word, ideographic in #13 and ASCII in
// #14, and share one time. #7 names another issue in its title.
const QList<GitHubIssue> sample{
    searchIssue(u"acme/widgets"_s, 12, u"Fix login"_s, 10),
    searchIssue(u"acme/widgets"_s, 120, u"Login page colours"_s, 30),
    searchIssue(u"other/tools"_s, 312, u"Speed up build"_s, 20),
    searchIssue(u"other/tools"_s, 7, u"See acme/widgets#12 first"_s, 5),
    searchIssue(u"acme/gadgets"_s, 13, u"ログイン　画面を直す"_s, 40),
    searchIssue(u"acme/gadgets"_s, 14, u"ログイン 画面の色"_s, 40),
};

} // namespace

class DueSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matches_data();
    void matches();
    void equalTimesKeepTheListOrder();
    void limitKeepsTheNewest();
};

void DueSearchTest::matches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // #13 and #14 are both at minute 40 and come out in sample order; the others follow at 30, 20,
    // 10 and 5.
    QTest::newRow("empty: all, newest first")
        << QString() << QStringList{u"acme/gadgets#13"_s, u"acme/gadgets#14"_s, u"acme/widgets#120"_s,
                                    u"other/tools#312"_s, u"acme/widgets#12"_s, u"other/tools#7"_s};
    QTest::newRow("blanks only: all") << u"   "_s
                                      << QStringList{u"acme/gadgets#13"_s, u"acme/gadgets#14"_s, u"acme/widgets#120"_s,
                                                     u"other/tools#312"_s, u"acme/widgets#12"_s, u"other/tools#7"_s};
    QTest::newRow("two words, two spaces, mixed case, any order")
        << u"LOGIN  Widgets"_s << QStringList{u"acme/widgets#120"_s, u"acme/widgets#12"_s};
    // "#12" is a plain substring: it is found in "#120" and in the title of other/tools#7, which
    // also contains "acme/widgets".
    QTest::newRow("repository in capitals and #number")
        << u"#12 ACME/WIDGETS"_s << QStringList{u"acme/widgets#120"_s, u"acme/widgets#12"_s, u"other/tools#7"_s};
    QTest::newRow("#12 also finds 120 and a title") << u"#12"_s
                                                   << QStringList{u"acme/widgets#120"_s, u"acme/widgets#12"_s,
                                                                  u"other/tools#7"_s};
    // Without the "#", the 12 inside 312 counts too.
    QTest::newRow("digits alone find 312 too")
        << u"12"_s << QStringList{u"acme/widgets#120"_s, u"other/tools#312"_s, u"acme/widgets#12"_s, u"other/tools#7"_s};
    QTest::newRow("owner") << u"other"_s << QStringList{u"other/tools#312"_s, u"other/tools#7"_s};
    QTest::newRow("ideographic space stays inside its piece")
        << u"ログイン　画面"_s << QStringList{u"acme/gadgets#13"_s};
    QTest::newRow("ASCII blank splits") << u"ログイン 画面"_s << QStringList{u"acme/gadgets#13"_s, u"acme/gadgets#14"_s};
    // The tab isn't a separator, so the piece "fix<tab>login" would have to occur as it is, and
    // "Fix login" has a blank there.
    QTest::newRow("tab stays inside its piece") << u"fix\tlogin"_s << QStringList{};
    // "login" is found only in acme/widgets titles and "tools" only in other/tools, so no issue
    // has both.
    QTest::newRow("every piece must match") << u"login tools"_s << QStringList{};
}

void DueSearchTest::matches()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(numbers(DueSearch(sample).candidates(query)), expected);
}

void DueSearchTest::equalTimesKeepTheListOrder()
{
    QList<GitHubIssue> list;
    for (int n : {5, 3, 9, 1, 7})
        list << searchIssue(u"acme/widgets"_s, n, u"Same time"_s, 0);
    // The one newer issue sits in the middle of the list and must move to the front, while 5, 3,
    // 9, 1, 7 stay in their unsorted order.
    list.insert(2, searchIssue(u"acme/widgets"_s, 100, u"Newer"_s, 1));
    QCOMPARE(numbers(DueSearch(list).candidates(u"acme"_s)),
             (QStringList{u"acme/widgets#100"_s, u"acme/widgets#5"_s, u"acme/widgets#3"_s, u"acme/widgets#9"_s,
                          u"acme/widgets#1"_s, u"acme/widgets#7"_s}));
}

void DueSearchTest::limitKeepsTheNewest()
{
    QList<GitHubIssue> list;
    for (int n = 1; n <= 250; ++n) {
        GitHubIssue i = searchIssue(u"acme/widgets"_s, n, u"Task"_s, 0);
        i.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n);
        list << i;
    }
    // The list is oldest first, so cutting before sorting would keep 1 to 200; the right answer is
    // 250 down to 51.
    const QList<GitHubIssue> shown = DueSearch(list).candidates(u"task"_s, 200);
    QCOMPARE(shown.size(), 200);
    QCOMPARE(shown.first().number, 250);
    QCOMPARE(shown.last().number, 51);
}

TESSALY_TEST_MAIN(DueSearchTest)
#include "DueSearchTest.moc"
